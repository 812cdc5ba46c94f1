#pragma once

#include "protocol/udevicerecords.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

// The state a unit should reach: only the parts that are given are looked
// at. The secrets (WEP key, pass phrase) and the wireless mode cannot be read
// back from a unit; they are sent whenever the readable wireless settings
// differ. Wireless settings without a named security keep the unit's
// security (never a network opened that nobody asked to open), which takes
// the key again, since no unit tells it.
struct TCtlWanted
{
    std::optional<int> Mode; // DEVICE_AP or DEVICE_WBRIDGE

    bool HasIp = false;
    bool Dhcp = false;
    std::uint32_t Address = 0;
    std::uint32_t Netmask = 0;
    std::uint32_t Gateway = 0; // 0: none

    bool HasWireless = false;
    QByteArray Ssid; // the bytes sent: a surveyed name exactly as the unit gave it
    std::optional<int> WirelessMode; // 0..9
    int Security = 0;                // 0 none, 1 WEP, 2 WPA-PSK
    bool KeepSecurity = false;       // none named: the unit's, decided by TakeUnitSecurity
    int WepAuth = 2;
    int WepLength = 0;
    QString WepKey;
    int WpaMode = 2;
    int WpaCipher = 2;
    QString Passphrase;
    // Given, not defaulted: a kept security takes the unit's values otherwise.
    bool WepAuthGiven = false;
    bool WpaModeGiven = false;
    bool WpaCipherGiven = false;

    bool Empty() const { return !Mode && !HasIp && !HasWireless; }

    // Parses the texts of the command line or of a plan; false with a reason.
    bool SetMode(const QString &text, QString *error);
    bool SetIp(bool dhcp, const QString &address, const QString &netmask, const QString &gateway, QString *error);
    bool SetSecurity(const QString &text, QString *error);

    // The rules of the wizard's pages; the reason the page would give. The
    // unit's local address (of the interface that hears it) when known.
    std::optional<QString> Check(std::uint32_t localAddress) const;

    // A kept security becomes the unit's (in that mode, with that profile);
    // false with the reason when the unit's security needs a key that was
    // not given, when a key was given for an open network, or when the
    // settings go to a mode the unit is not in yet.
    bool TakeUnitSecurity(int mode, const WlConfig &wl, QString *error);
    // A kept security becomes what an access point of a survey needs, as the
    // pages preselect it.
    void TakeAccessPointSecurity(const SurveyEntry &ap);
    // A key missing for the security, or given for none.
    std::optional<QString> KeyFault(bool unitsOwn) const;

    // What would be sent to a unit in that state: "mode", "ip", "wireless".
    QStringList Differences(int mode, const IpConfig &ip, const WlConfig &wl) const;
    // The readable settings of a read-back that differ from this.
    QStringList Mismatches(int mode, const IpConfig &ip, const WlConfig &wl) const;

    void ToIpRecord(IpConfig &out) const;
    // Onto the unit's current profile, as the profile pages edit it.
    void ToProfile(WlConfig &out) const;

    // The plan's form: {"mode", "ip": {...}, "wireless": {...}}.
    bool FromJson(const QJsonObject &o, const QString &where, QString *error);
    QJsonObject ToJson() const; // without the secrets
};

QString IpText(std::uint32_t a);
std::optional<std::uint32_t> ParseIp(const QString &text);
