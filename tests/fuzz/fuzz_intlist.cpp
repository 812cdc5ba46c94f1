// libFuzzer target: arbitrary text through ParseIntList and ParseInteger.
//
// Input: byte 0 is the room in the output (0 to 15); the rest is UTF-8 text.
// The guard words around the output must stay as they were.

#include "app/uutility.h"

#include <QString>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const int max = data[0] % 16;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    constexpr std::int32_t kGuard = 0x5A5A5A5A;
    std::int32_t out[18];
    for (std::int32_t &v : out)
        v = kGuard;
    const int count = ParseIntList(text, out + 1, max);
    if (count < 0 || out[0] != kGuard || out[max + 1] != kGuard)
        std::abort();
    ParseInteger(text);
    return 0;
}
