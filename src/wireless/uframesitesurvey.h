#pragma once

#include "pages/uframebase.h"
#include "protocol/udevicerecords.h"

class QGroupBox;
class QLabel;
class TSurveyListView;
class TTrifaceBtn;

// The access points the unit hears (bridge mode): pick one and connect to it
// by hand or by WPS, or enter the settings by hand.
class TFrameSiteSurvey : public TFrameBase
{
    Q_OBJECT
public:
    explicit TFrameSiteSurvey(QWidget *parent = nullptr);

    void Init() override;
    void Done() override;
    bool CanEnter(TFrameBase *fromPage, int direction, LPARAM param) override;

    // The access point that stands in for a picked one in test mode.
    static SurveyEntry TestRecord();

    QLabel *ImgBG;
    QGroupBox *GroupBox1;
    TSurveyListView *SurveyList;
    QLabel *PlSearch;
    TTrifaceBtn *BtnRefresh;
    TTrifaceBtn *BtnExit;
    TTrifaceBtn *BtnBack;
    TTrifaceBtn *BtnManual;
    TTrifaceBtn *BtnWPS;
    TTrifaceBtn *BtnNext;

    void BtnRefreshClick();
    void SurveyListSelectItem();
    void BtnNextClick();
    void BtnWPSClick();
    void BtnManualClick();
    void BtnBackClick();
    void BtnExitClick();

protected:
    bool event(QEvent *e) override;

private:
    struct TSurveyRun Survey() const;
};
