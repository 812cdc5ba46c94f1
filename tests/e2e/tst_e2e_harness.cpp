#include "e2eharness.h"

#include "app/uformmain.h"
#include "protocol/uformudp.h"

// The harness itself: a unit in the lan namespace is found by the engine in
// this process, and its settings file can be read.
class TestE2EHarness : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { REQUIRE_BENCH(); }

    void cleanup() { QVERIFY(QApplication::topLevelWidgets().isEmpty()); }

    void engineFindsTheUnit()
    {
        CE2EUnit unit({QStringLiteral("--name"), QStringLiteral("Bench unit")});
        QString error;
        QVERIFY2(unit.Start(&error), qPrintable(error));
        CE2EWizard wizard;
        QVERIFY(wizard.Udp().SendDiscover(4000, true));
        QVERIFY(E2E::WaitFor([&] { return wizard.Udp().State == 0; }, 5000));
        QList<DeviceInfo> found;
        wizard.Udp().GetDeviceList(found);
        QCOMPARE(found.size(), 1);
        QCOMPARE(FieldText(found[0].Name), QByteArray("Bench unit"));
        QVERIFY(unit.Output().contains(QStringLiteral("OP_DISCOVER")));
        QVERIFY(unit.State().isEmpty()); // nothing changed yet
    }
};

QTEST_MAIN(TestE2EHarness)
#include "tst_e2e_harness.moc"
