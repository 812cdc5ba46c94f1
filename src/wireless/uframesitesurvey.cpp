#include "uframesitesurvey.h"

#include "app/uglobalvar.h"
#include "controls/utrifacebtn.h"
#include "pages/upageskin.h"
#include "pages/upagewidgets.h"
#include "protocol/uformudp.h"
#include "protocol/uformudpinstance.h"
#include "usurveylist.h"
#include "uwirelesscommon.h"

#include <QGroupBox>
#include <QLabel>

TFrameSiteSurvey::TFrameSiteSurvey(QWidget *parent)
    : TFrameBase(parent),
      ImgBG(NewPageBackground(this)),
      GroupBox1(NewWhiteGroup(this, "GroupBox1", QStringLiteral(" Site Survey "), QRect(12, 16, 575, 257))),
      SurveyList(new TSurveyListView(GroupBox1, false)),
      PlSearch(NewSearchPanel(GroupBox1, QRect(187, 100, 200, 40))),
      BtnRefresh(NewPageButton(GroupBox1, "BtnRefresh", "Refresh", 470)),
      BtnExit(NewPageButton(this, "BtnExit", "Exit", 24)),
      BtnBack(NewPageButton(this, "BtnBack", "Back", 200)),
      BtnManual(NewPageButton(this, "BtnManual", "Manual", 296)),
      BtnWPS(NewPageButton(this, "BtnWPS", "WPS", 392)),
      BtnNext(NewPageButton(this, "BtnNext", "Connect", 492))
{
    SurveyList->setGeometry(16, 24, 543, 190);
    BtnRefresh->setGeometry(474, 224, 85, 21);
    SetDefaultButton(BtnNext);
    connect(BtnRefresh, &QPushButton::clicked, this, &TFrameSiteSurvey::BtnRefreshClick);
    connect(SurveyList, &QTreeWidget::itemSelectionChanged, this, &TFrameSiteSurvey::SurveyListSelectItem);
    connect(BtnNext, &QPushButton::clicked, this, &TFrameSiteSurvey::BtnNextClick);
    connect(BtnWPS, &QPushButton::clicked, this, &TFrameSiteSurvey::BtnWPSClick);
    connect(BtnManual, &QPushButton::clicked, this, &TFrameSiteSurvey::BtnManualClick);
    connect(BtnBack, &QPushButton::clicked, this, &TFrameSiteSurvey::BtnBackClick);
    connect(BtnExit, &QPushButton::clicked, this, &TFrameSiteSurvey::BtnExitClick);
}

void TFrameSiteSurvey::Init()
{
    SkinPage(ImgBG, {BtnRefresh, BtnExit, BtnBack, BtnManual, BtnWPS, BtnNext});
    TFrameBase::Init();
}

void TFrameSiteSurvey::Done()
{
    SurveyList->clear();
    TFrameBase::Done();
}

bool TFrameSiteSurvey::CanEnter(TFrameBase *fromPage, int direction, LPARAM param)
{
    g_Var.SelectedAP = SurveyEntry();
    SurveyList->clear();
    // Not a click: Refresh is still disabled when the page was left while
    // it searched, and entering always starts a new survey.
    BtnRefreshClick();
    return TFrameBase::CanEnter(fromPage, direction, param);
}

SurveyEntry TFrameSiteSurvey::TestRecord()
{
    SurveyEntry e;
    e.Flag0 = false;
    e.Ssid = "NonWorkingTestMode";
    std::memcpy(e.Bssid, "123456", 6);
    e.Signal = 80;
    e.Channel = 1;
    e.Encryption = 0;
    e.Authentication = 0;
    e.Flag47 = 1;
    e.Wps = true;
    return e;
}

void TFrameSiteSurvey::BtnRefreshClick()
{
    SurveyList->clearSelection();
    BtnNext->setEnabled(false);
    BtnWPS->setEnabled(false);
    Survey().Start();
}

TSurveyRun TFrameSiteSurvey::Survey() const
{
    return {SurveyList, PlSearch, BtnRefresh, false};
}

void TFrameSiteSurvey::SurveyListSelectItem()
{
    BtnNext->setEnabled(true);
}

void TFrameSiteSurvey::BtnNextClick()
{
    g_Var.WlSetupMethod = 1;
    if (g_Var.NonWorking) {
        g_Var.SelectedAP = TestRecord();
    } else if (TSurveyItem *row = SurveyList->Selected()) {
        g_Var.SelectedAP = row->Entry;
    } else {
        return;
    }
    Navigate(NAV_NEXT);
}

void TFrameSiteSurvey::BtnWPSClick()
{
    g_Var.WlSetupMethod = 0;
    if (g_Var.NonWorking)
        g_Var.SelectedAP = TestRecord();
    else if (TSurveyItem *row = SurveyList->Selected())
        g_Var.SelectedAP = row->Entry;
    Navigate(NAV_NEXT);
}

void TFrameSiteSurvey::BtnManualClick()
{
    g_Var.WlSetupMethod = 2;
    Navigate(NAV_NEXT);
}

void TFrameSiteSurvey::BtnBackClick()
{
    Navigate(NAV_BACK);
}

void TFrameSiteSurvey::BtnExitClick()
{
    Navigate(NAV_EXIT);
}

bool TFrameSiteSurvey::event(QEvent *e)
{
    if (e->type() != TMessageEvent::EventType())
        return TFrameBase::event(e);
    auto *m = static_cast<TMessageEvent *>(e);
    if (Survey().Message(m->Msg, m->WParam, m->LParam)) {
        BtnWPS->setEnabled(true);
        if (g_Var.NonWorking) {
            BtnNext->setEnabled(true);
            BtnWPS->setEnabled(true);
        }
    }
    return true;
}
