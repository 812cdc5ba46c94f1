#pragma once

// Steps of the walks through the wireless pages, shared by the end-to-end
// tests: they click what a user clicks and report whether the page answered.

#include "e2eharness.h"

#include "wireless/uframewlprofconfirm.h"
#include "wireless/uframewlprofile.h"
#include "wireless/uframewlprofpsk.h"
#include "wireless/uframewlprofsecurity.h"
#include "wireless/uframewlprofssid.h"
#include "wireless/uframewlprofwep.h"
#include "wireless/uframewlprofwlmode.h"
#include "controls/utrifacebtn.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

namespace WlWalk {

// Three networks for a unit's configuration file, "home" the strongest and
// the only one offering WPS.
inline const QByteArray Survey = R"("survey": [
    {"ssid": "cafe", "bssid": "00:1A:2B:00:00:01", "signal": 35, "channel": 1, "encryption": 0, "authentication": 0},
    {"ssid": "home", "bssid": "00:1A:2B:00:00:02", "signal": 90, "channel": 6, "encryption": 3, "authentication": 3,
     "wps": true},
    {"ssid": "office", "bssid": "00:1A:2B:00:00:03", "signal": 60, "channel": 11, "encryption": 2,
     "authentication": 2}])";

inline void Pick(QComboBox *combo, int value)
{
    combo->setCurrentIndex(combo->findData(value));
}

// Radio buttons are clicked on their circle, not on the middle of a wide caption.
inline void Click(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, button->height() / 2));
}

// Through the profile's sub-pages to the confirmation: the network name, the
// wireless mode as offered, the security (-1 keeps what the page chose) and
// its key. false when a sub-page did not follow.
inline bool FillProfile(TFrameWlProfile *p, const QString &ssid, int security, const QString &key)
{
    const auto reached = [p](QWidget *sub) { return E2E::WaitFor([=] { return p->CurrentSubPage() == sub; }, 2000); };
    p->FrameWlProfSSID1->EdtSSID->setText(ssid);
    QTest::mouseClick(p->FrameWlProfSSID1->BtnNext, Qt::LeftButton);
    if (!reached(p->FrameWlProfWlMode1))
        return false;
    QTest::mouseClick(p->FrameWlProfWlMode1->BtnNext, Qt::LeftButton);
    if (!reached(p->FrameWlProfSecurity1))
        return false;
    if (security >= 0)
        Pick(p->FrameWlProfSecurity1->CmbSecurity, security);
    QTest::mouseClick(p->FrameWlProfSecurity1->BtnNext, Qt::LeftButton);
    if (!E2E::WaitFor([&] { return p->CurrentSubPage() != p->FrameWlProfSecurity1; }, 2000))
        return false;
    if (p->CurrentSubPage() == p->FrameWlProfWEP1) {
        QTest::keyClicks(p->FrameWlProfWEP1->EdtKey1, key);
        QTest::mouseClick(p->FrameWlProfWEP1->BtnNext, Qt::LeftButton);
    } else if (p->CurrentSubPage() == p->FrameWlProfPSK1) {
        QTest::keyClicks(p->FrameWlProfPSK1->EdtPassphrase, key);
        QTest::mouseClick(p->FrameWlProfPSK1->BtnNext, Qt::LeftButton);
    }
    return reached(p->FrameWlProfConfirm1);
}

} // namespace WlWalk
