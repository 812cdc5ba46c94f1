#include "uframewlprofsecurity.h"

#include "app/uglobalvar.h"
#include "app/uguiutility.h"
#include "app/uprofilerules.h"
#include "uwirelesscommon.h"

#include <QComboBox>

TFrameWlProfSecurity::TFrameWlProfSecurity(QWidget *parent)
    : TFrameWlProfPage(parent, "Wireless Security"), CmbSecurity(new QComboBox)
{
    LbSecurity = AddRow("LbSecurity", "Security Mode:", CmbSecurity, "CmbSecurity", 1);
}

void TFrameWlProfSecurity::Init()
{
    const TDisplayNames &n = g_Var.DisplayNames;
    FillCombo(CmbSecurity, {{0, n.SecurityNone}, {1, n.SecurityWEP}, {2, n.SecurityWPAPSK}});
    TFrameWlProfPage::Init();
}

bool TFrameWlProfSecurity::CanEnter(TFrameBase *fromPage, int direction, LPARAM param)
{
    if (direction == DIR_FORWARD) {
        SelectComboByValue(CmbSecurity,
                           g_Var.DeviceMode == DEVICE_WBRIDGE ? SecurityForAccessPoint(g_Var.SelectedAP) : 0);
    }
    return TFrameWlProfPage::CanEnter(fromPage, direction, param);
}

bool TFrameWlProfSecurity::StoreValues()
{
    WlConfig &p = g_Var.Profile;
    p.WL_SECURITY_MODE = ComboValue(CmbSecurity, 0);
    if (p.WL_SECURITY_MODE == 0)
        ClearSecurity(p);
    return true;
}
