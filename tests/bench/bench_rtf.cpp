// Licence figures: the licence page's text box (513 x 194, shown, offscreen)
// loads a licence file through TFrameLicense::LoadText, as the page does on
// entry. Per file: how long LoadText takes (the wizard waits for it), how
// long laying out the rest of the text then takes (the box does that in
// steps between events; here it is forced at once), and the peak resident
// memory the file added. Files: the shipped licence (median of 21 runs), one
// paragraph with 10 000 bold switches, and 8 MiB of \par (one run each).
//   bench_rtf DIST_FOLDER

#include "launcher/uframelicense.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextEdit>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <vector>

namespace {

struct Figures
{
    double LoadMs = 0, LoadCpuMs = 0;
    double LayoutMs = 0, LayoutCpuMs = 0;
    double PeakMb = 0;
};

// The process's CPU time: on a shared machine the wall clock also counts
// the time others had the processor.
double CpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double StatusMb(const QByteArray &key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

Figures Load(QTextEdit &edit, const QString &path)
{
    edit.clear();
    malloc_trim(0);
    QCoreApplication::processEvents();
    // Writing 5 there sets the peak resident size back to the current one.
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
    refs.close();
    const double before = StatusMb("VmRSS:");
    Figures out;
    QElapsedTimer clock;
    clock.start();
    double cpu = CpuMs();
    TFrameLicense::LoadText(&edit, path);
    out.LoadMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    out.LoadCpuMs = CpuMs() - cpu;
    clock.restart();
    cpu = CpuMs();
    edit.document()->documentLayout()->documentSize();
    out.LayoutMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    out.LayoutCpuMs = CpuMs() - cpu;
    out.PeakMb = StatusMb("VmHWM:") - before;
    return out;
}

bool Write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A document that repeats unit as often as it fits in bytes.
QByteArray Repeated(const QByteArray &unit, qsizetype bytes)
{
    const QByteArray head = "{\\rtf1 ";
    return head + unit.repeated((bytes - head.size()) / unit.size());
}

void Print(const char *what, const Figures &f, const QTextEdit &edit)
{
    std::printf("  %-34s load %9.1f ms (CPU %9.1f)  layout %8.1f ms (CPU %8.1f)  peak +%7.1f MB  %d paragraphs\n",
                what, f.LoadMs, f.LoadCpuMs, f.LayoutMs, f.LayoutCpuMs, f.PeakMb, edit.document()->blockCount());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_rtf DIST_FOLDER\n");
        return 2;
    }
    QTemporaryDir dir;
    const QString runs = dir.filePath(QStringLiteral("runs.rtf"));
    const QString pars = dir.filePath(QStringLiteral("pars.rtf"));
    const qsizetype cap = TFrameLicense::MaxFileBytes;
    if (!Write(runs, "{\\rtf1 " + QByteArray("\\b x\\b0 y").repeated(5000) + "}")
        || !Write(pars, Repeated("\\par", cap))) {
        std::fprintf(stderr, "cannot write the inputs\n");
        return 1;
    }

    QTextEdit edit;
    edit.setReadOnly(true);
    edit.resize(513, 194);
    edit.show();
    QCoreApplication::processEvents();

    std::vector<Figures> shipped;
    for (int i = 0; i < 21; ++i)
        shipped.push_back(Load(edit, QString::fromLocal8Bit(argv[1]) + QStringLiteral("/License.rtf")));
    const auto median = [&shipped](double Figures::*field) {
        std::vector<double> v;
        for (const Figures &f : shipped)
            v.push_back(f.*field);
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("licence text box, offscreen\n");
    Print("License.rtf",
          {median(&Figures::LoadMs), median(&Figures::LoadCpuMs), median(&Figures::LayoutMs),
           median(&Figures::LayoutCpuMs), median(&Figures::PeakMb)},
          edit);
    Print("10 000 bold switches, one paragraph", Load(edit, runs), edit);
    Print("8 MiB of \\par", Load(edit, pars), edit);
    return 0;
}
