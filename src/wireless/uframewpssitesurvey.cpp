#include "uframewpssitesurvey.h"

#include "app/udebug.h"
#include "app/uformres.h"
#include "app/uformresinstance.h"
#include "controls/utrifacebtn.h"
#include "pages/upageskin.h"
#include "pages/upagewidgets.h"
#include "protocol/uformudp.h"
#include "protocol/uformudpinstance.h"
#include "usurveylist.h"
#include "uwirelesscommon.h"

#include <QGroupBox>

TFrameWPSSiteSurvey::TFrameWPSSiteSurvey(QWidget *parent)
    : TFrameBase(parent),
      GroupBox1(NewWhiteGroup(this, "GroupBox1", QStringLiteral(" WPS AP List "), QRect(0, 0, 553, 250))),
      SurveyList(new TSurveyListView(GroupBox1, true)),
      PlSearch(NewSearchPanel(GroupBox1, QRect(176, 95, 200, 40))),
      BtnRefresh(NewPageButton(GroupBox1, "BtnRefresh", "Refresh", 16))
{
    setGeometry(0, 0, 553, 250);
    SurveyList->setGeometry(16, 24, 521, 190);
    BtnRefresh->setGeometry(16, 220, 85, 21);
    connect(BtnRefresh, &QPushButton::clicked, this, &TFrameWPSSiteSurvey::BtnRefreshClick);
}

TFrameWPSSiteSurvey::~TFrameWPSSiteSurvey()
{
    SurveyList->clear();
}

void TFrameWPSSiteSurvey::Init()
{
    TFormRes &res = *FormRes();
    BtnRefresh->SetTransColor(QColor(0xFF, 0x00, 0xFF));
    BtnRefresh->SetFace(res.ImgBtnN);
    BtnRefresh->SetAutoShape(true);
    BtnRefresh->SetFaceOver(res.ImgBtnH);
    BtnRefresh->SetFaceDown(res.ImgBtnD);
    TFrameBase::Init();
}

void TFrameWPSSiteSurvey::BtnRefreshClick()
{
    DebugPrintf("TFrameWPSSiteSurvey::BtnRefreshClick(TObject *Sender)");
    Survey().Start();
}

TSurveyRun TFrameWPSSiteSurvey::Survey() const
{
    return {SurveyList, PlSearch, BtnRefresh, true};
}

bool TFrameWPSSiteSurvey::event(QEvent *e)
{
    if (e->type() != TMessageEvent::EventType())
        return TFrameBase::event(e);
    auto *m = static_cast<TMessageEvent *>(e);
    Survey().Message(m->Msg, m->WParam, m->LParam);
    return true;
}
