#pragma once

#include "pages/uframebase.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class TTrifaceBtn;

// What every sub-page of the wireless profile shares: background, a white
// group box and the three buttons. Next validates and stores the sub-page's
// values (StoreValues) and only then posts NAV_NEXT.
class TFrameWlProfPage : public TFrameBase
{
    Q_OBJECT
public:
    TFrameWlProfPage(QWidget *parent, const char *groupCaption);

    void Init() override;

    QLabel *ImgBG;
    QGroupBox *GBox;
    TTrifaceBtn *BtnExit;
    TTrifaceBtn *BtnBack;
    TTrifaceBtn *BtnNext;

    void BtnExitClick();
    void BtnBackClick();
    void BtnNextClick();

protected:
    // Checks the entries and writes them into Profile; false (after telling
    // the user) keeps the sub-page.
    virtual bool StoreValues() = 0;

    // A caption label and the control beside it on row `row` of the group.
    QLabel *AddRow(const char *labelName, const char *caption, QWidget *control, const char *controlName, int row);
};
