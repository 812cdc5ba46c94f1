#include "uframewlprofssid.h"

#include "app/uglobalvar.h"
#include "app/uguiutility.h"
#include "app/uvaluerules.h"
#include "uwirelesscommon.h"

#include <QLineEdit>

TFrameWlProfSSID::TFrameWlProfSSID(QWidget *parent)
    : TFrameWlProfPage(parent, "Wireless Network"), EdtSSID(new QLineEdit)
{
    LbSSID = AddRow("LbSSID", "SSID:", EdtSSID, "EdtSSID", 1);
    EdtSSID->setMaxLength(32);
    EdtSSID->setValidator(new TByteLengthValidator(32, EdtSSID));
}

bool TFrameWlProfSSID::CanEnter(TFrameBase *fromPage, int direction, LPARAM param)
{
    if (direction == DIR_FORWARD) {
        const QString current = QString::fromUtf8(FieldText(g_Var.Profile.WL_SSID));
        const QString configured = IniText(QStringLiteral("Setting"), QStringLiteral("SSID"), current);
        EdtSSID->setText(g_Var.DeviceMode == DEVICE_WBRIDGE ? QString::fromUtf8(g_Var.SelectedAP.Ssid) : configured);
    }
    return TFrameWlProfPage::CanEnter(fromPage, direction, param);
}

void TFrameWlProfSSID::AfterEnter(TFrameBase *fromPage, int direction, LPARAM param)
{
    FocusIfPossible(EdtSSID);
    TFrameWlProfPage::AfterEnter(fromPage, direction, param);
}

bool TFrameWlProfSSID::StoreValues()
{
    if (const auto failure = CheckSsid(EdtSSID->text())) {
        ShowMessageKey(this, failure->Key, failure->Text);
        FocusIfPossible(EdtSSID);
        return false;
    }
    SetField(g_Var.Profile.WL_SSID, EdtSSID->text().toUtf8());
    g_Var.Profile.WL_STD_CH = 0;
    g_Var.Profile.WL_EXT_CH = 0;
    return true;
}
