#include "uframebase.h"

#include "app/uglobalvar.h"
#include "app/uguiutility.h"

TFrameBase::TFrameBase(QWidget *parent) : QFrame(parent)
{
    setFocusPolicy(Qt::TabFocus);
}

QString TFrameBase::Section() const
{
    return QString::fromLatin1(metaObject()->className());
}

void TFrameBase::Init()
{
    if (!g_Var.Ini)
        return;
    TIniLock ini(*g_Var.Ini);
    ApplyTexts(this, Section(), *ini);
}

void TFrameBase::Done() {}

bool TFrameBase::CanEnter(TFrameBase *fromPage, int direction, LPARAM)
{
    if (direction == DIR_FORWARD)
        PrevPage = fromPage;
    return true;
}

void TFrameBase::AfterEnter(TFrameBase *, int, LPARAM) {}

bool TFrameBase::CanLeave(TFrameBase *, int direction, LPARAM)
{
    if (direction == DIR_BACKWARD)
        PrevPage = nullptr;
    return true;
}

void TFrameBase::AfterLeave(TFrameBase *, int, LPARAM) {}

void TFrameBase::Navigate(WPARAM kind)
{
    PostMessage(MainWindow(), UM_NAVIGATE, kind, 0);
}
