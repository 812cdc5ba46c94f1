// Flood figure, inside the namespace bench (make bench runs it under
// tests/netns/bench.sh): the wizard's device list searches for swp-unit
// while another process in the unit's namespace sends 20 000 junk datagrams
// per second at the wizard's port for 10 s. Printed: datagrams sent, the
// searches that still listed the unit, and the longest stall of the event
// loop (a 5 ms timer's largest lateness) beside the longest delay of a plain
// thread that only sleeps (what the machine itself adds).
//   bench_flood [RATE]          the wizard side (RATE 0: the same without
//                               the flood, for comparison)
//   bench_flood --send ADDR PORT RATE SECONDS   the flooder

#include "../e2e/e2eharness.h"

#include "controls/sortlistview.h"
#include "controls/utrifacebtn.h"
#include "pages/uframedevlist.h"
#include "protocol/upacket.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <thread>
#include <cstdio>
#include <ctime>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Junk that fails one receive check or another: short, wrong magic, wrong
// version, wrong total length, and plain noise.
QByteArray Junk(QRandomGenerator &random)
{
    QByteArray d(static_cast<qsizetype>(random.bounded(1, 400)), '\0');
    for (char &c : d)
        c = static_cast<char>(random.bounded(256));
    const int kind = random.bounded(5);
    if (kind > 0 && d.size() >= static_cast<qsizetype>(HEADER_SIZE)) {
        std::memcpy(d.data(), PACKET_MAGIC, sizeof PACKET_MAGIC);
        if (kind == 1)
            d[0] = 'X';
        d[HDR_VERSION] = static_cast<char>(kind == 2 ? 3 : PACKET_VERSION);
        const auto wrong = static_cast<std::uint16_t>(d.size() - static_cast<qsizetype>(HEADER_SIZE) + 1);
        d[HDR_LENGTH] = static_cast<char>(wrong >> 8);
        d[HDR_LENGTH + 1] = static_cast<char>(wrong & 0xFF);
    }
    return d;
}

int Send(const char *address, int port, int rate, int seconds)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    if (fd < 0 || ::inet_pton(AF_INET, address, &to.sin_addr) != 1)
        return 2;
    QRandomGenerator random(20000);
    QList<QByteArray> pool;
    for (int i = 0; i < 4096; ++i)
        pool << Junk(random);
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    long long sent = 0, failed = 0;
    for (;;) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const double elapsed = static_cast<double>(now.tv_sec - start.tv_sec) + (now.tv_nsec - start.tv_nsec) / 1e9;
        if (elapsed >= seconds)
            break;
        // Paced per millisecond: as many as the rate asks for by now.
        const auto due = static_cast<long long>(elapsed * rate);
        while (sent + failed < due) {
            const QByteArray &d = pool[static_cast<qsizetype>((sent + failed) % pool.size())];
            if (::sendto(fd, d.constData(), static_cast<std::size_t>(d.size()), 0,
                         reinterpret_cast<const sockaddr *>(&to), sizeof to) < 0)
                ++failed;
            else
                ++sent;
        }
        ::usleep(1000);
    }
    std::printf("sent %lld failed %lld\n", sent, failed);
    return 0;
}

// Runs the event loop as the program does, blocking in poll between events,
// until pred() holds or ms have passed.
bool RunUntil(const std::function<bool()> &pred, int ms)
{
    QEventLoop loop;
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer check;
    check.setInterval(10);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (pred() || elapsed.elapsed() >= ms)
            loop.quit();
    });
    check.start();
    if (!pred())
        loop.exec();
    return pred();
}

// The machine's own stalls: how late a plain thread that only sleeps 5 ms
// at a time wakes up. On a shared machine the scheduler delays every thread
// now and then; the event loop's figure is read against this one.
class CSleeperProbe
{
public:
    CSleeperProbe()
        : m_thread([this] {
              while (!m_stop.load()) {
                  const auto before = std::chrono::steady_clock::now();
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
                  const auto late = std::chrono::steady_clock::now() - before - std::chrono::milliseconds(5);
                  m_worstNs = std::max<qint64>(m_worstNs, std::chrono::duration_cast<std::chrono::nanoseconds>(late).count());
              }
          })
    {
    }
    ~CSleeperProbe() { Stop(); }
    CSleeperProbe(const CSleeperProbe &) = delete;
    CSleeperProbe &operator=(const CSleeperProbe &) = delete;

    qint64 Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_worstNs;
    }

private:
    std::atomic<bool> m_stop{false};
    qint64 m_worstNs = 0; // written by the thread only, read after join
    std::thread m_thread;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc == 6 && qstrcmp(argv[1], "--send") == 0)
        return Send(argv[2], atoi(argv[3]), atoi(argv[4]), atoi(argv[5]));

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString why;
    if (!E2E::BenchReady(&why)) {
        std::printf("flood: skipped (%s)\n", qPrintable(why));
        return 0;
    }
    CE2EUnit unit;
    if (!unit.Start(&why)) {
        std::fprintf(stderr, "flood: %s\n", qPrintable(why));
        return 1;
    }
    CE2EWizard wizard(QByteArray(), 1.0);
    if (!wizard.Start()) {
        std::fprintf(stderr, "flood: no device list page\n");
        return 1;
    }
    auto *page = wizard.Page<TFrameDevList>();
    const auto searchDone = [&] { return page->BtnRefresh->isEnabled() && !page->TimerSearch->isActive(); };
    RunUntil(searchDone, 15000);

    // The event loop's stalls: how late a 5 ms timer fires.
    QElapsedTimer tick;
    tick.start();
    qint64 worstNs = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(5);
    // On a shared machine a late tick can be the scheduler's doing; the CPU
    // time the loop's thread spent between two ticks is the loop's own.
    const auto threadCpuNs = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<qint64>(t.tv_sec) * 1000000000LL + t.tv_nsec;
    };
    qint64 lastCpu = threadCpuNs(), worstBusyNs = 0;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        worstNs = std::max(worstNs, tick.nsecsElapsed() - 5000000);
        tick.restart();
        const qint64 cpu = threadCpuNs();
        worstBusyNs = std::max(worstBusyNs, cpu - lastCpu);
        lastCpu = cpu;
    });

    const int rate = argc > 1 ? atoi(argv[1]) : 20000;
    QProcess flooder;
    flooder.start(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("exec"),
                                         qEnvironmentVariable("SWP_NS_LAN"), QCoreApplication::applicationFilePath(),
                                         QStringLiteral("--send"), QStringLiteral("192.168.0.10"),
                                         QString::number(CLIENT_PORT), QString::number(rate), QStringLiteral("10")});
    if (!flooder.waitForStarted(5000)) {
        std::fprintf(stderr, "flood: the flooder did not start\n");
        return 1;
    }
    tick.restart();
    lastCpu = threadCpuNs();
    probe.start();
    CSleeperProbe machine;
    int searches = 0, listed = 0;
    qint64 worstClickNs = 0;
    QElapsedTimer flood;
    flood.start();
    while (flood.elapsed() < 9500 && flooder.state() == QProcess::Running) {
        QElapsedTimer click;
        click.start();
        QTest::mouseClick(page->BtnRefresh, Qt::LeftButton);
        worstClickNs = std::max(worstClickNs, click.nsecsElapsed());
        // The click's own time is reported on its own line.
        worstNs = std::max(worstNs, tick.nsecsElapsed() - 5000000 - click.nsecsElapsed());
        tick.restart();
        RunUntil([&] { return !page->BtnRefresh->isEnabled(); }, 1000);
        RunUntil(searchDone, 15000);
        ++searches;
        if (page->LvDevList->topLevelItemCount() == 1)
            ++listed;
    }
    flooder.waitForFinished(20000);
    probe.stop();
    const qint64 machineNs = machine.Stop();
    const QByteArray report = flooder.readAllStandardOutput().trimmed();
    std::printf("flood, %d junk datagrams/s at the wizard's port for 10 s (namespace bench)\n", rate);
    std::printf("  %-44s %s\n", "flooder", report.constData());
    std::printf("  %-44s %d of %d\n", "searches that listed the unit", listed, searches);
    std::printf("  %-44s %8.1f ms    (target < 100 ms)\n", "longest event-loop stall (wall clock)",
                static_cast<double>(worstNs) / 1e6);
    std::printf("  %-44s %8.1f ms\n", "a plain sleeping thread's longest delay", static_cast<double>(machineNs) / 1e6);
    std::printf("  %-44s %8.1f ms\n", "most CPU time of the loop's thread, one tick", static_cast<double>(worstBusyNs) / 1e6);
    std::printf("  %-44s %8.1f ms\n", "longest Refresh click (starts a search)", static_cast<double>(worstClickNs) / 1e6);
    return 0;
}
