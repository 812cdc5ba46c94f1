#pragma once

#include "uframewlprofpage.h"

class QComboBox;

// The wireless mode.
class TFrameWlProfWlMode : public TFrameWlProfPage
{
    Q_OBJECT
public:
    explicit TFrameWlProfWlMode(QWidget *parent = nullptr);

    void Init() override;
    bool CanEnter(TFrameBase *fromPage, int direction, LPARAM param) override;

    QLabel *LbMode;
    QComboBox *CmbMode;

protected:
    bool StoreValues() override;
};
