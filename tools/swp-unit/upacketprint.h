#pragma once

#include <QByteArray>
#include <QStringList>

// Readable form of a datagram for the emulator's standard output: a header
// line, then one line per TLV with its name and decoded value (or, for a
// survey reply, one line per access point). The payload must already be
// plain text. Texts from the network are shown escaped, never interpreted.
namespace PacketText {

QStringList Describe(const QByteArray &datagram, bool surveyReply);
// Printable ASCII as is, anything else as \xNN, in double quotes.
QString Quoted(const QByteArray &bytes);

} // namespace PacketText
