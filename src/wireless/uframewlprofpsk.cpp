#include "uframewlprofpsk.h"

#include "app/uglobalvar.h"
#include "app/uguiutility.h"
#include "app/uprofilerules.h"
#include "app/uutility.h"
#include "app/uvaluerules.h"
#include "ubytelengthvalidator.h"
#include "uwirelesscommon.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

TFrameWlProfPSK::TFrameWlProfPSK(QWidget *parent)
    : TFrameWlProfPage(parent, "Wireless Security"), CmbWPAMode(new QComboBox), EdtPassphrase(new QLineEdit),
      LbCipherValue(new QLabel)
{
    LbWPAMode = AddRow("LbWPAMode", "WPA Mode:", CmbWPAMode, "CmbWPAMode", 0);
    LbPassphrase = AddRow("LbPassphrase", "Pre-Shared Key:", EdtPassphrase, "EdtPassphrase", 1);
    LbCipher = AddRow("LbCipher", "Cipher Type:", LbCipherValue, "LbCipherValue", 2);
    EdtPassphrase->setMaxLength(64);
    EdtPassphrase->setValidator(new TByteLengthValidator(64, EdtPassphrase));
    connect(CmbWPAMode, &QComboBox::currentIndexChanged, this, &TFrameWlProfPSK::CmbWPAModeChange);
}

void TFrameWlProfPSK::Init()
{
    const TDisplayNames &n = g_Var.DisplayNames;
    FillCombo(CmbWPAMode, {{0, n.WPA_WPA}, {1, n.WPA_WPA2}, {2, n.WPA_WPAAuto}});
    TFrameWlProfPage::Init();
    CmbWPAModeChange();
}

void TFrameWlProfPSK::CmbWPAModeChange()
{
    LbCipherValue->setText(CipherName(ComboValue(CmbWPAMode, 2)));
}

bool TFrameWlProfPSK::CanEnter(TFrameBase *fromPage, int direction, LPARAM param)
{
    if (direction == DIR_FORWARD) {
        const WlConfig &p = g_Var.Profile;
        if (g_Var.DeviceMode == DEVICE_AP) {
            if (!SelectComboByValue(CmbWPAMode, p.WL_WPA_MODE))
                SelectComboByValue(CmbWPAMode, 2);
        } else {
            SelectComboByValue(CmbWPAMode, WpaModeForAccessPoint(g_Var.SelectedAP));
        }
        EdtPassphrase->setText(QString::fromUtf8(FieldText(p.WL_WPA_PSK)));
        CmbWPAModeChange();
    }
    return TFrameWlProfPage::CanEnter(fromPage, direction, param);
}

void TFrameWlProfPSK::AfterEnter(TFrameBase *fromPage, int direction, LPARAM param)
{
    FocusIfPossible(EdtPassphrase);
    TFrameWlProfPage::AfterEnter(fromPage, direction, param);
}

bool TFrameWlProfPSK::StoreValues()
{
    const QString key = EdtPassphrase->text();
    if (const auto failure = CheckPassphrase(key)) {
        FocusIfPossible(EdtPassphrase);
        ShowMessageKey(this, failure->Key, failure->Text);
        return false;
    }
    WlConfig &p = g_Var.Profile;
    p.WL_WPA_MODE = ComboValue(CmbWPAMode, 2);
    SetField(p.WL_WPA_PSK, key.toUtf8());
    const QString cipher = LbCipherValue->text();
    p.WL_WPA_CIPHER = cipher == g_Var.DisplayNames.CipherTKIP ? 0 : cipher == g_Var.DisplayNames.CipherAES ? 1 : 2;
    return true;
}
