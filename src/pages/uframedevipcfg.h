#pragma once

#include "pages/uframebase.h"
#include "pages/uprogressrun.h"

#include <QString>
#include <cstdint>
#include <optional>

class QGroupBox;
class QLabel;
class QRadioButton;
class TFrameIPEditRect;
class TTrifaceBtn;

// A fixed address, mask and gateway for the unit: entered, checked and
// applied with the IP apply exchange.
class TFrameDevIPCfg : public TFrameBase
{
    Q_OBJECT
public:
    explicit TFrameDevIPCfg(QWidget *parent = nullptr);

    void Init() override;
    bool CanEnter(TFrameBase *fromPage, int direction, LPARAM param) override;

    QLabel *ImgBG;
    QGroupBox *GBoxCfg;
    QLabel *LbCfgInfo;
    QRadioButton *RBtnDHCP;
    QRadioButton *RBtnStatic;
    QLabel *LbDNS1;
    TFrameIPEditRect *IPEditDNS1;
    QLabel *LbDNS2;
    TFrameIPEditRect *IPEditDNS2;
    QLabel *LbGateway;
    TFrameIPEditRect *IPEditGateway;
    QLabel *LbIP;
    TFrameIPEditRect *IPEditIP;
    QLabel *LbMask;
    TFrameIPEditRect *IPEditMask;
    QLabel *LbStaticIPInfo;
    QLabel *LbClickNext;
    TTrifaceBtn *BtnBack;
    TTrifaceBtn *BtnNext;
    TTrifaceBtn *BtnExit;

    void BtnNextClick();
    void IPEditMaskEnter();
    void RBtnDHCPClick();
    void BtnBackClick();
    void BtnExitClick();

    // The first failing check of the address, mask and gateway boxes as
    // (message key, English text); nothing when the input is valid.
    struct TFailure
    {
        const char *Key;
        const char *Text;
    };
    std::optional<TFailure> Validate() const;

    // A box's text as a host-order address; empty as 0.
    static std::uint32_t BoxAddress(const TFrameIPEditRect *box);

protected:
    bool event(QEvent *event) override;

private:
    void EnableBoxes();

    TIPApplyExchange m_apply;
};
