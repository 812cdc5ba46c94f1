#include "uformdiagnosis.h"

#include "app/uglobalvar.h"
#include "app/uguiutility.h"
#include "controls/utrifacebtn.h"
#include "pages/upageskin.h"
#include "pages/upagewidgets.h"
#include "protocol/udiagnosisprobe.h"
#include "protocol/uformudp.h"
#include "protocol/uformudpinstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QTextBrowser>
#include <QThread>
#include <memory>

namespace {

// The longest a quitting program waits for a check that is still running.
constexpr int QuitWaitMs = 20000;

QString Html(const TDiagReport &report)
{
    QString html;
    html += QStringLiteral("<h3>") + DiagIniText("DiagHeadFound", "Found").toHtmlEscaped()
            + QStringLiteral("</h3>");
    if (report.Findings.isEmpty())
        html += QStringLiteral("<p>")
                + DiagIniText("DiagNothing", "Nothing wrong was found on this PC: check that the unit is powered "
                                             "and cabled to the same network, then search again.")
                      .toHtmlEscaped()
                + QStringLiteral("</p>");
    for (const TDiagFinding &f : report.Findings) {
        html += QStringLiteral("<p><b>%1</b><br>%2").arg(f.Text.toHtmlEscaped(), f.Advice.toHtmlEscaped());
        if (!f.Command.isEmpty())
            html += QStringLiteral("<br><code>%1</code>").arg(f.Command.toHtmlEscaped());
        html += QStringLiteral("</p>");
    }
    html += QStringLiteral("<h3>") + DiagIniText("DiagHeadChecked", "Checked").toHtmlEscaped()
            + QStringLiteral("</h3><ul>");
    for (const QString &c : report.Checked)
        html += QStringLiteral("<li>%1</li>").arg(c.toHtmlEscaped());
    html += QStringLiteral("</ul>");
    return html;
}

TFormDiagnosis::TDiagnoseHook &DiagnoseHook()
{
    static TFormDiagnosis::TDiagnoseHook hook;
    return hook;
}

} // namespace

TFormDiagnosis::TFormDiagnosis(const TDiagReport &report, QWidget *parent)
    : TFormDiagnosis(std::function<TDiagReport()>(), parent)
{
    Show(report);
}

TFormDiagnosis::TFormDiagnosis(std::function<TDiagReport()> diagnose, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      LbDiagInfo(NewLabel(this, "LbDiagInfo",
                          QStringLiteral("No unit answered the search. This is what was checked on this PC:"),
                          QRect(12, 10, 536, 16))),
      MemoReport(new QTextBrowser(this)),
      BtnClose(NewPageButton(this, "BtnClose", "Close", 463))
{
    setObjectName(QStringLiteral("FormDiagnosis"));
    setWindowTitle(QStringLiteral("Why is no unit listed?"));
    setFixedSize(560, 340);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    setFont(tahoma);
    MemoReport->setObjectName(QStringLiteral("MemoReport"));
    MemoReport->setGeometry(12, 32, 536, 270);
    MemoReport->setOpenLinks(false);
    MemoReport->setHtml(QStringLiteral("<p>%1</p>").arg(
        DiagIniText("DiagChecking", "Checking this PC (interfaces, routes, the port, the firewall)...").toHtmlEscaped()));
    BtnClose->move(463, 310);
    SkinButtons({BtnClose});
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::accept);
    if (g_Var.Ini) {
        TIniLock ini(*g_Var.Ini);
        ApplyTexts(this, objectName(), *ini);
        ApplyLayout(this, objectName(), *ini);
    }
    if (!diagnose)
        return;
    // The thread outlives a window closed before it ends; the report then
    // goes nowhere.
    auto result = std::make_shared<TDiagReport>();
    QThread *worker = QThread::create([result, diagnose = std::move(diagnose)] { *result = diagnose(); });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    connect(worker, &QThread::finished, this, [this, result] { Show(*result); });
    // A check still running when the program quits would go on reading
    // while the program's objects are torn down: quitting waits for it (its
    // commands have time-outs of their own, a few seconds each).
    connect(qApp, &QCoreApplication::aboutToQuit, worker, [worker] { worker->wait(QDeadlineTimer(QuitWaitMs)); });
    worker->start();
}

void TFormDiagnosis::Show(const TDiagReport &report)
{
    m_report = report;
    m_ready = true;
    MemoReport->setHtml(Html(report));
}

void TFormDiagnosis::SetDiagnoseHook(TDiagnoseHook hook)
{
    DiagnoseHook() = std::move(hook);
}

void TFormDiagnosis::Run(QWidget *page)
{
    TFormUDP *udp = FormUDP();
    const TRejectCounts rejected = udp ? udp->Rejected() : TRejectCounts{};
    const bool opened = udp && !udp->Interfaces().empty();
    const TDiagnoseHook hook = DiagnoseHook() ? DiagnoseHook() : TDiagnoseHook(DiagnoseThisPc);
    TFormDiagnosis window([hook, rejected, opened] { return hook(rejected, opened); }, page);
    CenterOverPage(&window, page);
    window.exec();
}
