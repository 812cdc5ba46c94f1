#pragma once

#include "protocol/udevicerecords.h"

#include <QString>

// What the wireless profile pages decide about the settings a unit is sent,
// wherever the settings come from (the pages, the command-line tool), so that
// both send the same bytes for the same choice.

// The wireless mode when nothing else is chosen: b/g/n. A record read from a
// unit never carries one, and its zero would hold an n-capable unit to b/g.
inline constexpr int DefaultWirelessMode = 9;

// Security none: the WEP and WPA fields go back to their neutral values, so
// that no earlier key stays in the profile.
void ClearSecurity(WlConfig &profile);

// A WEP key as it is stored and sent: the hexadecimal form (10 or 26 digits
// for that length code) in upper case, the ASCII form as typed.
QString StoredWepKey(const QString &key, int lengthCode);

// A bridge joining a surveyed access point: the security it needs (0 none,
// 1 WEP, 2 WPA-PSK) and, for WPA-PSK, the WPA mode (0 WPA, 1 WPA2, 2 both).
int SecurityForAccessPoint(const SurveyEntry &ap);
int WpaModeForAccessPoint(const SurveyEntry &ap);
