#include "app/uwpscourse.h"

#include <QTest>

Q_DECLARE_METATYPE(CWpsCourse::TAction)

// The course of a WPS run, as the WPS page and swp-ctl both follow it: each
// row is the unit's statuses with the clock at each, and what the last one
// decides.
class TestWpsCourse : public QObject
{
    Q_OBJECT
private slots:
    void course_data();
    void course();
};

void TestWpsCourse::course_data()
{
    using A = CWpsCourse::TAction;
    QTest::addColumn<QList<int>>("statuses");
    QTest::addColumn<QList<quint32>>("times");
    QTest::addColumn<bool>("accessPoint");
    QTest::addColumn<CWpsCourse::TAction>("action");
    const quint32 window = CWpsCourse::StartWindowMs;
    QTest::newRow("configured, access point") << QList<int>{3, 34} << QList<quint32>{0, 5000} << true
                                              << A::ReadBackAfterConfigured;
    QTest::newRow("configured, bridge") << QList<int>{3, 34} << QList<quint32>{0, 5000} << false << A::Succeed;
    QTest::newRow("idle at the window's end") << QList<int>{3, 1} << QList<quint32>{1000, 1000 + window} << true
                                              << A::ReadBackAfterIdle;
    QTest::newRow("idle after the window") << QList<int>{3, 1} << QList<quint32>{1000, 1001 + window} << true
                                           << A::Fail;
    QTest::newRow("idle without a start") << QList<int>{1} << QList<quint32>{0} << false << A::Fail;
    QTest::newRow("idle across the clock's wrap") << QList<int>{3, 1} << QList<quint32>{0xFFFFFF00u, 0x100u}
                                                  << false << A::ReadBackAfterIdle;
    QTest::newRow("a later start counts") << QList<int>{3, 3, 1} << QList<quint32>{0, 150000, 200000} << true
                                          << A::ReadBackAfterIdle;
    QTest::newRow("failure") << QList<int>{3, 2} << QList<quint32>{0, 10} << true << A::Fail;
    QTest::newRow("progress decides nothing") << QList<int>{3, 12, 35} << QList<quint32>{0, 10, 20} << true
                                              << A::Wait;
}

void TestWpsCourse::course()
{
    QFETCH(QList<int>, statuses);
    QFETCH(QList<quint32>, times);
    QFETCH(bool, accessPoint);
    QFETCH(CWpsCourse::TAction, action);
    CWpsCourse course;
    CWpsCourse::TAction last = CWpsCourse::TAction::Wait;
    for (qsizetype i = 0; i < statuses.size(); ++i)
        last = course.OnStatus(statuses[i], accessPoint, times[i]);
    QCOMPARE(last, action);
}

QTEST_APPLESS_MAIN(TestWpsCourse)
#include "tst_uwpscourse.moc"
