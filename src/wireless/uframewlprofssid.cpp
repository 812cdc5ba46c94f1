#include "uframewlprofssid.h"

#include "app/uglobalvar.h"
#include "app/uguiutility.h"
#include "app/uutility.h"
#include "app/uvaluerules.h"
#include "ubytelengthvalidator.h"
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
        const QByteArray current = FieldText(g_Var.Profile.WL_SSID);
        const QString configured = IniText(QStringLiteral("Setting"), QStringLiteral("SSID"), SsidText(current));
        if (g_Var.DeviceMode == DEVICE_WBRIDGE)
            m_shownBytes = g_Var.SelectedAP.Ssid;
        else
            m_shownBytes = configured == SsidText(current) ? current : configured.toUtf8();
        EdtSSID->setText(SsidText(m_shownBytes));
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
    const QByteArray ssid = SsidBytes(EdtSSID->text(), m_shownBytes);
    if (const auto failure = CheckSsid(ssid)) {
        ShowMessageKey(this, failure->Key, failure->Text);
        FocusIfPossible(EdtSSID);
        return false;
    }
    SetField(g_Var.Profile.WL_SSID, ssid);
    g_Var.Profile.WL_STD_CH = 0;
    g_Var.Profile.WL_EXT_CH = 0;
    return true;
}
