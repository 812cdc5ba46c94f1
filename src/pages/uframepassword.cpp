#include "uframepassword.h"

#include "app/uglobalvar.h"
#include "app/uguiutility.h"
#include "controls/utrifacebtn.h"
#include "pages/upageskin.h"
#include "pages/upagewidgets.h"
#include "protocol/uformudp.h"
#include "protocol/uformudpinstance.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

namespace {
// The unit's factory password, named by the hint whatever the INI says.
const QString DefaultPassword = QStringLiteral("kolma");
} // namespace

TFramePassword::TFramePassword(QWidget *parent)
    : TFrameBase(parent),
      ImgBG(NewPageBackground(this)),
      GBoxPassword(NewWhiteGroup(this, "GBoxPassword", QString(), QRect(12, 16, 575, 257))),
      LbPassword(NewLabel(GBoxPassword, "LbPassword", QStringLiteral("Password:"), QRect(60, 80, 120, 16))),
      EdtPassword(new QLineEdit(GBoxPassword)),
      LbDefPswd(NewLabel(GBoxPassword, "LbDefPswd", QString(), QRect(190, 104, 300, 16))),
      LbInfo1(NewLabel(GBoxPassword, "LbInfo1",
                       QStringLiteral("NOTE: For security purposes we recommend changing the default password "
                                      "after setup is complete."),
                       QRect(60, 160, 450, 40))),
      BtnExit(NewPageButton(this, "BtnExit", "Exit", 24)),
      BtnBack(NewPageButton(this, "BtnBack", "Back", 389)),
      BtnLogin(NewPageButton(this, "BtnLogin", "Login", 492))
{
    LbPassword->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LbPassword->setBuddy(EdtPassword);
    EdtPassword->setObjectName(QStringLiteral("EdtPassword"));
    EdtPassword->setGeometry(190, 78, 160, 21);
    EdtPassword->setMaxLength(MaxPasswordLength);
    EdtPassword->setEchoMode(QLineEdit::Password);
    EdtPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    EdtPassword->setText(DefaultPassword);
    LbInfo1->setWordWrap(true);
    QFont info = LbInfo1->font();
    info.setFamily(QStringLiteral("Tahoma"));
    info.setPixelSize(11);
    LbInfo1->setFont(info);
    MakeBold(LbInfo1, 5197647);

    SetDefaultButton(BtnLogin);
    connect(BtnLogin, &QPushButton::clicked, this, &TFramePassword::BtnLoginClick);
    connect(BtnBack, &QPushButton::clicked, this, &TFramePassword::BtnBackClick);
    connect(BtnExit, &QPushButton::clicked, this, &TFramePassword::BtnExitClick);
}

void TFramePassword::Init()
{
    SkinPage(ImgBG, {BtnExit, BtnBack, BtnLogin});
    TFrameBase::Init();
}

bool TFramePassword::CanEnter(TFrameBase *fromPage, int direction, LPARAM param)
{
    if (direction == DIR_FORWARD)
        EdtPassword->setText(g_Var.Password);
    LbDefPswd->setText(QStringLiteral("( default password : ") + DefaultPassword + QStringLiteral(" )"));
    return TFrameBase::CanEnter(fromPage, direction, param);
}

void TFramePassword::AfterEnter(TFrameBase *fromPage, int direction, LPARAM param)
{
    FocusIfPossible(EdtPassword);
    TFrameBase::AfterEnter(fromPage, direction, param);
}

void TFramePassword::BtnLoginClick()
{
    if (m_login.IsOpen())
        return;
    g_Var.Password = EdtPassword->text();
    const int result = m_login.Run(this, [this] {
        TFormUDP *udp = FormUDP();
        if (!udp || !udp->SendLogin(LoginWaitMs))
            m_login.End(2);
    });
    if (result == 1) {
        Navigate(NAV_NEXT);
        return;
    }
    QMessageBox::information(this, g_Var.MsgTitle, g_Var.Message("ER_LOGIN", "Unable to log in to the device."));
    FocusIfPossible(EdtPassword);
    if (g_Var.NonWorking)
        Navigate(NAV_NEXT);
}

void TFramePassword::BtnBackClick()
{
    Navigate(NAV_BACK);
}

void TFramePassword::BtnExitClick()
{
    Navigate(NAV_EXIT);
}

bool TFramePassword::event(QEvent *event)
{
    if (event->type() != TMessageEvent::EventType())
        return TFrameBase::event(event);
    const auto *m = static_cast<TMessageEvent *>(event);
    if (!m_login.Accepts())
        return true;
    if (m->Msg == UM_UDP_REPLY) {
        if (m->WParam == REQ_LOGIN) {
            TFormUDP *udp = FormUDP();
            if (m->LParam == 0 || !udp || !udp->SendGetConfig(GetConfigWaitMs))
                m_login.End(2);
        } else if (m->WParam == REQ_GET_CONFIG) {
            m_login.End(1);
        }
    } else if (m->Msg == UM_UDP_TIMEOUT && (m->WParam == REQ_LOGIN || m->WParam == REQ_GET_CONFIG)) {
        m_login.End(2);
    }
    return true;
}
