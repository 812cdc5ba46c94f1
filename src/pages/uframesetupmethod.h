#pragma once

#include "pages/uframebase.h"
#include "pages/uprogressrun.h"

#include <cstdint>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QRadioButton;
class TTrifaceBtn;

// Shows the unit's present address and lets the user choose DHCP (applied
// from here) or a static address (entered on the next page).
class TFrameSetupMethod : public TFrameBase
{
    Q_OBJECT
public:
    explicit TFrameSetupMethod(QWidget *parent = nullptr);

    void Init() override;
    bool CanEnter(TFrameBase *fromPage, int direction, LPARAM param) override;

    QLabel *ImgBG;
    QGroupBox *GBoxSetupMethod;
    QLabel *LbCurrentIP;
    QLabel *LbIP;
    QLabel *LbMask;
    QLabel *LbGateway;
    QLabel *LblIP;
    QLabel *LblMask;
    QLabel *LblGateway;
    QRadioButton *RBtnSetIPDHCP;
    QLabel *LbDHCPInfo;
    QRadioButton *RBtnSetIP;
    QLabel *LbSetIPInfo;
    QRadioButton *RBtnSetWireless;
    QRadioButton *RBtnWebUI;
    QRadioButton *RBtnSetAdvance;
    QLabel *LbClickNext;
    TTrifaceBtn *BtnExit;
    TTrifaceBtn *BtnBack;
    TTrifaceBtn *BtnNext;

    void BtnNextClick();
    void BtnBackClick();
    void BtnExitClick();
    void RBtnSetIPDHCPClick();
    void RBtnSetIPClick();

    // Dotted decimal of a host-order address.
    static QString AddressText(std::uint32_t address);
    // A gateway as the pages show it: empty for 0.0.0.0 and 255.255.255.255.
    static QString GatewayText(std::uint32_t gateway);

protected:
    bool event(QEvent *event) override;

private:
    void UpdateNextCaption();
    // True when the unit uses DHCP afterwards.
    bool ApplyDHCP();

    QButtonGroup *m_group;
    TIPApplyExchange m_apply;
};
