// libFuzzer target: arbitrary requests through swp-unit's request path
// (header checks, decipher, session table, every request handler, the fault
// plan, replies), without sockets.
//
// Input: byte 0 holds flags (bit 0: log in first with the right password;
// bit 1: encipher the payload with the unit's password, so that mutations
// reach the handlers as plain TLVs; bit 2: the unit runs with faults), the
// rest is the datagram. With SWP_FUZZ_SEEDS=DIR the program writes valid
// requests there as seeds and exits.

#include "fuzzseeds.h"
#include "protocol/upacket.h"
#include "protocol/urc4encry.h"
#include "uunitemulator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdlib>
#include <cstring>

namespace {

const std::uint8_t kClient[6] = {0x02, 0x10, 0x20, 0x30, 0x40, 0x50};
const QByteArray kPassword("secret");

QByteArray Request(std::uint8_t opcode, const QByteArray &plain)
{
    QByteArray d(static_cast<qsizetype>(HEADER_SIZE), '\0');
    BuildHeader(reinterpret_cast<std::uint8_t *>(d.data()), kClient, opcode,
                static_cast<std::uint16_t>(plain.size()));
    return d + plain;
}

QByteArray Tlv(std::uint8_t type, const QByteArray &value)
{
    return QByteArray(1, static_cast<char>(type)) + static_cast<char>(value.size()) + value;
}

QByteArray Enciphered(QByteArray datagram)
{
    if (datagram.size() > static_cast<qsizetype>(HEADER_SIZE))
        rc4_crypt(reinterpret_cast<const std::uint8_t *>(kPassword.constData()), static_cast<int>(kPassword.size()),
                  reinterpret_cast<std::uint8_t *>(datagram.data()) + HEADER_SIZE,
                  static_cast<int>(datagram.size() - static_cast<qsizetype>(HEADER_SIZE)));
    return datagram;
}

struct Bench
{
    int argc = 1;
    char name[10] = "fuzz_unit";
    char *argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    QString sink;
    QTextStream out{&sink};
    std::unique_ptr<CUnitEmulator> plain, faulty;
    QByteArray loginPlain, login;

    Bench()
    {
        MacAddress mac{0x02, 0x50, 0x43, 0x00, 0x00, 0x01};
        UnitModel model = FactoryUnit(mac);
        model.Password = kPassword;
        // No restart pause and no late refusal: every request is handled now.
        model.ApplyDelayMs = 0;
        model.RefuseDelayMs = 0;
        model.WpsScript = {{1, 0}, {3, 0}};
        plain = std::make_unique<CUnitEmulator>(QList<UnitModel>{model}, EmulatorOptions{}, out);
        model.Faults = {QStringLiteral("twice"), QStringLiteral("malformed:tlv@get-config"),
                        QStringLiteral("stray-event:end@set-config"), QStringLiteral("drop-first:1@login"),
                        QStringLiteral("second-mac:02:50:43:00:00:09@site-survey")};
        faulty = std::make_unique<CUnitEmulator>(QList<UnitModel>{model}, EmulatorOptions{}, out);
        loginPlain = Request(OP_LOGIN, Tlv(Tlv::DEV_MAC, QByteArray(reinterpret_cast<const char *>(mac.data()), 6))
                                                 + Tlv(Tlv::AUTH_PHRASE, QByteArray(AUTH_PHRASE_TEXT, AUTH_PHRASE_LENGTH)));
        login = Enciphered(loginPlain);
    }
};

Bench *g_bench = nullptr;

void WriteSeeds(const QString &folder)
{
    QDir().mkpath(folder);
    const char ip[] = "\x30\x01\x00\x31\x04\xc0\xa8\x0a\x64\x32\x04\xff\xff\xff\x00\x33\x04\xc0\xa8\x0a\x01";
    const QList<QByteArray> seeds = {
        QByteArray(1, 0) + Request(OP_DISCOVER, {}),
        QByteArray(1, 2) + g_bench->loginPlain,
        QByteArray(1, 3) + Request(OP_GET_CONFIG, Tlv(Tlv::CONFIG_QUERY, QByteArray(1, 1))),
        QByteArray(1, 3) + Request(OP_SET_CONFIG, QByteArray(ip, sizeof ip - 1)),
        QByteArray(1, 3) + Request(OP_SET_CONFIG, Tlv(Tlv::DEVICE_MODE, QByteArray(1, 2))),
        QByteArray(1, 3) + Request(OP_SET_CONFIG, Tlv(Tlv::WL_SSID, "home") + Tlv(Tlv::WL_SECURITY_MODE, QByteArray(1, 2))
                                                      + Tlv(Tlv::WL_WPA_PSK, "passphrase")),
        QByteArray(1, 3) + Request(OP_SET_CONFIG, Tlv(Tlv::WL_WPS_PBC, QByteArray(1, 1))),
        QByteArray(1, 7) + Request(OP_SET_CONFIG, Tlv(Tlv::WL_WPS_PIN, "12345670")),
        QByteArray(1, 7) + Request(OP_SITE_SURVEY, {}),
        QByteArray(1, 3) + Request(OP_STATION_GET_CONFIG, {}),
        QByteArray(1, 3) + Request(OP_STATION_SET_CONFIG, Tlv(Tlv::WL_SSID, "far") + Tlv(Tlv::WL_STATION_FLAG, QByteArray(1, 1))),
        QByteArray(1, 3) + Request(OP_LOGOUT, {}),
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
    if (size < 1)
        return 0;
    Bench &b = *g_bench;
    const int flags = data[0];
    CUnitEmulator &unit = (flags & 4) ? *b.faulty : *b.plain;
    const std::uint32_t client = 0x0A000002; // 10.0.0.2
    if (flags & 1)
        unit.Inject(b.login, client, CLIENT_PORT);
    QByteArray datagram(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    if (flags & 2)
        datagram = Enciphered(datagram);
    unit.Inject(datagram, client, CLIENT_PORT);
    // Delayed replies and WPS steps run on zero-length timers.
    QCoreApplication::processEvents();
    unit.TakeDetachedReplies();
    b.sink.clear();
    return 0;
}
