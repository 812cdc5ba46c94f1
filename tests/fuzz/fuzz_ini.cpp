// libFuzzer target: arbitrary bytes as an INI file, read through TIniFile
// (decoding by mark, UTF-8 or Windows-1252, sections, keys, values, cut
// lengths) and as a list of integers.
//
// Input: the file's bytes. The names looked up are fixed, plus the first
// section and key of the file so that found values are exercised too.

#include "app/uinifile.h"
#include "app/uutility.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

namespace {

struct Bench
{
    int argc = 1;
    char name[9] = "fuzz_ini";
    char *argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("fuzz.ini"));
};

Bench *g_bench = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_bench = new Bench;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Bench &b = *g_bench;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    {
        QFile f(b.path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(bytes);
    }
    TIniFile ini(b.path);
    const QString text = TIniFile::DecodeFileText(bytes);
    QString section = QStringLiteral("Option"), key = QStringLiteral("Key");
    const qsizetype open = text.indexOf(QLatin1Char('['));
    const qsizetype close = text.indexOf(QLatin1Char(']'), open + 1);
    if (open >= 0 && close > open) {
        section = text.mid(open + 1, close - open - 1);
        const qsizetype eq = text.indexOf(QLatin1Char('='), close);
        if (eq > close)
            key = text.mid(close + 1, eq - close - 1);
    }
    const QString value = ini.ReadString(section, key, QStringLiteral("default"));
    if (value.size() > TIniFile::MaxValueLength)
        std::abort();
    ini.ReadInteger(section, key, 7);
    ini.ReadBool(section, key, true);
    ini.ReadString(QStringLiteral("Message"), QStringLiteral("Title"), QString());
    std::int32_t list[8];
    ParseIntList(value, list, 8);
    return 0;
}
