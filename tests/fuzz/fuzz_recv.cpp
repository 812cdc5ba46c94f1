// libFuzzer target: arbitrary datagrams through the engine's receive path
// (checks, decipher, trace, reply handlers, posting) in every request state,
// with and without a password, with the peer filter open or closed, with the
// log on or off.
//
// Input: byte 0 selects the pending request code, byte 1 holds flags
// (bit 0 password "pw", bit 1 peer filter on unit A, bit 2 log on), the rest
// is the datagram. With SWP_FUZZ_SEEDS=DIR the program writes valid replies
// there as seeds and exits.

#include "fuzzseeds.h"
#include "../support/fakeudp.h"

#include "app/udebug.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <unistd.h>

namespace {

struct Bench
{
    int argc = 1;
    char name[10] = "fuzz_recv";
    char *argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    QTemporaryDir dir;
    QString program;
    FakeWire wire;
    std::unique_ptr<TFormUDP> engine;
    MessageSink sink;
    unsigned runs = 0;

    Bench()
    {
        // The log goes to /dev/null: every trace line is formatted and
        // written, nothing accumulates.
        program = dir.filePath(QStringLiteral("fuzz"));
        QFile::link(QStringLiteral("/dev/null"), program + QStringLiteral(".Log"));
        engine = MakeFakeEngine(wire, {MakeAdapter("eth0", 0x0A, {{"192.168.1.10", "255.255.255.0"}})});
        engine->SetUserMessageHook([](const QString &) {});
        engine->SendDiscover(0, true);
        wire.Sent.clear();
    }
};

Bench *g_bench = nullptr;

QByteArray Seed(int state, int flags, std::uint8_t opcode, const QByteArray &payload)
{
    const QByteArray password = (flags & 1) ? QByteArray("pw") : QByteArray();
    return QByteArray(1, static_cast<char>(state)) + static_cast<char>(flags)
        + UnitDatagram(kUnitA, opcode, payload, password);
}

void WriteSeeds(const QString &folder)
{
    QDir().mkpath(folder);
    QByteArray survey(49 * 2, '\0');
    survey.replace(1, 4, "home");
    survey.replace(39, 3, " 85");
    survey[48] = 1;
    const QList<QByteArray> seeds = {
        Seed(1, 0, OP_DISCOVER, TlvText(Tlv::DEV_NAME, "unit")),
        Seed(2, 1, OP_LOGIN, Tlv1(Tlv::RESULT, 1) + QByteArray::fromHex("92021770")),
        Seed(3, 1, OP_LOGOUT, Tlv1(Tlv::RESULT, 1)),
        Seed(6, 3, OP_GET_CONFIG,
             QByteArray::fromHex("000101 300100 3104c0a80a64 3204ffffff00 3304c0a80a01 510301060b 520100 530106 "
                                 "600101 610100 620101 670100 680101 690102 6c0400bc614e")
                 + TlvText(Tlv::WL_SSID, "wireless")),
        Seed(4, 1, OP_SET_CONFIG, Tlv1(Tlv::RESULT, 1)),
        Seed(11, 0, OP_STATION_SET_CONFIG, Tlv1(Tlv::RESULT, 0)),
        Seed(0, 3, OP_EVENT, QByteArray::fromHex("9604000000039500")),
        Seed(9, 1, OP_SITE_SURVEY, survey),
        Seed(12, 5, OP_STATION_GET_CONFIG, TlvText(Tlv::WL_WPS_PIN, "12345670")),
    };
    WriteSeedFiles(folder, seeds);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_bench = new Bench;
    if (const char *folder = std::getenv("SWP_FUZZ_SEEDS")) {
        WriteSeeds(QString::fromLocal8Bit(folder));
        std::_Exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    Bench &b = *g_bench;
    TFormUDP &engine = *b.engine;
    const int flags = data[1];
    g_Var.Password = (flags & 1) ? QStringLiteral("pw") : QString();
    if (flags & 2)
        std::memcpy(engine.PeerMac, kUnitA, 6);
    else
        std::memset(engine.PeerMac, 0xFF, 6);
    const bool logOn = (flags & 4) != 0;
    if (logOn != g_Debug.IsOn()) {
        if (logOn)
            g_Debug.Open(b.program);
        else
            g_Debug.Close();
    }
    // Codes 0 to 12, and sometimes one no request has.
    engine.State = data[0] % 14 == 13 ? data[0] : data[0] % 14;

    FakeInterface(engine, 0)->Deliver(QByteArray(reinterpret_cast<const char *>(data + 2),
                                                 static_cast<qsizetype>(size - 2)));
    b.sink.Take();
    // A discovery collects one record per unit; start afresh now and then so
    // the list stays small.
    if (++b.runs % 4096 == 0) {
        engine.SendDiscover(0, true);
        b.wire.Sent.clear();
    }
    return 0;
}
