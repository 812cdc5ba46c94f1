#pragma once

#include "uframewlprofpage.h"

class QComboBox;

// The WEP key length, key and authentication.
class TFrameWlProfWEP : public TFrameWlProfPage
{
    Q_OBJECT
public:
    explicit TFrameWlProfWEP(QWidget *parent = nullptr);

    void Init() override;
    bool CanEnter(TFrameBase *fromPage, int direction, LPARAM param) override;
    void AfterEnter(TFrameBase *fromPage, int direction, LPARAM param) override;

    QLabel *LbWEP;
    QComboBox *CmbWEP;
    QLabel *LbWEPKey;
    QLineEdit *EdtKey1;
    QLabel *LbAuthen;
    QComboBox *CmbAuthen;

    void CmbWEPChange();

protected:
    bool StoreValues() override;
};
