// libFuzzer target: arbitrary bytes through the licence reader (groups,
// control words, hex and Unicode escapes, code pages, skipped destinations)
// into a text document.

#include "launcher/urtfreader.h"

#include <QGuiApplication>
#include <QTextDocument>
#include <cstdlib>

namespace {

struct Bench
{
    int argc = 1;
    char name[9] = "fuzz_rtf";
    char *argv[2] = {name, nullptr};
    QGuiApplication app{argc, argv};
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new Bench;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QTextDocument doc;
    const bool read = CRtfReader::Read(bytes, doc);
    if (read != CRtfReader::IsRtf(bytes) || (!read && !doc.isEmpty()))
        std::abort();
    return 0;
}
