#include "urtfreader.h"

#include "platform/ucodepage.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <vector>

namespace {

// Deeper groups are counted but not kept: their braces still balance, their
// formatting is that of the deepest kept group.
constexpr std::size_t MaxDepth = 256;
// \ucN beyond this is nonsense; it would make one \u swallow the text after it.
constexpr int MaxFallbackChars = 16;
constexpr int MaxWordLength = 32;
constexpr std::int64_t MaxParameter = 1'000'000'000;

// Destinations whose content is not part of the shown text.
constexpr std::array<const char *, 46> SkippedDestinations{{
    "annotation", "atnauthor", "atndate", "atnid", "author", "buptim", "colortbl",
    "colorschememapping", "comment", "creatim", "datastore", "docvar", "doccomm",
    "fchars", "filetbl", "fldinst", "footer", "footerf", "footerl", "footerr",
    "footnote", "ftncn", "ftnsep", "ftnsepc", "generator", "header", "headerf",
    "headerl", "headerr", "info", "keywords", "latentstyles", "lchars",
    "listoverridetable", "listtable", "nonshppict", "object", "operator", "pict",
    "printim", "revtbl", "rsidtbl", "stylesheet", "subject", "themedata", "xmlnstbl",
}};

// The Windows code page of a font character set; 0 for "the document's".
int CodePageOfCharset(int charset)
{
    switch (charset) {
    case 0: return 1252;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    default: return 0; // 1 default, 2 symbol and unknown sets
    }
}

struct State
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool hidden = false;    // \v: text, breaks and all, left out
    bool skip = false;      // a destination that shows nothing
    bool fontTable = false; // inside \fonttbl
    int uc = 1;             // fallback characters after \uN
    int font = -1;
};

struct Font
{
    int charset = -1;
    int codePage = 0; // \cpg, wins over the character set
};

class Parser
{
public:
    Parser(const QByteArray &data, QTextCursor &cursor) : m_data(data), m_cursor(cursor) {}

    void Run()
    {
        while (m_pos < m_data.size() && !m_done) {
            const char c = m_data[m_pos++];
            switch (c) {
            case '{': OpenGroup(); break;
            case '}': CloseGroup(); break;
            case '\\': ControlSequence(); break;
            case '\r':
            case '\n':
            case '\0': break;
            case '\t':
                if (TakeFallback())
                    break;
                Text(u"\t");
                break;
            default:
                if (TakeFallback())
                    break;
                Byte(static_cast<unsigned char>(c));
                break;
            }
        }
        FlushBytes();
        EndSurrogate();
        FlushText();
    }

private:
    void OpenGroup()
    {
        FlushBytes();
        m_fallback = 0;
        if (m_stack.size() >= MaxDepth) {
            ++m_overflow;
            return;
        }
        m_stack.push_back(m_state);
    }

    void CloseGroup()
    {
        FlushBytes();
        m_fallback = 0;
        if (m_overflow > 0) {
            --m_overflow;
            return;
        }
        if (m_stack.empty()) {
            m_done = true; // the document's own group has closed
            return;
        }
        m_state = m_stack.back();
        m_stack.pop_back();
        if (m_stack.empty())
            m_done = true;
    }

    // After "\": a control word with its parameter, or a control symbol.
    void ControlSequence()
    {
        if (m_pos >= m_data.size())
            return;
        const char c = m_data[m_pos];
        if (IsLetter(c)) {
            ControlWord();
            return;
        }
        ++m_pos;
        if (c == '\'') {
            HexByte();
            return;
        }
        FlushBytes();
        if (TakeFallback())
            return;
        switch (c) {
        case '\\': Text(u"\\"); break;
        case '{': Text(u"{"); break;
        case '}': Text(u"}"); break;
        case '~': Text(u"\u00A0"); break;
        case '_': Text(u"\u2011"); break;
        case '*': m_state.skip = true; break;
        case '\r':
        case '\n': Paragraph(); break;
        default: break; // \- optional hyphen, \| \: formula and index marks
        }
    }

    void ControlWord()
    {
        char word[MaxWordLength + 1];
        int length = 0;
        while (m_pos < m_data.size() && IsLetter(m_data[m_pos])) {
            if (length < MaxWordLength)
                word[length++] = m_data[m_pos];
            ++m_pos;
        }
        word[length] = '\0';

        bool hasParam = false;
        bool negative = false;
        std::int64_t param = 0;
        if (m_pos < m_data.size() && m_data[m_pos] == '-') {
            negative = true;
            ++m_pos;
        }
        while (m_pos < m_data.size() && IsDigit(m_data[m_pos])) {
            hasParam = true;
            param = std::min<std::int64_t>(param * 10 + (m_data[m_pos] - '0'), MaxParameter);
            ++m_pos;
        }
        if (negative)
            param = -param;
        if (m_pos < m_data.size() && m_data[m_pos] == ' ')
            ++m_pos;

        FlushBytes();
        if (std::strcmp(word, "bin") == 0) {
            // Binary data is never text, not even a fallback character.
            const qsizetype n = hasParam && param > 0 ? static_cast<qsizetype>(param) : 0;
            m_pos += std::min(n, m_data.size() - m_pos);
            return;
        }
        if (TakeFallback())
            return;
        Word(word, hasParam, static_cast<int>(param));
    }

    void Word(const char *w, bool hasParam, int param)
    {
        const auto is = [w](const char *name) { return std::strcmp(w, name) == 0; };
        const bool on = !hasParam || param != 0;

        if (is("fonttbl")) {
            m_state.skip = true;
            m_state.fontTable = true;
            return;
        }
        if (std::any_of(SkippedDestinations.begin(), SkippedDestinations.end(),
                        [&](const char *d) { return is(d); })) {
            m_state.skip = true;
            return;
        }

        // Words that matter also inside skipped groups: the document's and
        // the fonts' code pages.
        if (is("ansicpg") && hasParam && param > 0) {
            m_documentCodePage = param;
            return;
        }
        if (is("ansi")) { m_documentCodePage = 1252; return; }
        if (is("mac")) { m_documentCodePage = 10000; return; }
        if (is("pc")) { m_documentCodePage = 437; return; }
        if (is("pca")) { m_documentCodePage = 850; return; }
        if (is("deff") && hasParam) {
            m_defaultFont = param;
            if (m_stack.size() <= 1)
                m_state.font = param;
            return;
        }
        if (is("f") && hasParam) {
            if (m_state.fontTable)
                m_tableFont = param;
            else
                m_state.font = param;
            return;
        }
        if (m_state.fontTable) {
            if (is("fcharset") && hasParam)
                m_fonts[m_tableFont].charset = param;
            else if (is("cpg") && hasParam)
                m_fonts[m_tableFont].codePage = param;
            return;
        }
        if (is("uc")) {
            m_state.uc = std::clamp(hasParam ? param : 1, 0, MaxFallbackChars);
            return;
        }
        if (is("u") && hasParam) {
            Unicode(param);
            return;
        }
        if (m_state.skip)
            return;

        if (is("v")) m_state.hidden = on;
        else if (is("b")) m_state.bold = on;
        else if (is("i")) m_state.italic = on;
        else if (is("ul") || is("uld") || is("uldb") || is("ulw") || is("ulth") || is("uldash"))
            m_state.underline = on;
        else if (is("ulnone")) m_state.underline = false;
        else if (is("plain")) {
            m_state.bold = m_state.italic = m_state.underline = m_state.hidden = false;
            m_state.font = m_defaultFont;
        }
        else if (is("par") || is("sect") || is("page") || is("row")) Paragraph();
        else if (is("line")) Text(u"\u2028");
        else if (is("tab") || is("cell")) Text(u"\t");
        else if (is("emdash")) Text(u"\u2014");
        else if (is("endash")) Text(u"\u2013");
        else if (is("emspace")) Text(u"\u2003");
        else if (is("enspace")) Text(u"\u2002");
        else if (is("qmspace")) Text(u"\u2005");
        else if (is("bullet")) Text(u"\u2022");
        else if (is("lquote")) Text(u"\u2018");
        else if (is("rquote")) Text(u"\u2019");
        else if (is("ldblquote")) Text(u"\u201C");
        else if (is("rdblquote")) Text(u"\u201D");
    }

    // \uN: a signed 16-bit UTF-16 unit, followed by uc fallback characters.
    void Unicode(int value)
    {
        m_fallback = m_state.uc;
        if (!Shown())
            return;
        if (value < -32768 || value > 65535) {
            Text(u"\uFFFD");
            return;
        }
        const char16_t unit = static_cast<char16_t>(value < 0 ? value + 65536 : value);
        if (QChar::isHighSurrogate(unit)) {
            EndSurrogate();
            m_highSurrogate = unit;
            return;
        }
        if (QChar::isLowSurrogate(unit)) {
            if (m_highSurrogate) {
                const char16_t pair[2] = {m_highSurrogate, unit};
                m_highSurrogate = 0;
                Text(QStringView(pair, 2));
            } else {
                Text(u"\uFFFD");
            }
            return;
        }
        Text(QStringView(&unit, 1));
    }

    void HexByte()
    {
        int value = 0;
        for (int i = 0; i < 2; ++i) {
            const int digit = m_pos < m_data.size() ? HexDigit(m_data[m_pos]) : -1;
            if (digit < 0)
                return; // malformed: the escape stands for nothing
            value = value * 16 + digit;
            ++m_pos;
        }
        if (TakeFallback())
            return;
        Byte(static_cast<unsigned char>(value));
    }

    // A text byte in the code page of the current font.
    void Byte(unsigned char b)
    {
        if (!Shown())
            return;
        const int codePage = CurrentCodePage();
        if (!m_bytes.isEmpty() && codePage != m_bytesCodePage)
            FlushBytes();
        m_bytesCodePage = codePage;
        m_bytes.append(static_cast<char>(b));
    }

    int CurrentCodePage() const
    {
        const auto it = m_fonts.find(m_state.font);
        if (it != m_fonts.end()) {
            if (it->second.codePage > 0)
                return it->second.codePage;
            if (const int cp = CodePageOfCharset(it->second.charset))
                return cp;
        }
        return m_documentCodePage;
    }

    // Bytes of a multi-byte code page arrive one escape at a time; they are
    // decoded together once something other than a byte follows.
    void FlushBytes()
    {
        if (m_bytes.isEmpty())
            return;
        const bool ascii = std::all_of(m_bytes.cbegin(), m_bytes.cend(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        const QByteArray bytes = std::exchange(m_bytes, {});
        Text(ascii ? QString::fromLatin1(bytes) : CodePage::Decode(bytes, m_bytesCodePage));
    }

    void Paragraph()
    {
        if (!Shown())
            return;
        EndSurrogate();
        FlushText();
        m_cursor.insertBlock();
    }

    void Text(QStringView text)
    {
        if (!Shown())
            return;
        if (!text.isEmpty() && !text.front().isLowSurrogate())
            EndSurrogate();
        QTextCharFormat format;
        format.setFontWeight(m_state.bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(m_state.italic);
        format.setFontUnderline(m_state.underline);
        if (format != m_format)
            FlushText();
        m_format = format;
        m_text.append(text);
    }

    bool Shown() const { return !m_state.skip && !m_state.hidden; }

    // A high surrogate that no low one follows stands for nothing valid.
    void EndSurrogate()
    {
        if (!m_highSurrogate)
            return;
        m_highSurrogate = 0;
        m_text.append(QChar::ReplacementCharacter);
    }

    void FlushText()
    {
        if (m_text.isEmpty())
            return;
        m_cursor.insertText(m_text, m_format);
        m_text.clear();
    }

    // True when the character at hand is a fallback for the last \uN.
    bool TakeFallback()
    {
        if (m_fallback <= 0)
            return false;
        --m_fallback;
        return true;
    }

    static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    static int HexDigit(char c)
    {
        if (IsDigit(c))
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    const QByteArray &m_data;
    qsizetype m_pos = 0;
    bool m_done = false;
    QTextCursor &m_cursor;

    State m_state;
    std::vector<State> m_stack;
    int m_overflow = 0;
    int m_fallback = 0;

    int m_documentCodePage = 1252;
    int m_defaultFont = -1;
    int m_tableFont = -1;
    std::map<int, Font> m_fonts;

    QByteArray m_bytes;
    int m_bytesCodePage = 1252;
    char16_t m_highSurrogate = 0;
    QString m_text;
    QTextCharFormat m_format;
};

qsizetype StartOfContent(const QByteArray &data)
{
    qsizetype i = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    return i;
}

} // namespace

bool CRtfReader::IsRtf(const QByteArray &data)
{
    return QByteArrayView(data).sliced(StartOfContent(data)).startsWith("{\\rtf");
}

bool CRtfReader::Read(const QByteArray &data, QTextDocument &document)
{
    // The whole document is one edit without undo: a document that is laid
    // out (the one of a text box) is laid out once when the edit ends, and
    // from its start in steps between events, instead of again at every
    // format run and paragraph, which made a long paragraph quadratic.
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    document.clear();
    const bool rtf = IsRtf(data);
    if (rtf) {
        const QByteArray content = data.mid(StartOfContent(data));
        Parser(content, cursor).Run();
    }
    cursor.endEditBlock();
    document.setUndoRedoEnabled(undo);
    return rtf;
}
