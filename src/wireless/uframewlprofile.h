#pragma once

#include "pages/uframebase.h"

class TFrameWlProfSSID;
class TFrameWlProfWlMode;
class TFrameWlProfSecurity;
class TFrameWlProfWEP;
class TFrameWlProfPSK;
class TFrameWlProfConfirm;

// The manual wireless profile: a small wizard of its own that shows one
// sub-page at a time. The wizard window turns Next and Back into Step while
// this page is on screen.
class TFrameWlProfile : public TFrameBase
{
    Q_OBJECT
public:
    explicit TFrameWlProfile(QWidget *parent = nullptr);

    void Init() override;
    void Done() override;
    void AfterEnter(TFrameBase *fromPage, int direction, LPARAM param) override;
    // The sub-page's on screen.
    QAbstractButton *DefaultButton() const override;

    // True when the container itself is to be left in that direction.
    bool Step(bool forward);
    bool GoNext();
    bool GoBack();
    bool ShowSubPage(TFrameBase *target, int direction);

    TFrameBase *CurrentSubPage() const { return m_current; }

    TFrameWlProfSSID *FrameWlProfSSID1;
    TFrameWlProfWlMode *FrameWlProfWlMode1;
    TFrameWlProfSecurity *FrameWlProfSecurity1;
    TFrameWlProfWEP *FrameWlProfWEP1;
    TFrameWlProfPSK *FrameWlProfPSK1;
    TFrameWlProfConfirm *FrameWlProfConfirm1;

protected:
    bool event(QEvent *e) override;

private:
    QList<TFrameBase *> SubPages() const;

    TFrameBase *m_current = nullptr;
};
