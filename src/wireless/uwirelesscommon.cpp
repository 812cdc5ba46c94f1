/*
 * Helpers shared by the wireless pages: message boxes and INI texts with fallbacks, drop-down
 * lists that carry integer values, lookups that turn a wireless setting's index into its display
 * name from g_Var.DisplayNames, and one routine that sorts the UDP replies and timeouts of a
 * settings request under a progress run. The name lookups all go through Pick, so each bounds
 * check is in one place. HandleSettingsExchange keeps no state of its own; the caller's retry flag
 * carries the one allowed resend across calls.
 */
#include "uwirelesscommon.h"

#include "app/uglobalvar.h"
#include "pages/uprogressrun.h"
#include "protocol/uformudp.h"
#include "platform/umessages.h"
#include "protocol/uformudpinstance.h"

#include <QComboBox>
#include <algorithm>
#include <QMessageBox>

void ShowMessageKey(QWidget *parent, const char *key, const char *englishDefault)
{
    QMessageBox::information(parent, g_Var.MsgTitle, g_Var.Message(key, englishDefault));
}

QString IniText(const QString &section, const QString &key, const QString &defaultValue)
{
    if (!g_Var.Ini)
        return defaultValue;
    return g_Var.Ini->ReadString(section, key, defaultValue);
}

void FillCombo(QComboBox *combo, std::initializer_list<std::pair<std::int32_t, QString>> items)
{
    combo->clear();
    for (const auto &[value, text] : items)
        combo->addItem(text, value);
}

std::int32_t ComboValue(const QComboBox *combo, std::int32_t fallback)
{
    const QVariant data = combo->currentData();
    // Falls back both when nothing is selected (index -1) and when the selected item was added
    // without data, for example by code other than FillCombo.
    return combo->currentIndex() >= 0 && data.isValid() ? data.toInt() : fallback;
}

namespace {
QString Pick(std::int32_t value, std::initializer_list<const QString *> names)
{
    // Negative and too-large indexes give an empty string; with three names, SecurityName(3) and
    // SecurityName(-1) are both empty.
    if (value < 0 || value >= static_cast<std::int32_t>(names.size()))
        return QString();
    // begin() points at the array of name pointers, so [value] picks the pointer and * reads the
    // current display name.
    return *names.begin()[value];
}
} // namespace

QString WirelessModeName(std::int32_t mode)
{
    const TDisplayNames &n = g_Var.DisplayNames;
    return Pick(mode, {&n.WirlessMode_BG, &n.WirlessMode_B, &n.WirlessMode_A, &n.WirlessMode_ABG, &n.WirlessMode_G,
                       &n.WirlessMode_ABGN, &n.WirlessMode_N, &n.WirlessMode_GN, &n.WirlessMode_AN,
                       &n.WirlessMode_BGN});
}

QString SecurityName(std::int32_t mode)
{
    const TDisplayNames &n = g_Var.DisplayNames;
    return Pick(mode, {&n.SecurityNone, &n.SecurityWEP, &n.SecurityWPAPSK});
}

QString WepLengthName(std::int32_t length)
{
    return Pick(length, {&g_Var.DisplayNames.WEP64, &g_Var.DisplayNames.WEP128});
}

QString AuthenName(std::int32_t mode)
{
    const TDisplayNames &n = g_Var.DisplayNames;
    return Pick(mode, {&n.AuthenOpen, &n.AuthenShared, &n.AuthenAuto});
}

QString WpaModeName(std::int32_t mode)
{
    const TDisplayNames &n = g_Var.DisplayNames;
    return Pick(mode, {&n.WPA_WPA, &n.WPA_WPA2, &n.WPA_WPAAuto});
}

QString CipherName(std::int32_t cipher)
{
    const TDisplayNames &n = g_Var.DisplayNames;
    return Pick(cipher, {&n.CipherTKIP, &n.CipherAES, &n.CipherAuto});
}

bool HandleSettingsExchange(TProgressRun &run, bool &retry, unsigned msg, int code, std::intptr_t lParam,
                            std::initializer_list<int> requestCodes, const std::function<void()> &start)
{
    // own is true when the message belongs to one of the page's requests.
    const bool own = std::find(requestCodes.begin(), requestCodes.end(), code) != requestCodes.end();
    TFormUDP *udp = FormUDP();
    if (msg == UM_UDP_REPLY) {
        // The page handles its own replies, so only these return true; every other path returns
        // false.
        if (own)
            return true;
        // A login reply with a nonzero lParam resends the page's request through start; a zero
        // lParam ends the run with code 2.
        if (code == REQ_LOGIN) {
            if (lParam != 0)
                start();
            else
                run.End(2);
        } else if (code == REQ_GET_CONFIG) {
            run.End(1);
        }
    } else if (msg == UM_UDP_TIMEOUT) {
        // The retry flag is cleared before the logout and 5000 login are sent, so a second timeout
        // of the same request ends the run with 2; with no FormUDP instance there is no resend.
        if (own && retry && udp) {
            retry = false;
            udp->SendLogout(0);
            udp->SendLogin(5000);
        } else if (own || code == REQ_LOGIN || code == REQ_GET_CONFIG) {
            run.End(2);
        }
    }
    return false;
}
