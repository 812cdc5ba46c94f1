#include "platform/umessages.h"

#include <QCoreApplication>
#include <QTest>
#include <vector>

namespace {

// Records every message it gets; on the first it posts two more to itself.
class Recorder : public QObject
{
public:
    std::vector<unsigned> seen;
    bool postOnFirst = false;
    bool insideHandler = false;
    bool reentered = false;

protected:
    void customEvent(QEvent *e) override
    {
        if (e->type() != TMessageEvent::EventType())
            return;
        auto *m = static_cast<TMessageEvent *>(e);
        if (insideHandler)
            reentered = true;
        insideHandler = true;
        seen.push_back(m->Msg);
        if (postOnFirst && seen.size() == 1) {
            PostMessage(this, UM_UDP_REPLY, 2, 1);
            PostMessage(this, UM_UDP_TIMEOUT, 2, 0);
            // Nothing posted runs before this handler returns.
            QCOMPARE(seen.size(), 1u);
        }
        m->Result = static_cast<LPARAM>(m->WParam) + m->LParam;
        insideHandler = false;
    }
};

} // namespace

class TestMessages : public QObject
{
    Q_OBJECT
private slots:
    void postedMessagesKeepOrderAndRunAfterThePoster()
    {
        Recorder r;
        r.postOnFirst = true;
        PostMessage(&r, UM_NAVIGATE, NAV_NEXT, 0);
        PostMessage(&r, UM_UDP_EVENT, 150, 34);
        QCOMPARE(r.seen.size(), 0u); // queued, not delivered
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const std::vector<unsigned> expected{UM_NAVIGATE, UM_UDP_EVENT, UM_UDP_REPLY, UM_UDP_TIMEOUT};
        QCOMPARE(r.seen, expected);
        QVERIFY(!r.reentered);
    }

    void sendDeliversAtOnceWithResult()
    {
        Recorder r;
        QCOMPARE(SendMessage(&r, UM_UDP_REPLY, 5, 7), LPARAM(12));
        QCOMPARE(r.seen.size(), 1u);
    }

    void mainWindowIsSettableAndForgetsDeletedReceivers()
    {
        QCOMPARE(MainWindow(), nullptr);
        QVERIFY(!PostMessage(MainWindow(), UM_NAVIGATE, NAV_EXIT, 0));
        QCOMPARE(SendMessage(nullptr, UM_NAVIGATE, NAV_EXIT, 0), LPARAM(0));
        {
            Recorder r;
            SetMainWindow(&r);
            QCOMPARE(MainWindow(), &r);
            QVERIFY(PostMessage(MainWindow(), UM_NAVIGATE, NAV_BACK, 0));
            QCoreApplication::processEvents();
            QCOMPARE(r.seen.size(), 1u);
        }
        QCOMPARE(MainWindow(), nullptr);
    }
};

QTEST_GUILESS_MAIN(TestMessages)
#include "tst_umessages.moc"
