#include "uformmain.h"

#include "app/udebug.h"
#include "app/uglobalvar.h"
#include "app/uguiutility.h"
#include "app/uformres.h"
#include "app/uformresinstance.h"
#include "app/ukeyboard.h"
#include "app/uwindowdrag.h"
#include "controls/uaccessiblefactory.h"
#include "controls/usharppicture.h"
#include "launcher/uframelicense.h"
#include "launcher/uframetutorial.h"
#include "launcher/uframetutorial2.h"
#include "launcher/uframewelcome.h"
#include "pages/uframebase.h"
#include "pages/uframedevipcfg.h"
#include "pages/uframedevlist.h"
#include "pages/uframepassword.h"
#include "pages/uframesetupmethod.h"
#include "wireless/uwirelesspages.h"

#include <QRadioButton>

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>

namespace {
QPointer<TFormMain> g_formMain;
}

TFormMain *FormMain()
{
    return g_formMain.data();
}

TFormMain::TFormMain(QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint), ImgBG(new QLabel(this))
{
    DebugPrintf("TFormMain::FormCreate()");
    InstallAccessibleFactory();
    g_formMain = this;
    setObjectName(QStringLiteral("FormMain"));
    setFixedSize(600, 450);
    ImgBG->setObjectName(QStringLiteral("ImgBG"));
    ImgBG->setGeometry(0, 0, 600, 450);
    new TWindowDrag(ImgBG);

    FrameWelcome1 = new TFrameWelcome(this);
    FrameLicense1 = new TFrameLicense(this);
    FrameTutorial1 = new TFrameTutorial(this);
    FrameTutorial21 = new TFrameTutorial2(this);
    FrameWelcome1->setObjectName(QStringLiteral("FrameWelcome1"));
    FrameLicense1->setObjectName(QStringLiteral("FrameLicense1"));
    FrameTutorial1->setObjectName(QStringLiteral("FrameTutorial1"));
    FrameTutorial21->setObjectName(QStringLiteral("FrameTutorial21"));
    PlacePage(pgWelcome, FrameWelcome1);
    PlacePage(pgLicense, FrameLicense1);
    PlacePage(pgTutorial, FrameTutorial1);
    PlacePage(pgTutorial2, FrameTutorial21);

    FrameDevList1 = new TFrameDevList(this);
    FramePassword1 = new TFramePassword(this);
    FrameSetupMethod1 = new TFrameSetupMethod(this);
    FrameDevIPCfg1 = new TFrameDevIPCfg(this);
    FrameDevList1->setObjectName(QStringLiteral("FrameDevList1"));
    FramePassword1->setObjectName(QStringLiteral("FramePassword1"));
    FrameSetupMethod1->setObjectName(QStringLiteral("FrameSetupMethod1"));
    FrameDevIPCfg1->setObjectName(QStringLiteral("FrameDevIPCfg1"));
    PlacePage(pgDevList, FrameDevList1);
    PlacePage(pgPassword, FramePassword1);
    PlacePage(pgSetupMethod, FrameSetupMethod1);
    PlacePage(pgDevIPCfg, FrameDevIPCfg1);
    // Every page is in the window before the layout is applied, so that the
    // layout keys reach into each of them.
    HostWirelessPages(*this);

    setWindowTitle(g_Var.AppTitle);
    if (g_Var.Ini) {
        TIniLock ini(*g_Var.Ini);
        ApplyTexts(this, objectName(), *ini);
    }
    ImgBG->setPixmap(SharpPixmap(FormRes()->ImgBGMain, ImgBG->devicePixelRatio()));
    if (g_Var.Ini) {
        TIniLock ini(*g_Var.Ini);
        ApplyLayout(this, objectName(), *ini);
    }

    for (TFrameBase *page : m_pages) {
        if (!page)
            continue;
        page->Init();
        page->hide();
    }
    m_current = nullptr;

    PlaceOnMouseScreen(this);

    PostMessage(this, UM_NAVIGATE, NAV_NEXT, 0);
}

TFormMain::~TFormMain()
{
    for (TFrameBase *page : m_pages)
        if (page)
            page->Done();
}

void TFormMain::PlacePage(TPage which, TFrameBase *page)
{
    m_pages[which] = page;
    page->setParent(this);
    // A page does its own texts; the window's layout section reaches into
    // it as "FormMain_<page name>".
    MarkEmbeddedPage(page);
    page->setGeometry(0, 105, 600, which == pgPassword ? 323 : 324);
}

void TFormMain::SetPage(TPage which, TFrameBase *page)
{
    if (TFrameBase *old = m_pages[which]) {
        if (old == m_current)
            m_current = nullptr;
        old->Done();
        delete old;
    }
    m_pages[which] = nullptr;
    if (!page)
        return;
    PlacePage(which, page);
    page->Init();
    page->hide();
}

int TFormMain::SlotOf(const TFrameBase *page) const
{
    for (int i = 0; i < PageCount; ++i)
        if (page && m_pages[i] == page)
            return i;
    return -1;
}

bool TFormMain::SwitchPage(TFrameBase *target, int direction, LPARAM param)
{
    if (target == m_current)
        return true;
    if (m_current && !m_current->CanLeave(target, direction, param))
        return false;
    if (target && !target->CanEnter(m_current, direction, param))
        return false;
    TFrameBase *previous = m_current;
    if (previous) {
        previous->hide();
        previous->AfterLeave(target, direction, param);
    }
    if (target) {
        target->show();
        // Entering may have moved or shown controls (the WPS page places
        // its rows by the device mode).
        SortTabOrder(target);
        target->AfterEnter(previous, direction, param);
        target->FocusFirstControl();
    }
    m_current = target;
    return true;
}

void TFormMain::Go(TPage which, int direction, LPARAM param)
{
    // A page that arrives with a later part of the program is not hosted
    // yet: its rows do nothing until it is.
    if (TFrameBase *target = m_pages[which])
        SwitchPage(target, direction, param);
}

void TFormMain::EnterWirelessPart(LPARAM param)
{
    g_Var.IPSetupStep = 1;
    g_Var.NewIPSettings = g_Var.CurIPSettings;
    g_Var.Profile = g_Var.CurWlConfig;
    GoWireless(param);
}

void TFormMain::GoWireless(LPARAM param)
{
    if (g_Var.DeviceMode == DEVICE_AP) {
        Go(pgSetWlMethod, DIR_FORWARD, param);
        return;
    }
    // A bridge reaches the profile from here without a network picked from
    // the survey: it is typed by hand, and Back retraces the way it came
    // (the survey is one more Back away).
    g_Var.WlSetupMethod = 2;
    Go(pgWlProfile, DIR_FORWARD, param);
}

void TFormMain::NavigateNext(LPARAM param)
{
    const auto go = [&](TPage which) { Go(which, DIR_FORWARD, param); };
    if (!m_current) {
        go(pgLicense);
        return;
    }
    switch (SlotOf(m_current)) {
    case pgWelcome: go(pgLicense); break;
    case pgLicense: go(pgTutorial); break;
    case pgTutorial: go(pgTutorial2); break;
    case pgTutorial2: go(pgDevList); break;
    case pgDevList: go(pgPassword); break;
    case pgPassword: go(pgSetupMethod); break;
    case pgWlModeSel: go(g_Var.DeviceMode == DEVICE_AP ? pgSetupMethod : pgSiteSurvey); break;
    case pgSetupMethod:
        if (g_Var.IPSetupStep == 0) {
            if (SetIPSelected())
                go(pgDevIPCfg);
            else
                EnterWirelessPart(param);
        } else if (g_Var.IPSetupStep == 1) {
            GoWireless(param);
        }
        break;
    case pgDevIPCfg: EnterWirelessPart(param); break;
    case pgSetWlMethod:
        if (g_Var.WlSetupMethod == 0)
            go(pgWPSMethod);
        else if (g_Var.WlSetupMethod == 1)
            go(g_Var.DeviceMode == DEVICE_AP ? pgWlProfile : pgSiteSurvey);
        break;
    case pgSiteSurvey:
        if (g_Var.WlSetupMethod == 1)
            go(pgWlProfile);
        else if (g_Var.WlSetupMethod == 0)
            go(pgWPSMethod);
        else if (g_Var.WlSetupMethod == 2)
            go(pgSetupMethod);
        break;
    case pgWlProfile:
        if (ProfileStep(true))
            go(pgSuccess);
        break;
    case pgWPSMethod: go(pgSuccess); break;
    case pgSuccess: go(pgSetupMethod); break;
    default: break;
    }
}

void TFormMain::NavigateBack(LPARAM param)
{
    const auto back = [&](TPage which) { Go(which, DIR_BACKWARD, param); };
    switch (SlotOf(m_current)) {
    case pgLicense:
    case pgTutorial: done(2); break;
    case pgTutorial2: back(pgTutorial); break;
    case pgDevList: back(pgTutorial2); break;
    case pgPassword:
    case pgWlModeSel: back(pgDevList); break;
    case pgSetupMethod: back(g_Var.DeviceMode == DEVICE_AP ? pgWlModeSel : pgSiteSurvey); break;
    case pgDevIPCfg: back(pgSetupMethod); break;
    case pgSetWlMethod: back(SetIPSelected() ? pgDevIPCfg : pgSetupMethod); break;
    case pgSiteSurvey: back(pgWlModeSel); break;
    case pgWlProfile:
        if (!ProfileStep(false))
            break;
        if (g_Var.DeviceMode == DEVICE_AP)
            back(pgSetWlMethod);
        else if (g_Var.WlSetupMethod == 1)
            back(pgSiteSurvey);
        else // typed by hand, or a way in that set no method: never a dead end
            back(SetIPSelected() ? pgDevIPCfg : pgSetupMethod);
        break;
    case pgWPSMethod:
        // Entered as on a forward entry, so the page starts afresh.
        if (g_Var.DeviceMode == DEVICE_AP)
            Go(pgSetWlMethod, DIR_FORWARD, param);
        else
            back(pgSiteSurvey);
        break;
    case pgSuccess: back(pgWlModeSel); break;
    default: break; // the welcome page and pages without a row
    }
}

bool TFormMain::SetIPSelected() const
{
    const auto *page = qobject_cast<const TFrameSetupMethod *>(m_pages[pgSetupMethod]);
    return page && page->RBtnSetIP->isChecked();
}

bool TFormMain::ProfileStep(bool forward)
{
    return StepWirelessProfile(*this, forward);
}

void TFormMain::HandleNavigate(WPARAM kind, LPARAM param)
{
    switch (kind) {
    case NAV_EXIT: AskExit(); break;
    case NAV_NEXT: NavigateNext(param); break;
    case NAV_BACK: NavigateBack(param); break;
    default: break;
    }
}

void TFormMain::AskExit()
{
    if (ConfirmExit(this))
        done(1);
}

bool TFormMain::event(QEvent *event)
{
    if (event->type() == TMessageEvent::EventType()) {
        auto *m = static_cast<TMessageEvent *>(event);
        switch (m->Msg) {
        case UM_NAVIGATE: HandleNavigate(m->WParam, m->LParam); break;
        case UM_UDP_REPLY:
        case UM_UDP_TIMEOUT:
        case UM_UDP_EVENT:
            if (m_current)
                m->Result = SendMessage(m_current, m->Msg, m->WParam, m->LParam);
            break;
        default: break;
        }
        return true;
    }
    return QDialog::event(event);
}

void TFormMain::keyPressEvent(QKeyEvent *event)
{
    // A Qt dialog would end on Escape with result 0: the wizard asks first,
    // as its Exit buttons do.
    if (IsEscapeKey(event)) {
        event->accept();
        if (!event->isAutoRepeat())
            AskExit();
        return;
    }
    // Enter that no control took: the page's default button, never the
    // button a Qt dialog would pick among every page's buttons.
    if (IsEnterKey(event)) {
        event->accept();
        if (!event->isAutoRepeat() && m_current)
            m_current->PressDefault();
        return;
    }
    QDialog::keyPressEvent(event);
}
