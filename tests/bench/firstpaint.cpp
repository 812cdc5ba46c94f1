// Linked into a program for the start-up and idle figures (bench_startup
// drives it): on the first paint of any widget it prints
//   first-paint MONOTONIC_NS PEAK_RSS_KB CPU_NS LIBRARY,LIBRARY,...
// (the process's CPU time and the shared libraries mapped then, read after
// the clock and the peak)
// and ends the program at once, or, with SWP_BENCH_STAY=1, keeps running.

#include "mappedlibs.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace {

long PeakRssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

class CFirstPaintProbe final : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            const long peak = PeakRssKb();
            timespec cpu{};
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
            std::printf("first-paint %lld %ld %lld %s\n",
                        static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, peak,
                        static_cast<long long>(cpu.tv_sec) * 1000000000LL + cpu.tv_nsec,
                        qPrintable(MappedLibraries().join(QLatin1Char(','))));
            std::fflush(stdout);
            if (qEnvironmentVariable("SWP_BENCH_STAY") != QLatin1String("1"))
                ::_exit(0);
            QCoreApplication::instance()->removeEventFilter(this);
        }
        return false;
    }
};

void InstallProbe()
{
    QCoreApplication::instance()->installEventFilter(new CFirstPaintProbe);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallProbe)
