#include "uuserguideflow.h"

#include "app/udebug.h"
#include "app/uglobalvar.h"
#include "platform/ushell.h"
#include "utoplevelwindows.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <csignal>

TUserGuideFlow::TUserGuideFlow(QWidget *owner) : QObject(owner), TimerInstAcrobat(new QTimer(this)), m_owner(owner)
{
    TimerInstAcrobat->setObjectName(QStringLiteral("TimerInstAcrobat"));
    connect(TimerInstAcrobat, &QTimer::timeout, this, &TUserGuideFlow::TimerInstAcrobatTimer);
    SetupWindowShown = [this] {
        return RunsOnX11() ? TopLevelWindowExists(g_Var.AcrobatReaderTitle) : SetupProcessRunning();
    };
}

void TUserGuideFlow::Open()
{
    const int r = g_Var.OpenUserGuide();
    if (r == 2) {
        QMessageBox::information(m_owner, g_Var.MsgTitle, g_Var.Message("ER_FILE_UG", "Unable to open the user guide."));
        return;
    }
    if (r != 3 || TimerInstAcrobat->isActive())
        return;
    const auto answer = QMessageBox::question(
        m_owner, g_Var.MsgTitle,
        g_Var.Message("MSG_InstAcrobat", "Acrobat Reader is not installed. Would you like to install it now?"),
        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    if (StartSetup()) {
        TimerInstAcrobat->setInterval(FirstCheckMs);
        TimerInstAcrobat->start();
    } else {
        QMessageBox::information(m_owner, g_Var.MsgTitle,
                                 g_Var.Message("ER_FILE_Acrobat", "Unable to find Acrobat Reader setup file."));
    }
}

bool TUserGuideFlow::StartSetup()
{
    const QString path = g_Var.AcrobatReader;
    const QFileInfo file(path);
    if (path.isEmpty() || !file.exists())
        return false;
    if (!file.isFile() || !file.isExecutable()) // a package: the desktop knows its installer
        return CShell::Instance().Open(path);
    // Detached: the setup goes on when the program ends before it.
    qint64 pid = 0;
    if (!QProcess::startDetached(path, {}, file.absolutePath(), &pid)) {
        DebugPrintf("TUserGuideFlow::StartSetup() cannot start %s", qPrintable(path));
        return false;
    }
    m_setupPid = pid;
    return true;
}

bool TUserGuideFlow::SetupProcessRunning() const
{
    if (m_setupPid <= 0)
        return false;
    if (::kill(static_cast<pid_t>(m_setupPid), 0) != 0 && errno != EPERM)
        return false;
    // An ended process that nobody has reaped yet (a container whose first
    // process does not reap) still answers kill(); it is a zombie ("Z").
    QFile stat(QStringLiteral("/proc/%1/stat").arg(m_setupPid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) != "Z";
}

void TUserGuideFlow::TimerInstAcrobatTimer()
{
    if (SetupWindowShown()) {
        TimerInstAcrobat->setInterval(SetupSeenCheckMs);
        return;
    }
    const int old = setupWaitTicks++;
    if (old >= 3) {
        TimerInstAcrobat->stop();
        setupWaitTicks = 0;
        g_Var.OpenUserGuide();
    }
}
