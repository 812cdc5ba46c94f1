#pragma once

#include "uframewlprofpage.h"

class QComboBox;

// The security mode: none, WEP or WPA-PSK.
class TFrameWlProfSecurity : public TFrameWlProfPage
{
    Q_OBJECT
public:
    explicit TFrameWlProfSecurity(QWidget *parent = nullptr);

    void Init() override;
    bool CanEnter(TFrameBase *fromPage, int direction, LPARAM param) override;

    QLabel *LbSecurity;
    QComboBox *CmbSecurity;

protected:
    bool StoreValues() override;
};
