#include "e2eharness.h"

#include "app/uformmain.h"
#include "app/uformprogress.h"
#include "app/uglobalvar.h"
#include "app/uwaitscale.h"
#include "controls/sortlistview.h"
#include "controls/utrifacebtn.h"
#include "pages/uframebase.h"
#include "pages/uframedevlist.h"
#include "pages/uframepassword.h"
#include "platform/umessages.h"
#include "protocol/uformudp.h"
#include "protocol/uformudpinstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QLineEdit>
#include <QTimer>
#include <QTest>

namespace E2E {

bool WaitFor(const std::function<bool()> &pred, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qSleep(2);
    }
    return true;
}

} // namespace E2E

CE2EUnit::CE2EUnit(QStringList args) : m_args(std::move(args))
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

CE2EUnit::~CE2EUnit()
{
    Stop();
}

bool CE2EUnit::Start(QString *error)
{
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/swp-unit");
    QStringList args{QStringLiteral("netns"), QStringLiteral("exec"), qEnvironmentVariable("SWP_NS_LAN"), program,
                     QStringLiteral("--state"), m_dir.filePath(QStringLiteral("state.json"))};
    if (!m_args.contains(QStringLiteral("--interface")))
        args << QStringLiteral("--interface") << QStringLiteral("unit1");
    args << m_args;
    m_process.start(QStringLiteral("ip"), args);
    if (!m_process.waitForStarted(5000)) {
        *error = QStringLiteral("swp-unit did not start: ") + m_process.errorString();
        return false;
    }
    if (!WaitForOutput(QStringLiteral("listening on"), 10000)) {
        *error = QStringLiteral("swp-unit is not listening:\n") + Output();
        return false;
    }
    return true;
}

void CE2EUnit::Stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
    Output();
}

QString CE2EUnit::Output()
{
    m_output += QString::fromUtf8(m_process.readAll());
    return m_output;
}

bool CE2EUnit::WaitForOutput(const QString &text, int ms)
{
    return E2E::WaitFor([&] { return Output().contains(text) || m_process.state() == QProcess::NotRunning; }, ms)
        && Output().contains(text);
}

QJsonObject CE2EUnit::State(const QString &mac) const
{
    QFile f(m_dir.filePath(QStringLiteral("state.json")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object().value(QLatin1String("units")).toObject().value(mac).toObject();
}

CE2EWizard::CE2EWizard(
    const QByteArray &ini, double waitScale,
    std::function<std::unique_ptr<CUDPSocket>(const TAdapterInfo &, const TAdapterAddress &)> sockets)
{
    // make memcheck runs the walk with the real waits: under valgrind the
    // shrunken ones would run out before the program could answer.
    bool set = false;
    const double forced = qEnvironmentVariable("SWP_E2E_WAIT_SCALE").toDouble(&set);
    SetWaitScale(set && forced > 0 ? forced : waitScale);
    {
        QFile f(m_dir.filePath(QStringLiteral("swp-wizard.ini")));
        if (f.open(QIODevice::WriteOnly))
            f.write("[Setting]\nSkipLicense=1\nSkipTutorial=1\n" + ini);
    }
    g_Var.LoadConfiguration(m_dir.filePath(QStringLiteral("swp-wizard")));
    g_Var.LicenseAccepted = false;
    g_Var.IPSetupStep = 0;
    m_answerer = std::make_unique<TMessageBoxAnswerer>(QMessageBox::Ok);
    m_main = std::make_unique<TFormMain>();
    SetMainWindow(m_main.get());
    m_udp = sockets ? std::make_unique<TFormUDP>(nullptr, std::move(sockets)) : std::make_unique<TFormUDP>();
    m_udp->SetUserMessageHook([](const QString &text) {
        QMessageBox::information(QApplication::activeWindow(), g_Var.MsgTitle, text);
    });
    SetFormUDP(m_udp.get());
}

CE2EWizard::~CE2EWizard()
{
    m_main->hide();
    SetFormUDP(nullptr);
    m_udp.reset();
    SetMainWindow(nullptr);
    m_main.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetWaitScale(1.0);
}

TFrameBase *CE2EWizard::Current() const
{
    return m_main->CurrentPage();
}

bool CE2EWizard::Start()
{
    m_main->show();
    return WaitForPage("TFrameDevList");
}

bool CE2EWizard::OpenOnlyUnit(QString *why)
{
    const auto searchDone = [this] {
        auto *page = qobject_cast<TFrameDevList *>(Current());
        return page && page->BtnRefresh->isEnabled() && !page->TimerSearch->isActive();
    };
    if (!Start() || !E2E::WaitFor(searchDone, 15000)) {
        *why = QStringLiteral("no device list, or its search never ended");
        return false;
    }
    auto *list = qobject_cast<TFrameDevList *>(Current());
    QTest::mouseClick(list->BtnRefresh, Qt::LeftButton);
    if (!E2E::WaitFor(searchDone, 15000)) {
        *why = QStringLiteral("the second search never ended");
        return false;
    }
    if (list->LvDevList->topLevelItemCount() != 1) {
        *why = QStringLiteral("%1 units listed, not one").arg(list->LvDevList->topLevelItemCount());
        return false;
    }
    QTreeWidgetItem *item = list->LvDevList->topLevelItem(0);
    QTest::mouseClick(list->LvDevList->viewport(), Qt::LeftButton, {}, list->LvDevList->visualItemRect(item).center());
    QTest::mouseClick(list->BtnCfg, Qt::LeftButton);
    if (!WaitForPage("TFramePassword")) {
        *why = QStringLiteral("no password page");
        return false;
    }
    return true;
}

void CE2EWizard::LogIn(const QString &password)
{
    auto *page = qobject_cast<TFramePassword *>(Current());
    QTest::keyClicks(page->EdtPassword, password);
    QTest::mouseClick(page->BtnLogin, Qt::LeftButton);
}

bool CE2EWizard::WaitForPage(const char *className, int ms)
{
    return E2E::WaitFor(
        [&] {
            TFrameBase *page = Current();
            if (!page || qstrcmp(page->metaObject()->className(), className) != 0)
                return false;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (qobject_cast<TFormProgress *>(w) && w->isVisible())
                    return false;
            return true;
        },
        ms);
}

bool CE2EWizard::WaitForMessage(const QString &text, int ms)
{
    return E2E::WaitFor([&] { return Messages().contains(text); }, ms);
}
