#include "uframewlprofwlmode.h"

#include "app/uglobalvar.h"
#include "app/uguiutility.h"
#include "app/uprofilerules.h"
#include "uwirelesscommon.h"

#include <QComboBox>

TFrameWlProfWlMode::TFrameWlProfWlMode(QWidget *parent)
    : TFrameWlProfPage(parent, "Wireless Mode"), CmbMode(new QComboBox)
{
    LbMode = AddRow("LbMode", "Wireless Mode:", CmbMode, "CmbMode", 1);
}

void TFrameWlProfWlMode::Init()
{
    const TDisplayNames &n = g_Var.DisplayNames;
    FillCombo(CmbMode, {{9, n.WirlessMode_BGN}, {0, n.WirlessMode_BG}, {6, n.WirlessMode_N}});
    TFrameWlProfPage::Init();
}

bool TFrameWlProfWlMode::CanEnter(TFrameBase *fromPage, int direction, LPARAM param)
{
    if (direction == DIR_FORWARD)
        SelectComboByValue(CmbMode, DefaultWirelessMode);
    return TFrameWlProfPage::CanEnter(fromPage, direction, param);
}

bool TFrameWlProfWlMode::StoreValues()
{
    g_Var.Profile.WL_WIRELESS_MODE = ComboValue(CmbMode, DefaultWirelessMode);
    return true;
}
