// Survey figure: the wizard's site survey page with 1 000 access points. The
// site-survey reply reaches the engine as the socket read hands it over (no
// sockets), the engine posts UM_UDP_REPLY, the wizard window relays it to the
// page, which collects the entries into its list and sorts them by signal;
// then the list is painted the first time. Median of 21 runs, offscreen.

#include "benchwizard.h"

#include "controls/utrifacebtn.h"
#include "wireless/uframesitesurvey.h"
#include "wireless/usurveylist.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kAccessPoints = 1000;
constexpr int kRuns = 21;

QByteArray SurveyPayload(int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        QByteArray e(SURVEY_ENTRY_SIZE, '\0');
        e[0] = static_cast<char>(i % 17 == 0);
        const QByteArray ssid = "network-" + QByteArray::number(i * 7919 % 100000);
        e.replace(1, ssid.size(), ssid);
        for (int b = 0; b < 6; ++b)
            e[33 + b] = static_cast<char>((i >> (b * 3)) & 0xFF);
        const QByteArray signal = QByteArray::number(i * 37 % 101).leftJustified(3, '\0');
        const QByteArray channel = QByteArray::number(1 + i % 13).leftJustified(3, '\0');
        e.replace(39, 3, signal);
        e.replace(42, 3, channel);
        e[45] = static_cast<char>(i % 5);
        e[46] = static_cast<char>(i % 8);
        e[47] = static_cast<char>(i % 2);
        e[48] = static_cast<char>(i % 3 == 0);
        out += e;
    }
    return out;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Ms(qint64 ns)
{
    return static_cast<double>(ns) / 1e6;
}

// The list as the page shows it: strongest first, every row there once.
bool SortedBySignal(const TSurveyListView &list)
{
    if (list.topLevelItemCount() != kAccessPoints)
        return false;
    for (int i = 1; i < kAccessPoints; ++i)
        if (list.Row(i - 1)->Entry.Signal < list.Row(i)->Entry.Signal)
            return false;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QByteArray payload = SurveyPayload(kAccessPoints);

    TBenchWizard bench(DEVICE_WBRIDGE);
    const QByteArray datagram = UnitDatagram(kUnitA, OP_SITE_SURVEY, payload, g_Var.Password.toUtf8());
    TFormUDP *engine = bench.Engine.get();
    TFormMain *form = bench.Form.get();
    auto *page = qobject_cast<TFrameSiteSurvey *>(form->Page(TFormMain::pgSiteSurvey));
    if (!page || !form->SwitchPage(page, DIR_FORWARD, 0)) {
        std::fprintf(stderr, "the site survey page is not there\n");
        return 1;
    }
    TSurveyListView *list = page->SurveyList;
    // The sort runs inside the page's handling of the reply: the list takes
    // its rows out and puts them back in order. The first row taken out
    // splits the handling in two.
    QElapsedTimer clock;
    qint64 sortStart = -1;
    QObject::connect(list->model(), &QAbstractItemModel::rowsAboutToBeRemoved, list, [&] {
        if (sortStart < 0)
            sortStart = clock.nsecsElapsed();
    });

    std::vector<double> receive, collect, sort, paint, total;
    for (int run = 0; run < kRuns; ++run) {
        // Refresh: the list is emptied and the survey request goes out.
        page->BtnRefresh->click();
        QCoreApplication::processEvents();
        if (engine->State != REQ_SITE_SURVEY) {
            std::fprintf(stderr, "no survey request went out\n");
            return 1;
        }

        sortStart = -1;
        clock.start();
        FakeInterface(*engine, 0)->Deliver(datagram);
        const qint64 received = clock.nsecsElapsed();
        QCoreApplication::sendPostedEvents(form, TMessageEvent::EventType());
        const qint64 handled = clock.nsecsElapsed();
        list->repaint();
        list->viewport()->repaint();
        const qint64 painted = clock.nsecsElapsed();

        if (!SortedBySignal(*list) || sortStart < received || sortStart > handled) {
            std::fprintf(stderr, "the page shows %d rows, not %d sorted by signal in the reply's handling\n",
                         list->topLevelItemCount(), kAccessPoints);
            return 1;
        }
        receive.push_back(Ms(received));
        collect.push_back(Ms(sortStart - received));
        sort.push_back(Ms(handled - sortStart));
        paint.push_back(Ms(painted - handled));
        total.push_back(Ms(painted));
        QCoreApplication::processEvents();
    }
    std::printf("survey page, %d access points (median of %d, offscreen)\n", kAccessPoints, kRuns);
    std::printf("  %-52s %8.2f ms\n", "reply received, checked, kept by the engine", Median(receive));
    std::printf("  %-52s %8.2f ms\n", "UM_UDP_REPLY: the page collects, one row each", Median(collect));
    std::printf("  %-52s %8.2f ms\n", "the page's sort by signal", Median(sort));
    std::printf("  %-52s %8.2f ms\n", "first paint of the list", Median(paint));
    std::printf("  %-52s %8.2f ms    (target < 50 ms)\n", "total", Median(total));
    return 0;
}
