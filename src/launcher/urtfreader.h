#pragma once

#include <QByteArray>

class QTextDocument;

// A reader for the rich text that licence files are written in: paragraphs,
// line breaks, tabs, bold / italic / underline, and text in the document's
// code pages. Pictures, objects, tables of fonts, colours and styles, and
// every destination it does not know are left out. Any input, malformed,
// truncated or huge, is read in one linear pass.
class CRtfReader
{
public:
    // True when the bytes start like a rich text document ("{\rtf").
    static bool IsRtf(const QByteArray &data);

    // Replaces the document's content with the text of the rich text data,
    // in one edit that leaves nothing to undo.
    // Returns false (document cleared) when the data is not rich text.
    static bool Read(const QByteArray &data, QTextDocument &document);
};
