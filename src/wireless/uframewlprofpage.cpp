#include "uframewlprofpage.h"

#include "controls/utrifacebtn.h"
#include "pages/upageskin.h"
#include "pages/upagewidgets.h"
#include "uwirelesscommon.h"

#include <QGroupBox>
#include <QLabel>

TFrameWlProfPage::TFrameWlProfPage(QWidget *parent, const char *groupCaption)
    : TFrameBase(parent),
      ImgBG(NewPageBackground(this)),
      GBox(NewWhiteGroup(this, "GroupBox1", QStringLiteral(" %1 ").arg(QString::fromLatin1(groupCaption)),
                         QRect(12, 16, 575, 257))),
      BtnExit(NewPageButton(this, "BtnExit", "Exit", 24)),
      BtnBack(NewPageButton(this, "BtnBack", "Back", 389)),
      BtnNext(NewPageButton(this, "BtnNext", "Next", 492))
{
    SetDefaultButton(BtnNext);
    connect(BtnExit, &QPushButton::clicked, this, &TFrameWlProfPage::BtnExitClick);
    connect(BtnBack, &QPushButton::clicked, this, &TFrameWlProfPage::BtnBackClick);
    connect(BtnNext, &QPushButton::clicked, this, &TFrameWlProfPage::BtnNextClick);
}

void TFrameWlProfPage::Init()
{
    SkinPage(ImgBG, {BtnExit, BtnBack, BtnNext});
    TFrameBase::Init();
}

QLabel *TFrameWlProfPage::AddRow(const char *labelName, const char *caption, QWidget *control,
                                 const char *controlName, int row)
{
    const int top = 48 + row * 36;
    auto *label = new QLabel(QString::fromLatin1(caption), GBox);
    label->setObjectName(QString::fromLatin1(labelName));
    label->setGeometry(60, top + 2, 150, 18);
    control->setParent(GBox);
    control->setObjectName(QString::fromLatin1(controlName));
    control->setGeometry(220, top, 280, 22);
    // The label's words (the INI's, when it gives them) name the control.
    label->setBuddy(control);
    return label;
}

void TFrameWlProfPage::BtnExitClick()
{
    Navigate(NAV_EXIT);
}

void TFrameWlProfPage::BtnBackClick()
{
    Navigate(NAV_BACK);
}

void TFrameWlProfPage::BtnNextClick()
{
    if (StoreValues())
        Navigate(NAV_NEXT);
}
