#include "uprofilerules.h"

#include <cstring>

void ClearSecurity(WlConfig &p)
{
    p.WL_AUTH_MODE = 0;
    p.WL_WEPKEY_LEN = 0;
    p.WL_WEPKEY_INDEX = 1;
    std::memset(p.WL_WEPKEY, 0, sizeof p.WL_WEPKEY);
    p.WL_WPA_MODE = 2;
    p.WL_WPA_CIPHER = 2;
    std::memset(p.WL_WPA_PSK, 0, sizeof p.WL_WPA_PSK);
}

QString StoredWepKey(const QString &key, int lengthCode)
{
    return key.size() == (lengthCode == 1 ? 26 : 10) ? key.toUpper() : key;
}

int SecurityForAccessPoint(const SurveyEntry &ap)
{
    if (ap.Encryption == 0)
        return 0;
    if (ap.Encryption == 1)
        return 1;
    // Authentication 2, 3, 4: WPA-PSK, WPA2-PSK, either. Anything else (an
    // enterprise network) cannot be joined with a pre-shared key.
    return ap.Authentication >= 2 && ap.Authentication <= 4 ? 2 : 0;
}

int WpaModeForAccessPoint(const SurveyEntry &ap)
{
    return ap.Authentication == 2 ? 0 : ap.Authentication == 3 ? 1 : 2;
}
