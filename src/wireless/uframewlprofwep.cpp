#include "uframewlprofwep.h"

#include "app/uglobalvar.h"
#include "app/uguiutility.h"
#include "app/uprofilerules.h"
#include "app/uutility.h"
#include "app/uvaluerules.h"
#include "uwirelesscommon.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>

TFrameWlProfWEP::TFrameWlProfWEP(QWidget *parent)
    : TFrameWlProfPage(parent, "Wireless Security"), CmbWEP(new QComboBox), EdtKey1(new QLineEdit),
      CmbAuthen(new QComboBox)
{
    LbWEP = AddRow("LbWEP", "WEP Key Length:", CmbWEP, "CmbWEP", 0);
    LbWEPKey = AddRow("LbWEPKey", "WEP Key:", EdtKey1, "EdtKey1", 1);
    LbAuthen = AddRow("LbAuthen", "Authentication:", CmbAuthen, "CmbAuthen", 2);
    EdtKey1->setMaxLength(10);
    connect(CmbWEP, &QComboBox::currentIndexChanged, this, &TFrameWlProfWEP::CmbWEPChange);
}

void TFrameWlProfWEP::Init()
{
    FillCombo(CmbWEP, {{0, g_Var.DisplayNames.WEP64}, {1, g_Var.DisplayNames.WEP128}});
    TFrameWlProfPage::Init();
}

void TFrameWlProfWEP::CmbWEPChange()
{
    EdtKey1->setMaxLength(ComboValue(CmbWEP, 0) == 1 ? 26 : 10);
    EdtKey1->clear();
}

bool TFrameWlProfWEP::CanEnter(TFrameBase *fromPage, int direction, LPARAM param)
{
    if (direction == DIR_FORWARD) {
        const TDisplayNames &n = g_Var.DisplayNames;
        const WlConfig &p = g_Var.Profile;
        const bool ap = g_Var.DeviceMode == DEVICE_AP;
        if (ap)
            FillCombo(CmbAuthen, {{0, n.AuthenOpen}, {1, n.AuthenShared}, {2, n.AuthenAuto}});
        else
            FillCombo(CmbAuthen, {{0, n.AuthenOpen}, {1, n.AuthenShared}});
        if (!SelectComboByValue(CmbWEP, p.WL_WEPKEY_LEN))
            SelectComboByValue(CmbWEP, 0);
        CmbWEPChange();
        EdtKey1->setText(QString::fromUtf8(FieldText(p.WL_WEPKEY)));
        if (!ap)
            SelectComboByValue(CmbAuthen, 0);
        else if (!SelectComboByValue(CmbAuthen, p.WL_AUTH_MODE))
            SelectComboByValue(CmbAuthen, 2);
    }
    return TFrameWlProfPage::CanEnter(fromPage, direction, param);
}

void TFrameWlProfWEP::AfterEnter(TFrameBase *fromPage, int direction, LPARAM param)
{
    FocusIfPossible(EdtKey1);
    TFrameWlProfPage::AfterEnter(fromPage, direction, param);
}

bool TFrameWlProfWEP::StoreValues()
{
    const int length = ComboValue(CmbWEP, 0);
    const QString key = EdtKey1->text();
    if (const auto failure = CheckWepKey(key, length)) {
        // The configuration may word each kind of fault on its own.
        const QString fallback = g_Var.Message("ER_WEPKey", failure->Text);
        const QString text = qstrcmp(failure->Key, "ER_WEPKey") == 0
                                 ? fallback
                                 : IniText(QStringLiteral("Message"), QString::fromLatin1(failure->Key), fallback);
        QMessageBox::information(this, g_Var.MsgTitle, text);
        FocusIfPossible(EdtKey1);
        return false;
    }
    WlConfig &p = g_Var.Profile;
    p.WL_WEPKEY_LEN = length;
    SetField(p.WL_WEPKEY, StoredWepKey(key, length).toUtf8());
    p.WL_AUTH_MODE = ComboValue(CmbAuthen, 2);
    return true;
}
