#include "e2eharness.h"
#include "../support/ipentry.h"

#include "app/uformmain.h"
#include "app/uglobalvar.h"
#include "app/uutility.h"
#include "controls/centeredit.h"
#include "controls/sortlistview.h"
#include "controls/utrifacebtn.h"
#include "pages/uframedevipcfg.h"
#include "pages/uframedevlist.h"
#include "pages/uframeipeditrect.h"
#include "pages/uframepassword.h"
#include "pages/uframesetupmethod.h"
#include "platform/uipv4text.h"
#include "protocol/uformudp.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {

const QString UnitMac = QStringLiteral("02:50:43:00:00:01");
const QString LoginFailed = QStringLiteral("Unable to log in to the device.");
const QString ConnectFailed = QStringLiteral("Unable to connect to the device.");

// A unit that restarts quickly enough for the shrunken waits.
QStringList FastUnit(QStringList more = {})
{
    return QStringList{QStringLiteral("--apply-delay"), QStringLiteral("100")} + more;
}

QStringList StaticUnitConfig(QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("unit.json"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(R"({"units": [{"ip": {"dhcp": false, "address": "192.168.1.20", "netmask": "255.255.255.0",
                                       "gateway": "192.168.1.1"}}]})");
    return {QStringLiteral("--config"), path};
}

void ClickRow(TSortListView *list, int row)
{
    QTreeWidgetItem *item = list->topLevelItem(row);
    QVERIFY(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

// The device list with its search over.
bool SearchDone(CE2EWizard &w)
{
    auto *page = w.Page<TFrameDevList>();
    return page && page->BtnRefresh->isEnabled() && !page->TimerSearch->isActive();
}

} // namespace

// The device pages in the wizard against swp-unit on real sockets.
class TestE2EDevicePages : public QObject
{
    Q_OBJECT

    // The validation rows share one unit and one wizard standing on the IP
    // configuration page; nothing they type reaches the unit.
    std::unique_ptr<CE2EUnit> m_ipUnit;
    std::unique_ptr<CE2EWizard> m_ipWizard;

    // From the device list: the first unit, the password, Login.
    void LoginWith(CE2EWizard &w, const QString &password)
    {
        QVERIFY(E2E::WaitFor([&] { return SearchDone(w); }, 15000));
        auto *list = w.Page<TFrameDevList>();
        QVERIFY(list->LvDevList->topLevelItemCount() >= 1);
        ClickRow(list->LvDevList, 0);
        QVERIFY(list->BtnCfg->isEnabled());
        QTest::mouseClick(list->BtnCfg, Qt::LeftButton);
        QVERIFY(w.WaitForPage("TFramePassword"));
        auto *page = w.Page<TFramePassword>();
        page->EdtPassword->clear();
        QTest::keyClicks(page->EdtPassword, password);
        QTest::mouseClick(page->BtnLogin, Qt::LeftButton);
    }

    // Logged in with the right password: the setup method page.
    void ToSetupMethod(CE2EWizard &w)
    {
        QVERIFY(w.Start());
        LoginWith(w, QStringLiteral("kolma"));
        QVERIFY(w.WaitForPage("TFrameSetupMethod"));
    }

private slots:
    void initTestCase() { REQUIRE_BENCH(); }

    void cleanup()
    {
        if (m_ipWizard)
            return; // the validation rows share one wizard
        g_Var.IPSetupStep = 0;
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void cleanupTestCase()
    {
        m_ipWizard.reset();
        m_ipUnit.reset();
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void searchListsTwoUnits()
    {
        CE2EUnit unit({QStringLiteral("--units"), QStringLiteral("2")});
        QString error;
        QVERIFY2(unit.Start(&error), qPrintable(error));
        CE2EWizard w;
        QVERIFY(w.Start());
        auto *page = w.Page<TFrameDevList>();
        QVERIFY(page->PlSearch->isVisible());
        QVERIFY(!page->BtnRefresh->isEnabled());
        QVERIFY(E2E::WaitFor([&] { return SearchDone(w); }, 15000));
        QVERIFY(!page->PlSearch->isVisible());
        QTreeWidget *list = page->LvDevList;
        QCOMPARE(list->topLevelItemCount(), 2);
        QStringList macs;
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(list->topLevelItem(i)->text(0), QStringLiteral("QDX-210WA"));
            macs << list->topLevelItem(i)->text(1);
        }
        macs.sort();
        QCOMPARE(macs, (QStringList{UnitMac, QStringLiteral("02:50:43:00:00:02")}));
        QVERIFY(!page->BtnCfg->isEnabled());
        ClickRow(page->LvDevList, 1);
        QVERIFY(page->BtnCfg->isEnabled());

        // Refresh empties the list first; Configure waits for a new choice.
        QTest::mouseClick(page->BtnRefresh, Qt::LeftButton);
        QCOMPARE(list->topLevelItemCount(), 0);
        QVERIFY(!page->BtnCfg->isEnabled());
        QVERIFY(E2E::WaitFor([&] { return SearchDone(w); }, 15000));
        QCOMPARE(list->topLevelItemCount(), 2);
        ClickRow(page->LvDevList, 1);
        const QString chosen = list->topLevelItem(1)->text(1);
        QTest::mouseClick(page->BtnCfg, Qt::LeftButton);
        QVERIFY(w.WaitForPage("TFramePassword"));
        QCOMPARE(FormatMAC(g_Var.SelectedDevice.Mac), chosen);
        QCOMPARE(w.Page<TFramePassword>()->LbDefPswd->text(), QStringLiteral("( default password : kolma )"));

        // Back keeps the list as it was, without a new search.
        QTest::mouseClick(w.Page<TFramePassword>()->BtnBack, Qt::LeftButton);
        QVERIFY(w.WaitForPage("TFrameDevList"));
        QCOMPARE(list->topLevelItemCount(), 2);
        QVERIFY(page->BtnRefresh->isEnabled());
    }

    void login_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("right") << "kolma" << true;
        QTest::newRow("wrong") << "kolmb" << false;
    }

    void login()
    {
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        CE2EUnit unit(FastUnit({QStringLiteral("--refuse-delay"), QStringLiteral("0")}));
        QString error;
        QVERIFY2(unit.Start(&error), qPrintable(error));
        CE2EWizard w;
        QVERIFY(w.Start());
        LoginWith(w, password);
        if (accepted) {
            QVERIFY(w.WaitForPage("TFrameSetupMethod"));
            auto *page = w.Page<TFrameSetupMethod>();
            QCOMPARE(page->LblIP->text(), QStringLiteral("192.168.1.254"));
            QCOMPARE(page->LblMask->text(), QStringLiteral("255.255.255.0"));
            QCOMPARE(page->LblGateway->text(), QStringLiteral("192.168.1.1"));
            QVERIFY(page->RBtnSetIPDHCP->isChecked());
            QCOMPARE(page->BtnNext->text(), QStringLiteral("Configure"));
            QTest::mouseClick(page->RBtnSetIP, Qt::LeftButton);
            QCOMPARE(page->BtnNext->text(), QStringLiteral("Next"));
            QVERIFY(w.Messages().isEmpty());
        } else {
            QVERIFY(w.WaitForMessage(LoginFailed));
            QVERIFY(w.WaitForPage("TFramePassword"));
            QCOMPARE(w.Page<TFramePassword>()->EdtPassword->text(), password);
            QCOMPARE(g_Var.Password, password);
            QVERIFY(unit.Output().contains(QStringLiteral("login refused")));
        }
    }

    void dhcp_data()
    {
        QTest::addColumn<bool>("staticUnit");
        QTest::newRow("unit already on DHCP: nothing sent") << false;
        QTest::newRow("static unit: DHCP applied") << true;
    }

    void dhcp()
    {
        QFETCH(bool, staticUnit);
        QTemporaryDir dir;
        CE2EUnit unit(FastUnit(staticUnit ? StaticUnitConfig(dir) : QStringList()));
        QString error;
        QVERIFY2(unit.Start(&error), qPrintable(error));
        CE2EWizard w;
        ToSetupMethod(w);
        auto *page = w.Page<TFrameSetupMethod>();
        QCOMPARE(page->LblIP->text(), staticUnit ? QStringLiteral("192.168.1.20") : QStringLiteral("192.168.1.254"));
        const qsizetype before = unit.Output().count(QStringLiteral("OP_SET_CONFIG"));
        QTest::mouseClick(page->BtnNext, Qt::LeftButton);
        // Next with DHCP goes on to the wireless part.
        QVERIFY(E2E::WaitFor([] { return g_Var.IPSetupStep == 1; }, 15000));
        QVERIFY(w.WaitForPage(w.Current()->metaObject()->className()));
        QVERIFY(w.Messages().isEmpty());
        QCOMPARE(g_Var.CurIPSettings.IP_MODE, 1);
        if (staticUnit) {
            QVERIFY(unit.Output().count(QStringLiteral("OP_SET_CONFIG")) > before);
            QCOMPARE(unit.State(UnitMac).value("ip").toObject().value("dhcp").toBool(), true);
        } else {
            QCOMPARE(unit.Output().count(QStringLiteral("OP_SET_CONFIG")), before);
            QVERIFY(unit.State(UnitMac).isEmpty());
        }
    }

    void staticAddress_data()
    {
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<int>("logins");
        QTest::newRow("applied at once") << QStringList() << 1;
        QTest::newRow("first reply lost: logout and login again")
            << QStringList{QStringLiteral("--fault"), QStringLiteral("drop-first:1@set-config")} << 2;
    }

    void staticAddress()
    {
        QFETCH(QStringList, faults);
        QFETCH(int, logins);
        CE2EUnit unit(FastUnit(faults));
        QString error;
        QVERIFY2(unit.Start(&error), qPrintable(error));
        CE2EWizard w;
        ToSetupMethod(w);
        auto *method = w.Page<TFrameSetupMethod>();
        QTest::mouseClick(method->RBtnSetIP, Qt::LeftButton);
        QTest::mouseClick(method->BtnNext, Qt::LeftButton);
        QVERIFY(w.WaitForPage("TFrameDevIPCfg"));
        auto *page = w.Page<TFrameDevIPCfg>();
        QCOMPARE(page->IPEditIP->Text(), QStringLiteral("192.168.1.254"));
        QCOMPARE(page->IPEditMask->Text(), QStringLiteral("255.255.255.0"));
        QCOMPARE(page->IPEditGateway->Text(), QStringLiteral("192.168.1.1"));
        TypeAddress(page->IPEditIP, QStringLiteral("192.168.1.50"));
        TypeAddress(page->IPEditGateway, QStringLiteral("192.168.1.2"));
        QTest::mouseClick(page->BtnNext, Qt::LeftButton);
        QVERIFY(E2E::WaitFor([] { return g_Var.IPSetupStep == 1; }, 20000));
        QVERIFY(w.Messages().isEmpty());
        // Read back from the unit after the change.
        QCOMPARE(g_Var.CurIPSettings.IP_MODE, 0);
        QCOMPARE(CIPv4Text::Format(g_Var.CurIPSettings.LAN_IP), QStringLiteral("192.168.1.50"));
        QCOMPARE(CIPv4Text::Format(g_Var.CurIPSettings.LAN_GATEWAY), QStringLiteral("192.168.1.2"));
        const QJsonObject ip = unit.State(UnitMac).value("ip").toObject();
        QCOMPARE(ip.value("dhcp").toBool(), false);
        QCOMPARE(ip.value("address").toString(), QStringLiteral("192.168.1.50"));
        QCOMPARE(ip.value("netmask").toString(), QStringLiteral("255.255.255.0"));
        QCOMPARE(ip.value("gateway").toString(), QStringLiteral("192.168.1.2"));
        QCOMPARE(unit.Output().count(QStringLiteral("session opened")), logins);
    }

    // The only test with the program's real waits: a unit that never
    // answers the login (5 s), in and out of test mode.
    void unitNeverAnswers_data()
    {
        QTest::addColumn<bool>("testMode");
        QTest::addColumn<double>("scale");
        QTest::newRow("normal: stays on the page") << false << 0.2;
        QTest::newRow("test mode: goes on, real waits") << true << 1.0;
    }

    void unitNeverAnswers()
    {
        QFETCH(bool, testMode);
        QFETCH(double, scale);
        CE2EUnit unit({QStringLiteral("--fault"), QStringLiteral("drop-all@login")});
        QString error;
        QVERIFY2(unit.Start(&error), qPrintable(error));
        CE2EWizard w(testMode ? QByteArray("NonWorking=1\n") : QByteArray(), scale);
        QVERIFY(w.Start());
        LoginWith(w, QStringLiteral("kolma"));
        QVERIFY(w.WaitForMessage(LoginFailed, 20000));
        QVERIFY(w.WaitForPage(testMode ? "TFrameSetupMethod" : "TFramePassword"));
        QCOMPARE(w.Messages(), QStringList{LoginFailed});
    }

    // Last: its wizard lives until cleanupTestCase.
    void validation_data() { AddIPValidationRows(false); }

    void validation()
    {
        QFETCH(QString, address);
        QFETCH(QString, mask);
        QFETCH(QString, gateway);
        QFETCH(QString, message);
        if (!m_ipWizard) {
            m_ipUnit = std::make_unique<CE2EUnit>(FastUnit());
            QString error;
            QVERIFY2(m_ipUnit->Start(&error), qPrintable(error));
            m_ipWizard = std::make_unique<CE2EWizard>();
            ToSetupMethod(*m_ipWizard);
            auto *method = m_ipWizard->Page<TFrameSetupMethod>();
            QTest::mouseClick(method->RBtnSetIP, Qt::LeftButton);
            QTest::mouseClick(method->BtnNext, Qt::LeftButton);
            QVERIFY(m_ipWizard->WaitForPage("TFrameDevIPCfg"));
        }
        auto *page = m_ipWizard->Page<TFrameDevIPCfg>();
        QVERIFY(page);
        m_ipWizard->Messages().clear();
        const qsizetype sets = m_ipUnit->Output().count(QStringLiteral("OP_SET_CONFIG"));
        TypeAddress(page->IPEditIP, address);
        TypeAddress(page->IPEditMask, mask);
        TypeAddress(page->IPEditGateway, gateway);
        QTest::mouseClick(page->BtnNext, Qt::LeftButton);
        QVERIFY(m_ipWizard->WaitForMessage(message, 5000));
        QCOMPARE(m_ipWizard->Messages(), QStringList{message});
        QTEST(page->IPEditIP->Text(), "shownAddress");
        QCoreApplication::sendPostedEvents();
        QCOMPARE(m_ipWizard->Current(), page);
        QCOMPARE(m_ipUnit->Output().count(QStringLiteral("OP_SET_CONFIG")), sets);
    }
};

QTEST_MAIN(TestE2EDevicePages)
#include "tst_e2e_devpages.moc"
