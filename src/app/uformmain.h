#pragma once

#include "platform/umessages.h"

#include <QDialog>
#include <array>

class QLabel;
class TFrameBase;
class TFrameDevIPCfg;
class TFrameDevList;
class TFramePassword;
class TFrameSetupMethod;
class TFrameLicense;
class TFrameTutorial;
class TFrameTutorial2;
class TFrameWelcome;

// The wizard window: a borderless 600 x 450 window that hosts every wizard
// page at 0,105 and switches between them on UM_NAVIGATE. Its result is its
// only output: 1 the user chose to exit the program, 2 back to the launcher.
// Protocol messages relayed to it go on, synchronously, to the page on
// screen.
class TFormMain : public QDialog
{
    Q_OBJECT
public:
    // The hosted pages in component order (the order of Init and Done).
    enum TPage {
        pgWelcome, pgLicense, pgTutorial, pgDevList, pgPassword, pgSetupMethod, pgDevIPCfg,
        pgSetWlMethod, pgWPSMethod, pgSuccess, pgWlProfile, pgAdhocMode, pgWlModeSel,
        pgWlConfig, pgSiteSurvey, pgTutorial2, PageCount
    };

    explicit TFormMain(QWidget *parent = nullptr);
    ~TFormMain() override;

    QLabel *ImgBG;
    TFrameWelcome *FrameWelcome1 = nullptr;
    TFrameLicense *FrameLicense1 = nullptr;
    TFrameTutorial *FrameTutorial1 = nullptr;
    TFrameTutorial2 *FrameTutorial21 = nullptr;
    TFrameDevList *FrameDevList1 = nullptr;
    TFramePassword *FramePassword1 = nullptr;
    TFrameSetupMethod *FrameSetupMethod1 = nullptr;
    TFrameDevIPCfg *FrameDevIPCfg1 = nullptr;

    TFrameBase *CurrentPage() const { return m_current; }
    // The page in a slot; null for a page this build does not host.
    TFrameBase *Page(TPage which) const { return m_pages[which]; }
    // Hosts a page in a slot (replacing and deleting the one there): places
    // it, initialises it and hides it.
    void SetPage(TPage which, TFrameBase *page);
    // Puts a page into its empty slot while the window is being built; the
    // window initialises it with the others.
    void PlacePage(TPage which, TFrameBase *page);

    bool SwitchPage(TFrameBase *target, int direction, LPARAM param);
    void NavigateNext(LPARAM param);
    void NavigateBack(LPARAM param);
    void HandleNavigate(WPARAM kind, LPARAM param);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

    // The setup method page's static-address choice (RBtnSetIP).
    virtual bool SetIPSelected() const;
    // The wireless profile page's own step among its sub-pages; true when the
    // profile page itself is to be left in that direction.
    virtual bool ProfileStep(bool forward);

private:
    // Switches to the page in a slot; nothing when the slot is empty.
    void Go(TPage which, int direction, LPARAM param);
    int SlotOf(const TFrameBase *page) const;
    void EnterWirelessPart(LPARAM param);
    // The first page of the wireless part for the device mode.
    void GoWireless(LPARAM param);
    void AskExit();

    std::array<TFrameBase *, PageCount> m_pages{};
    TFrameBase *m_current = nullptr;
};

// The wizard window of the run, null before it is created and after it is
// destroyed.
TFormMain *FormMain();
