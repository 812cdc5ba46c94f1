#include "uframewlprofile.h"

#include "app/uglobalvar.h"
#include "app/uguiutility.h"
#include "uframewlprofconfirm.h"
#include "uframewlprofpsk.h"
#include "uframewlprofsecurity.h"
#include "uframewlprofssid.h"
#include "uframewlprofwep.h"
#include "uframewlprofwlmode.h"

TFrameWlProfile::TFrameWlProfile(QWidget *parent)
    : TFrameBase(parent),
      FrameWlProfSSID1(new TFrameWlProfSSID(this)),
      FrameWlProfWlMode1(new TFrameWlProfWlMode(this)),
      FrameWlProfSecurity1(new TFrameWlProfSecurity(this)),
      FrameWlProfWEP1(new TFrameWlProfWEP(this)),
      FrameWlProfPSK1(new TFrameWlProfPSK(this)),
      FrameWlProfConfirm1(new TFrameWlProfConfirm(this))
{
    FrameWlProfSSID1->setObjectName(QStringLiteral("FrameWlProfSSID1"));
    FrameWlProfWlMode1->setObjectName(QStringLiteral("FrameWlProfWlMode1"));
    FrameWlProfSecurity1->setObjectName(QStringLiteral("FrameWlProfSecurity1"));
    FrameWlProfWEP1->setObjectName(QStringLiteral("FrameWlProfWEP1"));
    FrameWlProfPSK1->setObjectName(QStringLiteral("FrameWlProfPSK1"));
    FrameWlProfConfirm1->setObjectName(QStringLiteral("FrameWlProfConfirm1"));
    for (TFrameBase *page : SubPages()) {
        MarkEmbeddedPage(page);
        page->setGeometry(0, 0, 600, 324);
    }
}

QList<TFrameBase *> TFrameWlProfile::SubPages() const
{
    return {FrameWlProfSSID1, FrameWlProfWlMode1, FrameWlProfSecurity1,
            FrameWlProfWEP1, FrameWlProfPSK1,     FrameWlProfConfirm1};
}

void TFrameWlProfile::Init()
{
    for (TFrameBase *page : SubPages()) {
        page->Init();
        page->hide();
    }
    TFrameBase::Init();
}

void TFrameWlProfile::Done()
{
    for (TFrameBase *page : SubPages())
        page->Done();
    TFrameBase::Done();
}

void TFrameWlProfile::AfterEnter(TFrameBase *fromPage, int direction, LPARAM param)
{
    if (direction == DIR_FORWARD)
        ShowSubPage(FrameWlProfSSID1, DIR_FORWARD);
    TFrameBase::AfterEnter(fromPage, direction, param);
}

QAbstractButton *TFrameWlProfile::DefaultButton() const
{
    return m_current ? m_current->DefaultButton() : nullptr;
}

bool TFrameWlProfile::Step(bool forward)
{
    return forward ? GoNext() : GoBack();
}

bool TFrameWlProfile::ShowSubPage(TFrameBase *target, int direction)
{
    if (target && !target->CanEnter(m_current, direction, 0))
        return false;
    TFrameBase *previous = m_current;
    if (previous) {
        previous->hide();
        previous->AfterLeave(target, direction, 0);
    }
    if (target) {
        target->show();
        target->repaint();
        target->AfterEnter(previous, direction, 0);
        target->FocusFirstControl();
    }
    m_current = target;
    return true;
}

bool TFrameWlProfile::GoNext()
{
    if (m_current && !m_current->CanLeave(nullptr, DIR_FORWARD, 0))
        return false;
    TFrameBase *next = nullptr;
    if (m_current == FrameWlProfSSID1) {
        next = FrameWlProfWlMode1;
    } else if (m_current == FrameWlProfWlMode1) {
        next = FrameWlProfSecurity1;
    } else if (m_current == FrameWlProfSecurity1) {
        switch (g_Var.Profile.WL_SECURITY_MODE) {
        case 0: next = FrameWlProfConfirm1; break;
        case 1: next = FrameWlProfWEP1; break;
        case 2: next = FrameWlProfPSK1; break;
        default: return false;
        }
    } else if (m_current == FrameWlProfWEP1 || m_current == FrameWlProfPSK1) {
        next = FrameWlProfConfirm1;
    } else if (m_current == FrameWlProfConfirm1) {
        return true;
    }
    if (next)
        ShowSubPage(next, DIR_FORWARD);
    return false;
}

bool TFrameWlProfile::GoBack()
{
    TFrameBase *previous = m_current ? m_current->PrevPage.data() : nullptr;
    if (m_current && !m_current->CanLeave(nullptr, DIR_BACKWARD, 0))
        return false;
    if (!previous || m_current == FrameWlProfSSID1)
        return true;
    ShowSubPage(previous, DIR_BACKWARD);
    return false;
}

bool TFrameWlProfile::event(QEvent *e)
{
    if (e->type() != TMessageEvent::EventType())
        return TFrameBase::event(e);
    auto *m = static_cast<TMessageEvent *>(e);
    if (m_current && (m->Msg == UM_UDP_REPLY || m->Msg == UM_UDP_TIMEOUT || m->Msg == UM_UDP_EVENT))
        m->Result = SendMessage(m_current, m->Msg, m->WParam, m->LParam);
    return true;
}
