#include "uformprogress.h"

#include "app/udebug.h"
#include "app/uformres.h"
#include "app/uformresinstance.h"
#include "app/uglobalvar.h"
#include "app/uguiutility.h"
#include "controls/usharppicture.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <exception>

TFormProgress::TFormProgress(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      ProgressBar1(new QProgressBar(this)),
      TimerProc(new QTimer(this)),
      ImgBG(new QLabel(this)),
      LbWait(new QLabel(QStringLiteral("Please wait..."), this))
{
    setObjectName(QStringLiteral("FormProgress"));
    setModal(true);
    setFixedSize(190, 50);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    ImgBG->setObjectName(QStringLiteral("ImgBG"));
    ImgBG->setGeometry(0, 0, 190, 50);
    ImgBG->lower();

    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(20, 25, 150, 17);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    LbWait->setBuddy(ProgressBar1);
    LbWait->setObjectName(QStringLiteral("LbWait"));
    LbWait->setGeometry(20, 8, 150, 13);
    QFont bold = LbWait->font();
    bold.setBold(true);
    LbWait->setFont(bold);

    TimerProc->setObjectName(QStringLiteral("TimerProc"));
    TimerProc->setInterval(TickMs);
    connect(TimerProc, &QTimer::timeout, this, &TFormProgress::TimerProcTimer);

    setWindowTitle(g_Var.AppTitle);
    if (g_Var.Ini) {
        TIniLock ini(*g_Var.Ini);
        ApplyTexts(this, objectName(), *ini);
    }
    // The window's caption is the program's title, for the task bar; a
    // screen reader meeting the window reads what it waits for.
    setAccessibleName(LbWait->text());
    ImgBG->setPixmap(SharpPixmap(FormRes()->ImgBGProgress, ImgBG->devicePixelRatio()));
    if (g_Var.Ini) {
        TIniLock ini(*g_Var.Ini);
        ApplyLayout(this, objectName(), *ini);
    }
}

int TFormProgress::ShowCentered(QWidget *page)
{
    CenterOverPage(this, page);
    try {
        return exec();
    } catch (const std::exception &e) {
        DebugPrintf("TFormProgress::ShowCentered() %s", e.what());
        return 0;
    }
}

void TFormProgress::showEvent(QShowEvent *event)
{
    TimerTag = 0;
    TimerProc->start();
    QDialog::showEvent(event);
}

void TFormProgress::TimerProcTimer()
{
    ProgressBar1->setValue(ProgressBar1->value() >= ProgressBar1->maximum() ? 0 : ProgressBar1->value() + 1);
    if (TimerTag == 0) {
        TimerProc->stop();
        TimerTag = 1;
        if (OnProcess) {
            // Qt cannot carry an exception through its event loop: one that
            // the operation lets out ends the window with 0 here.
            try {
                OnProcess();
            } catch (const std::exception &e) {
                DebugPrintf("TFormProgress::TimerProcTimer() %s", e.what());
                done(0);
                return;
            } catch (...) {
                done(0);
                return;
            }
        }
        if (isVisible())
            TimerProc->start();
        return;
    }
    if (++TimerTag > GiveUpTicks)
        done(2);
}

void TFormProgress::keyPressEvent(QKeyEvent *event)
{
    // Neither Alt+F4 nor Escape (which a Qt dialog would take as "cancel")
    // may end the wait: only the page or the give-up count does.
    if ((event->key() == Qt::Key_F4 && (event->modifiers() & Qt::AltModifier)) || event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFormProgress::closeEvent(QCloseEvent *event)
{
    // The window manager's close (its Alt+F4) is refused as well.
    event->ignore();
}
