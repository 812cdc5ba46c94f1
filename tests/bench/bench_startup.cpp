// Start-up and idle figures of swp-wizard beside a minimal Qt Widgets program
// (minimal.cpp), all built the same way and all with firstpaint.cpp linked
// in. Run in a network namespace of its own (make bench does that).
//
// Start-up: time from just before the process is started to its first
// paint, its CPU time, peak resident size and shared libraries mapped then;
// the median of ROUNDS runs each, taken in turns. The targets are against the
// minimal window with one line of text (minimal_text.cpp): reading the
// system's font configuration costs any program that shows text the same.
// The empty window is printed beside it as the second anchor. Idle: CPU time
// and wake-ups (context switches of all its threads) in 10 s, from 1 s after
// the first paint, on the launcher's first page with nothing running.
//   bench_startup WIZARD MINIMAL MINIMAL_TEXT DIST_FOLDER [ROUNDS]

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>
#include <vector>

namespace {

qint64 NowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<qint64>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

struct Program
{
    QString Path;
    QString Folder; // where it runs from (its INI and product files beside it)
};

struct Start
{
    double Ms = -1;
    double PeakMb = -1;
    double CpuMs = -1;
    QStringList Libraries;
};

QProcessEnvironment Environment(const QString &runtime, bool stay)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("SWP_BENCH_STAY"), stay ? QStringLiteral("1") : QStringLiteral("0"));
    return env;
}

// Starts the program and reads its first-paint line; the process is left
// running (stay) or has ended.
bool Launch(const Program &p, QProcess &process, bool stay, Start &out, const QString &runtime)
{
    process.setProcessEnvironment(Environment(runtime, stay));
    process.setWorkingDirectory(p.Folder);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const qint64 t0 = NowNs();
    process.start(p.Path, {});
    if (!process.waitForStarted(10000))
        return false;
    QByteArray line;
    while (!line.contains('\n') && process.waitForReadyRead(30000))
        line += process.readAllStandardOutput();
    const QList<QByteArray> parts = line.trimmed().split(' ');
    if (parts.size() < 4 || parts[0] != "first-paint")
        return false;
    out.Ms = static_cast<double>(parts[1].toLongLong() - t0) / 1e6;
    out.PeakMb = parts[2].toDouble() / 1024.0;
    out.CpuMs = parts[3].toDouble() / 1e6;
    out.Libraries = QString::fromLocal8Bit(parts.value(4)).split(QLatin1Char(','), Qt::SkipEmptyParts);
    return true;
}

// CPU time (ms) and context switches of every thread of the process.
bool Sample(qint64 pid, double &cpuMs, long long &switches)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray s = stat.readAll();
    const QList<QByteArray> f = s.mid(s.lastIndexOf(')') + 2).split(' ');
    // Fields 14 and 15 (utime, stime) are 11 and 12 after the name.
    cpuMs = (f.value(11).toDouble() + f.value(12).toDouble()) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    switches = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &t : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(t + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.contains("ctxt_switches:"))
                switches += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return true;
}

// A fresh runtime directory for each run, on tmpfs when there is one, as a
// session's runtime directory is (/run/user/UID): the wizard's single-instance
// lock file is synced when written, which on a disk costs milliseconds that
// vary with what else writes to it.
QString RuntimeTemplate()
{
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        return QStringLiteral("/dev/shm/swp-bench-XXXXXX");
    return QDir::temp().filePath(QStringLiteral("swp-bench-XXXXXX"));
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The names of a that b lacks, on one line.
QByteArray Without(const QStringList &a, const QStringList &b)
{
    QStringList out;
    for (const QString &name : a)
        if (!b.contains(name))
            out << name;
    return out.isEmpty() ? QByteArray("none") : out.join(QStringLiteral(", ")).toLocal8Bit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: bench_startup WIZARD MINIMAL MINIMAL_TEXT DIST_FOLDER [ROUNDS]\n");
        return 2;
    }
    const int rounds = argc > 5 ? std::max(1, atoi(argv[5])) : 15;
    QTemporaryDir folder;
    // The wizard as installed: its product folder beside it, named for it.
    const QDir dist(QString::fromLocal8Bit(argv[4]));
    for (const QString &name : dist.entryList(QDir::Files))
        QFile::copy(dist.filePath(name), folder.filePath(name));
    const QString wizardPath = folder.filePath(QStringLiteral("swp-wizard"));
    QFile::copy(QString::fromLocal8Bit(argv[1]), wizardPath);
    QFile::setPermissions(wizardPath, QFile::permissions(wizardPath) | QFile::ExeOwner);
    // Its print module beside it, as installed (opened only on Print).
    const QString module = QStringLiteral("modules/swp-print.so");
    const QDir built = QFileInfo(QString::fromLocal8Bit(argv[1])).dir();
    if (built.exists(module) && QDir(folder.path()).mkpath(QStringLiteral("modules")))
        QFile::copy(built.filePath(module), folder.filePath(module));
    const Program wizard{wizardPath, folder.path()};
    const Program minimal{QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath(), folder.path()};
    const Program minimalText{QFileInfo(QString::fromLocal8Bit(argv[3])).absoluteFilePath(), folder.path()};
    const Program *programs[3] = {&wizard, &minimal, &minimalText};
    const char *names[3] = {"swp-wizard", "minimal", "minimal with text"};

    std::vector<double> ms[3], mb[3], cpuMs[3];
    QStringList libraries[3];
    for (int r = 0; r < rounds; ++r) {
        for (int i = 0; i < 3; ++i) {
            QTemporaryDir runtime(RuntimeTemplate());
            QProcess p;
            Start s;
            if (!Launch(*programs[i], p, false, s, runtime.path())) {
                std::fprintf(stderr, "%s: no first paint\n", names[i]);
                return 1;
            }
            p.waitForFinished(10000);
            ms[i].push_back(s.Ms);
            mb[i].push_back(s.PeakMb);
            cpuMs[i].push_back(s.CpuMs);
            libraries[i] = s.Libraries;
        }
    }
    const double wMs = Median(ms[0]), mMs = Median(ms[1]), wMb = Median(mb[0]), mMb = Median(mb[1]);
    const double tMs = Median(ms[2]), tMb = Median(mb[2]);
    std::printf("start-up, process start to first paint (median of %d, offscreen)\n", rounds);
    std::printf("  %-36s %8.1f ms    window with a line of text %6.1f ms    ratio %.2f (target <= 1.15)\n",
                "launcher first paint", wMs, tMs, wMs / tMs);
    std::printf("  %-36s %8s       empty window %6.1f ms    ratio %.2f\n", "", "", mMs, wMs / mMs);
    // CPU time is what a busy machine disturbs least.
    const double wCpu = Median(cpuMs[0]), mCpu = Median(cpuMs[1]), tCpu = Median(cpuMs[2]);
    std::printf("  %-36s %8.1f ms    window with a line of text %6.1f ms    ratio %.2f\n",
                "its CPU time (process, all threads)", wCpu, tCpu, wCpu / tCpu);
    std::printf("  %-36s %8s       empty window %6.1f ms    ratio %.2f\n", "", "", mCpu, wCpu / mCpu);
    std::printf("  %-36s %8.1f MB    window with a line of text %6.1f MB    ratio %.2f (target <= 1.1)\n",
                "peak resident memory at first paint", wMb, tMb, wMb / tMb);
    std::printf("  %-36s %8s       empty window %6.1f MB    ratio %.2f\n", "", "", mMb, wMb / mMb);
    std::printf("  %-36s %8lld       window with a line of text %6lld       empty window %lld\n",
                "shared libraries mapped at first paint", static_cast<long long>(libraries[0].size()),
                static_cast<long long>(libraries[2].size()), static_cast<long long>(libraries[1].size()));
    std::printf("    only the launcher's: %s\n", Without(libraries[0], libraries[2]).constData());
    std::printf("    only the text window's: %s\n", Without(libraries[2], libraries[0]).constData());
    std::printf("    (target: the text window's and at most the JPEG plugin and libjpeg)\n");

    std::printf("idle, 10 s on the first page from 1 s after the first paint\n");
    double cpu[2] = {}, wakeups[2] = {};
    for (int i = 0; i < 2; ++i) {
        QTemporaryDir runtime(RuntimeTemplate());
        QProcess p;
        Start s;
        if (!Launch(i == 0 ? wizard : minimalText, p, true, s, runtime.path()))
            return 1;
        QThread::msleep(1000);
        double c0 = 0, c1 = 0;
        long long w0 = 0, w1 = 0;
        Sample(p.processId(), c0, w0);
        QThread::msleep(10000);
        Sample(p.processId(), c1, w1);
        cpu[i] = c1 - c0;
        wakeups[i] = static_cast<double>(w1 - w0);
        p.kill();
        p.waitForFinished(5000);
    }
    std::printf("  %-36s %8.0f ms    window with a line of text %6.0f ms\n", "CPU time in 10 s", cpu[0], cpu[1]);
    std::printf("  %-36s %8.0f       window with a line of text %6.0f       (target: none beyond the anchor's)\n",
                "wake-ups (context switches) in 10 s", wakeups[0], wakeups[1]);
    return 0;
}
