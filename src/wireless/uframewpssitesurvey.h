#pragma once

#include "pages/uframebase.h"

class QGroupBox;
class QLabel;
class TSurveyListView;
class TTrifaceBtn;

// The list of the WPS survey window: the access points that offer WPS.
class TFrameWPSSiteSurvey : public TFrameBase
{
    Q_OBJECT
public:
    explicit TFrameWPSSiteSurvey(QWidget *parent = nullptr);
    ~TFrameWPSSiteSurvey() override;

    void Init() override;

    QGroupBox *GroupBox1;
    TSurveyListView *SurveyList;
    QLabel *PlSearch;
    TTrifaceBtn *BtnRefresh;

    void BtnRefreshClick();

protected:
    bool event(QEvent *e) override;

private:
    struct TSurveyRun Survey() const;
};
