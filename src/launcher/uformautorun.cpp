#include "uformautorun.h"

#include "app/udebug.h"
#include "app/uformmain.h"
#include "app/uformres.h"
#include "app/uformresinstance.h"
#include "app/uglobalvar.h"
#include "app/uguiutility.h"
#include "app/ukeyboard.h"
#include "app/uwindowdrag.h"
#include "controls/gwimage.h"
#include "controls/uaccessiblefactory.h"
#include "controls/usharppicture.h"
#include "controls/utrifacebtn.h"
#include "platform/umessages.h"
#include "platform/ushell.h"
#include "uuserguideflow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <utility>

namespace {

// The buttons' words are painted into their faces; the name given here is
// what a screen reader reads unless the INI gives a caption.
TTrifaceBtn *NewButton(QWidget *parent, const char *name, const char *words, const QRect &r, const QImage &face,
                       const QImage &down)
{
    auto *b = new TTrifaceBtn(parent);
    b->setObjectName(QString::fromLatin1(name));
    SetSpokenName(b, QString::fromLatin1(words));
    b->setGeometry(r);
    // The faces' fuchsia corners are cut away, as on every skinned button.
    b->SetTransColor(QColor(0xFF, 0x00, 0xFF));
    b->SetFace(face);
    b->SetAutoShape(true);
    b->SetFaceOver(down);
    b->SetFaceDown(down);
    // Reached by Tab and the arrow keys; a click leaves no focus mark.
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

TGWImage *NewLink(QWidget *parent, const char *name, const char *words, const QRect &r, const QImage *normal,
                  const QImage *over)
{
    auto *link = new TGWImage(parent);
    link->setObjectName(QString::fromLatin1(name));
    SetSpokenName(link, QString::fromLatin1(words));
    link->setGeometry(r);
    link->SetImageSource(gsrcImage);
    link->SetMouseOverEffect(true);
    link->SetImage(1, over);
    link->SetImage0(normal);
    link->setCursor(Qt::PointingHandCursor);
    link->setFocusPolicy(Qt::TabFocus);
    link->hide();
    return link;
}

} // namespace

TFormAutorun::TFormAutorun(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), ImgBG(new QLabel(this))
{
    DebugPrintf("TFormAutorun::FormCreate()");
    InstallAccessibleFactory();
    const TFormRes &res = *FormRes();
    setObjectName(QStringLiteral("FormAutorun"));
    setFixedSize(600, 450);
    ImgBG->setObjectName(QStringLiteral("ImgBG"));
    ImgBG->setGeometry(0, 0, 600, 450);
    new TWindowDrag(ImgBG);

    BtnSetupWizard = NewButton(this, "BtnSetupWizard", "Setup Wizard", {356, 94, 197, 32}, res.ImgBtnSetupWizardN,
                               res.ImgBtnSetupWizardD);
    BtnUG = NewButton(this, "BtnUG", "User Guide", {356, 143, 197, 31}, res.ImgBtnUGN, res.ImgBtnUGD);
    BtnProductReg = NewButton(this, "BtnProductReg", "Product Registration", {356, 237, 197, 30},
                              res.ImgBtnProductRegN, res.ImgBtnProductRegD);
    BtnExit = NewButton(this, "BtnExit", "Exit", {356, 284, 197, 31}, res.ImgBtnExitN, res.ImgBtnExitD);
    BtnUG_UG = NewLink(this, "BtnUG_UG", "User Guide (PDF)", {356, 176, 197, 21}, &res.ImgBtnUG_UGN.Get(),
                       &res.ImgBtnUG_UGD.Get());
    BtnUG_QIG = NewLink(this, "BtnUG_QIG", "Quick Installation Guide", {356, 195, 197, 21}, &res.ImgBtnUG_QIGN.Get(),
                        &res.ImgBtnUG_QIGD.Get());

    UserGuide = new TUserGuideFlow(this);
    TimerInstAcrobat = UserGuide->TimerInstAcrobat;

    setWindowTitle(g_Var.AppTitle);
    if (g_Var.Ini) {
        TIniLock ini(*g_Var.Ini);
        ApplyTexts(this, objectName(), *ini);
    }
    ImgBG->setPixmap(SharpPixmap(res.ImgBGAutorun, ImgBG->devicePixelRatio()));
    if (g_Var.Ini) {
        TIniLock ini(*g_Var.Ini);
        ApplyLayout(this, objectName(), *ini);
    }
    // The guide's two links come between its button and the next one, where
    // they show when unfolded.
    SortTabOrder(this);

    connect(BtnSetupWizard, &QPushButton::clicked, this, &TFormAutorun::BtnSetupWizardClick);
    connect(BtnUG, &QPushButton::clicked, this, &TFormAutorun::BtnUGClick);
    connect(BtnProductReg, &QPushButton::clicked, this, &TFormAutorun::BtnProductRegClick);
    connect(BtnExit, &QPushButton::clicked, this, &TFormAutorun::BtnExitClick);
    connect(BtnUG_UG, &TGWImage::Click, this, &TFormAutorun::BtnUG_UGClick);
    connect(BtnUG_QIG, &TGWImage::Click, this, &TFormAutorun::BtnUG_QIGClick);

    PlaceOnMouseScreen(this);
}

void TFormAutorun::SetWizardBuilder(std::function<void()> builder)
{
    m_wizardBuilder = std::move(builder);
}

void TFormAutorun::BuildWizard()
{
    if (auto builder = std::exchange(m_wizardBuilder, nullptr))
        builder();
}

bool TFormAutorun::event(QEvent *event)
{
    if (event->type() == QEvent::Paint && !m_painted) {
        m_painted = true;
        // Queued: this paint and the flush to the screen come first.
        QTimer::singleShot(0, this, &TFormAutorun::BuildWizard);
    }
    if (event->type() == TMessageEvent::EventType()) {
        auto *m = static_cast<TMessageEvent *>(event);
        const bool relayed = m->Msg == UM_NAVIGATE || (m->Msg >= UM_UDP_REPLY && m->Msg <= UM_UDP_EVENT);
        if (relayed && FormMain())
            m->Result = SendMessage(FormMain(), m->Msg, m->WParam, m->LParam);
        return true;
    }
    return QWidget::event(event);
}

void TFormAutorun::keyPressEvent(QKeyEvent *event)
{
    if (IsEnterKey(event)) {
        // Push buttons outside a dialog leave Enter to their window.
        if (auto *button = qobject_cast<QAbstractButton *>(focusWidget()); button && !event->isAutoRepeat())
            button->click();
        event->accept();
        return;
    }
    if (IsEscapeKey(event)) {
        event->accept();
        if (!event->isAutoRepeat() && ConfirmExit(this))
            close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFormAutorun::closeEvent(QCloseEvent *event)
{
    // The run lasts as long as the main window.
    event->accept();
    QCoreApplication::quit();
}

void TFormAutorun::BtnSetupWizardClick()
{
    BuildWizard();
    TFormMain *wizard = FormMain();
    if (!wizard)
        return;
    hide();
    const int result = wizard->exec();
    if (result == 1)
        close();
    else
        show();
}

void TFormAutorun::BtnUGClick()
{
    const bool open = guideMenuOpen;
    guideMenuOpen = !open;
    const int d = open ? -GuideMenuShift : GuideMenuShift;
    BtnProductReg->move(BtnProductReg->x(), BtnProductReg->y() + d);
    BtnExit->move(BtnExit->x(), BtnExit->y() + d);
    BtnUG_UG->setVisible(!open);
    BtnUG_QIG->setVisible(!open);
}

void TFormAutorun::BtnUG_UGClick()
{
    UserGuide->Open();
}

void TFormAutorun::BtnUG_QIGClick()
{
    OpenBesideProgram(g_Var.Ini ? g_Var.Ini->ReadString("Product", "QIG", "QIG") : QStringLiteral("QIG"), "ER_FILE_QIG",
                      "Unable to open the quick installation guide.");
}

void TFormAutorun::BtnProductRegClick()
{
    const QString target = g_Var.Ini ? g_Var.Ini->ReadString("Product", "ProductReg", "") : QString();
    if (!target.isEmpty())
        OpenBesideProgram(target, "ER_FILE_Reg", "Unable to open the product registration page.");
}

void TFormAutorun::OpenBesideProgram(const QString &target, const char *key, const char *englishDefault)
{
    // A file or folder named by the INI file lies beside the program, wherever
    // the program was started from (the desktop menu, a terminal elsewhere);
    // an address (scheme://...) goes to the desktop as it is.
    const bool address = target.contains(QLatin1String("://")) || target.startsWith(QLatin1String("mailto:"));
    const QString path = address || QDir::isAbsolutePath(target) ? target : g_Var.AppPath + target;
    if ((address || QFileInfo::exists(path)) && CShell::Instance().Open(path))
        return;
    DebugPrintf("TFormAutorun cannot open %s", qPrintable(path));
    QMessageBox::information(this, g_Var.MsgTitle, g_Var.Message(key, englishDefault));
}

void TFormAutorun::BtnExitClick()
{
    close();
}
