// Print figure: what opening the print module on the first Print moved out of
// the start-up. Each run is a fresh process (this program started again with
// --run) that builds the wizard window as swp-wizard does, on the engine over
// stand-in sockets, walks the wireless profile to the confirmation page and
// presses Print, whose dialog is closed as soon as it is painted. "linked":
// the module is opened before the window is built, as when the program linked
// Qt Print Support; "lazy": as the program does now. Medians of ROUNDS runs
// each, taken in turns, offscreen.
//   bench_print [ROUNDS]

#include "benchwizard.h"
#include "mappedlibs.h"

#include "controls/utrifacebtn.h"
#include "wireless/uframewlprofconfirm.h"
#include "wireless/uframewlprofile.h"
#include "wireless/uframewlprofsecurity.h"
#include "wireless/uframewlprofssid.h"
#include "wireless/uframewlprofwlmode.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double Ms(qint64 ns)
{
    return static_cast<double>(ns) / 1e6;
}

long RssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Notes when a widget inside the watched one is first painted and, for a
// dialog, closes it then.
class TPaintWatch : public QObject
{
public:
    QWidget *Watched = nullptr;
    QString DialogName;
    qint64 PaintedNs = -1;
    QElapsedTimer *Clock = nullptr;

    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || PaintedNs >= 0 || !object->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(object);
        if (Watched && (w == Watched || Watched->isAncestorOf(w)))
            PaintedNs = Clock->nsecsElapsed();
        if (!DialogName.isEmpty() && w->window()->objectName() == DialogName) {
            PaintedNs = Clock->nsecsElapsed();
            QTimer::singleShot(0, w->window(), [d = qobject_cast<QDialog *>(w->window())] {
                if (d)
                    d->reject();
            });
        }
        return false;
    }
};

// One run: prints
//   print LOAD_MS CONFIRM_PAINT_MS PRINT_PAINT_MS LIBS_BEFORE LIBS_AFTER RSS_BEFORE_KB RSS_AFTER_KB
int Run(bool linked)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QElapsedTimer clock;
    double loadMs = 0;
    TPrintModule preload;
    if (linked) {
        clock.start();
        QString why;
        if (!preload.Api(QString(), &why)) {
            std::fprintf(stderr, "bench_print: %s\n", qPrintable(why));
            return 1;
        }
        loadMs = Ms(clock.nsecsElapsed());
    }
    int argc = 1;
    char name[] = "bench_print";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    g_Var.WlSetupMethod = 1;
    TBenchWizard bench(DEVICE_AP);
    TFormMain *form = bench.Form.get();
    auto *profile = qobject_cast<TFrameWlProfile *>(form->Page(TFormMain::pgWlProfile));
    if (!profile || !form->SwitchPage(profile, DIR_FORWARD, 0)) {
        std::fprintf(stderr, "bench_print: the wireless profile page is not there\n");
        return 1;
    }
    QCoreApplication::processEvents();
    profile->FrameWlProfSSID1->EdtSSID->setText(QStringLiteral("printed-net"));
    profile->FrameWlProfSSID1->BtnNext->click();
    QCoreApplication::processEvents();
    profile->FrameWlProfWlMode1->BtnNext->click();
    QCoreApplication::processEvents();
    QComboBox *security = profile->FrameWlProfSecurity1->CmbSecurity;
    security->setCurrentIndex(security->findData(0));

    TFrameWlProfConfirm *confirm = profile->FrameWlProfConfirm1;
    TPaintWatch watch;
    watch.Clock = &clock;
    watch.Watched = confirm;
    app.installEventFilter(&watch);
    clock.start();
    profile->FrameWlProfSecurity1->BtnNext->click();
    while (watch.PaintedNs < 0 && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const double confirmMs = Ms(watch.PaintedNs);
    if (profile->CurrentSubPage() != confirm || watch.PaintedNs < 0) {
        std::fprintf(stderr, "bench_print: the confirmation page is not painted\n");
        return 1;
    }
    const long rssBefore = RssKb();
    const qsizetype libsBefore = MappedLibraries().size();

    watch.Watched = nullptr;
    watch.DialogName = QStringLiteral("PrintDlgSetting");
    watch.PaintedNs = -1;
    clock.start();
    confirm->BtnPrint->click();
    const double printMs = Ms(watch.PaintedNs);
    if (watch.PaintedNs < 0) {
        std::fprintf(stderr, "bench_print: no print dialog\n");
        return 1;
    }
    std::printf("print %.3f %.3f %.3f %lld %lld %ld %ld\n", loadMs, confirmMs, printMs,
                static_cast<long long>(libsBefore), static_cast<long long>(MappedLibraries().size()), rssBefore,
                RssKb());
    std::fflush(stdout);
    app.removeEventFilter(&watch);
    return 0;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && qstrcmp(argv[1], "--run") == 0)
        return Run(qstrcmp(argv[2], "linked") == 0);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    const char *modes[2] = {"linked", "lazy"};
    std::vector<double> v[2][7];
    for (int r = 0; r < rounds; ++r) {
        for (int m = 0; m < 2; ++m) {
            QProcess p;
            p.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--run"), QString::fromLatin1(modes[m])});
            if (!p.waitForFinished(60000) || p.exitCode() != 0) {
                std::fprintf(stderr, "bench_print %s: %s\n", modes[m], p.readAllStandardError().constData());
                return 1;
            }
            const QList<QByteArray> parts = p.readAllStandardOutput().trimmed().split('\n').last().split(' ');
            if (parts.size() != 8 || parts[0] != "print") {
                std::fprintf(stderr, "bench_print %s: no figures\n", modes[m]);
                return 1;
            }
            for (int i = 0; i < 7; ++i)
                v[m][i].push_back(parts[i + 1].toDouble());
        }
    }
    const auto med = [&](int m, int i) { return Median(v[m][i]); };
    std::printf("print module: the confirmation page and the first Print (median of %d, offscreen)\n", rounds);
    std::printf("  %-44s %8s %8s\n", "", "linked", "lazy");
    std::printf("  %-44s %8.2f %8s ms\n", "opening the module before the window", med(0, 0), "-");
    std::printf("  %-44s %8.2f %8.2f ms\n", "confirmation page, Next to its first paint", med(0, 1), med(1, 1));
    std::printf("  %-44s %8.2f %8.2f ms\n", "first Print to the print dialog's first paint", med(0, 2), med(1, 2));
    std::printf("  %-44s %8.0f %8.0f\n", "shared libraries mapped on the page", med(0, 3), med(1, 3));
    std::printf("  %-44s %8.0f %8.0f\n", "shared libraries mapped after Print", med(0, 4), med(1, 4));
    std::printf("  %-44s %8.1f %8.1f MB\n", "resident memory on the page", med(0, 5) / 1024, med(1, 5) / 1024);
    std::printf("  %-44s %8.1f %8.1f MB\n", "resident memory after Print", med(0, 6) / 1024, med(1, 6) / 1024);
    return 0;
}
