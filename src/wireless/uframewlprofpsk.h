#pragma once

#include "uframewlprofpage.h"

class QComboBox;

// The WPA mode and pre-shared key; the cipher follows the mode.
class TFrameWlProfPSK : public TFrameWlProfPage
{
    Q_OBJECT
public:
    explicit TFrameWlProfPSK(QWidget *parent = nullptr);

    void Init() override;
    bool CanEnter(TFrameBase *fromPage, int direction, LPARAM param) override;
    void AfterEnter(TFrameBase *fromPage, int direction, LPARAM param) override;

    QLabel *LbWPAMode;
    QComboBox *CmbWPAMode;
    QLabel *LbPassphrase;
    QLineEdit *EdtPassphrase;
    QLabel *LbCipher;
    QLabel *LbCipherValue;

    void CmbWPAModeChange();

protected:
    bool StoreValues() override;
};
