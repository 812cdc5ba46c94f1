#include "uframewlprofsecurity.h"

#include "app/uglobalvar.h"
#include "app/uguiutility.h"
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
        int value = 0;
        if (g_Var.DeviceMode == DEVICE_WBRIDGE) {
            const SurveyEntry &ap = g_Var.SelectedAP;
            if (ap.Encryption == 1)
                value = 1;
            else if (ap.Encryption != 0)
                value = ap.Authentication >= 2 && ap.Authentication <= 4 ? 2 : 0;
        }
        SelectComboByValue(CmbSecurity, value);
    }
    return TFrameWlProfPage::CanEnter(fromPage, direction, param);
}

bool TFrameWlProfSecurity::StoreValues()
{
    WlConfig &p = g_Var.Profile;
    p.WL_SECURITY_MODE = ComboValue(CmbSecurity, 0);
    if (p.WL_SECURITY_MODE == 0) {
        p.WL_AUTH_MODE = 0;
        p.WL_WEPKEY_LEN = 0;
        p.WL_WEPKEY_INDEX = 1;
        std::memset(p.WL_WEPKEY, 0, sizeof p.WL_WEPKEY);
        p.WL_WPA_MODE = 2;
        p.WL_WPA_CIPHER = 2;
        std::memset(p.WL_WPA_PSK, 0, sizeof p.WL_WPA_PSK);
    }
    return true;
}
