#pragma once

#include "protocol/udevicerecords.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>

// One emulated unit: what its firmware knows about itself. The settings part
// is what a real unit keeps in flash (and the emulator in its --state file);
// the rest describes the unit and how it behaves.

using MacAddress = std::array<std::uint8_t, 6>;

QString MacText(const MacAddress &mac);
// "02:50:43:00:00:01" or with '-'; a unit MAC must be a unicast address and
// not all zero. On failure `error` says why.
bool ParseMac(const QString &text, MacAddress &out, QString *error);

struct UnitIp
{
    bool Dhcp = true;
    std::uint32_t Address = 0; // host order
    std::uint32_t Netmask = 0;
    std::uint32_t Gateway = 0;
};

// Wireless settings: the access point's own, or (with the channel fields
// unused) the profile the unit joins as a bridge.
struct UnitWireless
{
    QByteArray Ssid;
    int Channel = 0;
    int ExtChannel = 0;
    QByteArray Channels; // allowed channels, one byte each
    int WirelessMode = 0;
    int Security = 0; // 0 none, 1 WEP, 2 WPA
    int WepAuth = 0;
    int WepKeyLength = 0; // 0 64-bit, 1 128-bit
    QByteArray WepKey;
    int WpaMode = 0;
    int WpaCipher = 0;
    QByteArray WpaPassphrase;
};

struct UnitSettings
{
    int Mode = DEVICE_AP;
    UnitIp Ip;
    UnitWireless Wireless;
    UnitWireless Station;
};

struct WpsStep
{
    std::uint32_t Status = 0;
    int AfterMs = 0; // after the previous step (or the accepted request)
};

struct UnitModel
{
    MacAddress Mac{};
    QByteArray Name;
    QByteArray Password;
    UnitSettings Settings;
    std::uint32_t WpsPin = 0;   // reported by get-config
    QByteArray WpsPinText;      // reported by station get-config
    QList<SurveyEntry> Survey;  // access points the unit hears
    std::uint16_t SessionPort = 0; // 0: the session stays on the discovery port
    int IdleTimeoutMs = 300000;
    int ApplyDelayMs = 3000;   // IP or mode change: the unit restarts
    int RefuseDelayMs = 300;   // a refused login answers late
    QList<WpsStep> WpsScript;
    QStringList Faults;
    // A misbehaving neighbour: accepts every login it can decipher, whatever
    // unit the request names.
    bool AnswersEveryLogin = false;
};

// The factory-fresh unit, with the given MAC.
UnitModel FactoryUnit(const MacAddress &mac);
// The default MAC of the first factory unit; later ones count up.
MacAddress DefaultMac(int index);

// Scripted WPS runs: "success", "fail", "timeout", "idle". Empty when unknown.
QList<WpsStep> WpsScriptByName(const QString &name);
QStringList WpsScriptNames();

// Checks of what the unit accepts; each returns an empty text or the reason.
QString CheckIp(const UnitIp &ip);
QString CheckWireless(const UnitWireless &w, bool accessPoint);
// Derives WepKeyLength from the key (5/13 characters or 10/26 hex digits).
int WepKeyLengthCode(const QByteArray &key);
