// Receive-path cost: datagrams per second through the checks, the decipher,
// the reply handler and the posting of the reply message, for a valid
// get-config reply and for rejected datagrams, with the log off and on,
// beside RC4 alone on the same bytes. No sockets: the datagrams are handed
// to the engine the way the socket read hands them over.

#include "../support/fakeudp.h"

#include "app/udebug.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Nanoseconds per call of fn, the best of five runs of `count` calls.
template <typename Fn>
double Measure(int count, Fn &&fn)
{
    double best = 1e300;
    for (int run = 0; run < 5; ++run) {
        const auto start = Clock::now();
        for (int i = 0; i < count; ++i)
            fn(i);
        const std::chrono::duration<double, std::nano> spent = Clock::now() - start;
        best = std::min(best, spent.count() / count);
    }
    return best;
}

void Row(const char *what, double ns)
{
    std::printf("%-52s %10.1f ns %14.0f /s\n", what, ns, 1e9 / ns);
}

QByteArray GetConfigPayload()
{
    return QByteArray::fromHex("000101 300100 3104c0a80a64 3204ffffff00 3304c0a80a01 510b0102030405060708090a0b "
                               "520100 530106 600102 610100 620101 670100 680102 690102 6c0400bc614e")
        + TlvText(Tlv::WL_SSID, "wireless-network");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("bench"));
    g_Debug.Close();

    FakeWire wire;
    auto engine = MakeFakeEngine(wire, {MakeAdapter("eth0", 0x0A, {{"192.168.1.10", "255.255.255.0"}})});
    engine->SendDiscover(0, true);
    std::memcpy(engine->PeerMac, kUnitA, 6);
    MessageSink sink;
    CUDPSocket *socket = engine->Interfaces().front().get();
    const QString from = QStringLiteral("192.168.1.20");

    g_Var.Password = QStringLiteral("password");
    const QByteArray key = g_Var.Password.toUtf8();
    const QByteArray payload = GetConfigPayload();
    const QByteArray valid = UnitDatagram(kUnitA, OP_GET_CONFIG, payload, key);
    QByteArray badMagic = valid;
    badMagic[0] = 'X';
    const QByteArray otherUnit = UnitDatagram(kUnitB, OP_GET_CONFIG, payload, key);

    std::vector<std::uint8_t> buffer(RECV_BUFFER_SIZE);
    auto receive = [&](const QByteArray &datagram, int state) {
        return [&, state](int i) {
            // The socket read leaves the datagram in the engine's buffer.
            std::memcpy(buffer.data(), datagram.constData(), static_cast<std::size_t>(datagram.size()));
            engine->State = state;
            engine->ProcRecvData(buffer.data(), static_cast<int>(datagram.size()), socket, UNIT_PORT, from);
            if (i % 1024 == 1023)
                QCoreApplication::removePostedEvents(&sink);
        };
    };

    std::printf("get-config reply: %d bytes, payload %d bytes\n\n", int(valid.size()), int(payload.size()));
    const int n = 200000;
    std::vector<std::uint8_t> bytes(payload.begin(), payload.end());
    const double schedule = Measure(n, [&](int) {
        CRc4State state(reinterpret_cast<const std::uint8_t *>(key.constData()), static_cast<std::size_t>(key.size()));
        std::uint8_t b = 0;
        state.Crypt(&b, 1);
        bytes[0] ^= b;
    });
    const double rc4 = Measure(n, [&](int) {
        rc4_crypt(reinterpret_cast<const std::uint8_t *>(key.constData()), static_cast<int>(key.size()), bytes.data(),
                  static_cast<int>(bytes.size()));
    });
    Row("RC4 key schedule alone", schedule);
    Row("RC4 on the reply payload (schedule + bytes)", rc4);

    const double validOff = Measure(n, receive(valid, REQ_GET_CONFIG));
    const double magicOff = Measure(n, receive(badMagic, REQ_GET_CONFIG));
    const double peerOff = Measure(n, receive(otherUnit, REQ_GET_CONFIG));
    Row("valid get-config reply, log off", validOff);
    Row("rejected (magic word), log off", magicOff);
    Row("rejected (another unit), log off", peerOff);

    QFile(program + QStringLiteral(".Log")).open(QIODevice::WriteOnly);
    g_Debug.Open(program);
    const int m = 5000; // every valid reply writes about 25 lines
    const double validOn = Measure(m, receive(valid, REQ_GET_CONFIG));
    const double magicOn = Measure(m, receive(badMagic, REQ_GET_CONFIG));
    g_Debug.Close();
    Row("valid get-config reply, log on (file)", validOn);
    Row("rejected (magic word), log on (file)", magicOn);
    QCoreApplication::removePostedEvents(&sink);

    std::printf("\nvalid reply, log off / RC4 on its payload: %.2f (target at most 2)\n", validOff / rc4);
    std::printf("rejected datagram, log off / RC4 key schedule: %.2f (target below 1)\n",
                std::max(magicOff, peerOff) / schedule);
    return 0;
}
