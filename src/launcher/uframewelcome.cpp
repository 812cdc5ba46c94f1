#include "uframewelcome.h"

#include "app/uglobalvar.h"
#include "controls/utrifacebtn.h"
#include "pages/upageskin.h"
#include "uuserguideflow.h"

#include <QGroupBox>
#include <QLabel>
#include <QTimer>

TFrameWelcome::TFrameWelcome(QWidget *parent)
    : TFrameBase(parent),
      ImgBG(NewPageBackground(this)),
      BtnExit(NewPageButton(this, "BtnExit", "Exit", 24)),
      BtnUG(NewPageButton(this, "BtnUG", "User Guide", 389)),
      BtnStart(NewPageButton(this, "BtnStart", "Start", 492)),
      GBoxWelcome(new QGroupBox(QStringLiteral(" Welcome "), this)),
      LbInfo1(new QLabel(GBoxWelcome)),
      UserGuide(new TUserGuideFlow(this)),
      TimerInstAcrobat(UserGuide->TimerInstAcrobat)
{
    BtnUG->hide();
    GBoxWelcome->setObjectName(QStringLiteral("GBoxWelcome"));
    GBoxWelcome->setGeometry(12, 16, 575, 257);
    GBoxWelcome->setAutoFillBackground(true);
    QPalette white = GBoxWelcome->palette();
    white.setColor(QPalette::Window, Qt::white);
    GBoxWelcome->setPalette(white);

    LbInfo1->setObjectName(QStringLiteral("LbInfo1"));
    LbInfo1->setGeometry(40, 48, 481, 81);
    LbInfo1->setWordWrap(true);
    LbInfo1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont big = LbInfo1->font();
    big.setPixelSize(18);
    big.setBold(true);
    LbInfo1->setFont(big);

    SetDefaultButton(BtnStart);
    connect(BtnExit, &QPushButton::clicked, this, &TFrameWelcome::BtnExitClick);
    connect(BtnStart, &QPushButton::clicked, this, &TFrameWelcome::BtnStartClick);
    connect(BtnUG, &QPushButton::clicked, this, &TFrameWelcome::BtnUGClick);
}

void TFrameWelcome::Init()
{
    SkinPage(ImgBG, {BtnExit, BtnUG, BtnStart});
    // Named as the configuration names the product; an INI caption still
    // replaces the whole text.
    LbInfo1->setText(QStringLiteral("Welcome to the Setup Wizard for your %1.").arg(g_Var.ShortName));
    TFrameBase::Init();
}

void TFrameWelcome::BtnExitClick()
{
    Navigate(NAV_EXIT);
}

void TFrameWelcome::BtnStartClick()
{
    Navigate(NAV_NEXT);
}

void TFrameWelcome::BtnUGClick()
{
    UserGuide->Open();
}
