#pragma once

#include "uframewlprofpage.h"

// The network name.
class TFrameWlProfSSID : public TFrameWlProfPage
{
    Q_OBJECT
public:
    explicit TFrameWlProfSSID(QWidget *parent = nullptr);

    bool CanEnter(TFrameBase *fromPage, int direction, LPARAM param) override;
    void AfterEnter(TFrameBase *fromPage, int direction, LPARAM param) override;

    QLabel *LbSSID;
    QLineEdit *EdtSSID;

protected:
    bool StoreValues() override;
};
