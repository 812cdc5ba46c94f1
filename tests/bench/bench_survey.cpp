// Survey figure: a site-survey reply with 1 000 access points handed to the
// engine as the socket read hands it over, collected, sorted by signal as
// the survey list shows it, put into a TSortListView and painted the first
// time. Median of 21 runs, offscreen.

#include "../support/fakeudp.h"

#include "controls/sortlistview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QByteArray SurveyPayload(int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        QByteArray e(SURVEY_ENTRY_SIZE, '\0');
        const QByteArray ssid = "network-" + QByteArray::number(i * 7919 % 100000);
        e.replace(1, ssid.size(), ssid);
        for (int b = 0; b < 6; ++b)
            e[33 + b] = static_cast<char>((i >> (b * 3)) & 0xFF);
        const QByteArray signal = QByteArray::number(i * 37 % 100).rightJustified(3, ' ');
        const QByteArray channel = QByteArray::number(1 + i % 13).rightJustified(3, ' ');
        e.replace(39, 3, signal);
        e.replace(42, 3, channel);
        e[45] = static_cast<char>(i % 3);
        e[48] = static_cast<char>(i % 2);
        out += e;
    }
    return out;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    constexpr int kAccessPoints = 1000;
    const QByteArray datagram = UnitDatagram(kUnitA, OP_SITE_SURVEY, SurveyPayload(kAccessPoints), QByteArray());

    std::vector<double> collect, fill, paint, total;
    for (int run = 0; run < 21; ++run) {
        FakeWire wire;
        auto engine = MakeFakeEngine(wire, {MakeAdapter("eth0", 0x0A, {{"192.168.1.10", "255.255.255.0"}})});
        MessageSink sink;
        engine->SendDiscover(0, true);
        engine->SendSiteSurvey(7000);

        TSortListView view;
        view.resize(560, 300);
        view.setColumnCount(5);
        view.setHeaderLabels({QStringLiteral("SSID"), QStringLiteral("BSSID"), QStringLiteral("Signal"),
                              QStringLiteral("Channel"), QStringLiteral("Security")});
        view.show();
        QCoreApplication::processEvents();

        QElapsedTimer clock;
        clock.start();
        FakeInterface(*engine, 0)->Deliver(datagram);
        QList<SurveyEntry> list;
        engine->GetSurveyList(list);
        std::stable_sort(list.begin(), list.end(), [](const SurveyEntry &a, const SurveyEntry &b) {
            return a.Signal > b.Signal;
        });
        const qint64 collected = clock.nsecsElapsed();
        if (list.size() != kAccessPoints) {
            std::fprintf(stderr, "collected %lld access points, not %d\n", static_cast<long long>(list.size()),
                         kAccessPoints);
            return 1;
        }
        QList<QTreeWidgetItem *> items;
        items.reserve(list.size());
        for (const SurveyEntry &e : std::as_const(list)) {
            auto *item = new QTreeWidgetItem;
            item->setText(0, QString::fromLatin1(e.Ssid));
            item->setText(1, QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(e.Bssid), 6).toHex(':')));
            item->setText(2, QString::number(e.Signal));
            item->setText(3, QString::number(e.Channel));
            item->setText(4, e.Encryption ? QStringLiteral("secured") : QStringLiteral("none"));
            items.append(item);
        }
        view.addTopLevelItems(items);
        const qint64 filled = clock.nsecsElapsed();
        view.repaint();
        view.viewport()->repaint();
        const qint64 painted = clock.nsecsElapsed();
        collect.push_back(static_cast<double>(collected) / 1e6);
        fill.push_back(static_cast<double>(filled - collected) / 1e6);
        paint.push_back(static_cast<double>(painted - filled) / 1e6);
        total.push_back(static_cast<double>(painted) / 1e6);
        sink.Take();
    }
    std::printf("survey, %d access points (median of 21, offscreen)\n", kAccessPoints);
    std::printf("  %-44s %8.2f ms\n", "reply received, checked, collected, sorted", Median(collect));
    std::printf("  %-44s %8.2f ms\n", "list view filled", Median(fill));
    std::printf("  %-44s %8.2f ms\n", "first paint", Median(paint));
    std::printf("  %-44s %8.2f ms    (target < 50 ms)\n", "total", Median(total));
    return 0;
}
