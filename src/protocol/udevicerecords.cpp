#include "udevicerecords.h"

qsizetype Utf8CutLength(const QByteArray &text, qsizetype limit)
{
    if (text.size() <= limit)
        return text.size();
    // text[limit] is the first byte left out. When it continues a sequence,
    // cut before that sequence's lead byte. Text that is not UTF-8 (more than
    // three continuation bytes in a row) is cut at the limit.
    qsizetype cut = limit;
    for (int steps = 0; steps < 3 && cut > 0; ++steps) {
        if ((static_cast<unsigned char>(text[cut]) & 0xC0) != 0x80)
            return cut;
        --cut;
    }
    return (static_cast<unsigned char>(text[cut]) & 0xC0) == 0xC0 ? cut : limit;
}

void SetField(char *field, std::size_t size, const QByteArray &text)
{
    if (size == 0)
        return;
    const auto n = static_cast<std::size_t>(Utf8CutLength(text, static_cast<qsizetype>(size - 1)));
    std::memset(field, 0, size);
    std::memcpy(field, text.constData(), n);
}
