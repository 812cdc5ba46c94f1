/*
 * Holds the settings a command line or a plan entry wants for one unit: its mode, a static or DHCP
 * address, and a wireless profile. When no security is named, KeepSecurity defers that choice
 * until TakeUnitSecurity adopts the unit's own security or TakeAccessPointSecurity adopts an
 * access point's, and only then are the keys checked. Check applies the value rules before
 * anything is sent. Differences, ToSend and Mismatches compare the settings with the records read
 * from the unit, and ToIpRecord and ToProfile build the records to write. FromJson and ToJson map
 * to and from a plan's JSON.
 */
#include "uctlwanted.h"

#include "app/uprofilerules.h"
#include "app/uutility.h"
#include "app/uvaluerules.h"
#include "platform/uipv4text.h"

#include <QJsonValue>

QString IpText(std::uint32_t a)
{
    return CIPv4Text::Format(a);
}

std::optional<std::uint32_t> ParseIp(const QString &text)
{
    return CIPv4Text::Parse(text);
}

namespace {

// Indexed by the security code, for example "wpa-psk" for code 2.
const char *const SecurityNames[] = {"none", "wep", "wpa-psk"};

// Callers pass only an engaged failure, after testing it.
QString Failure(const std::optional<TValueFailure> &f)
{
    return QString::fromLatin1(f->Text);
}

bool Fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

bool TCtlWanted::SetMode(const QString &text, QString *error)
{
    if (text == QLatin1String("ap"))
        Mode = DEVICE_AP;
    else if (text == QLatin1String("bridge"))
        Mode = DEVICE_WBRIDGE;
    else
        return Fail(error, QStringLiteral("mode must be \"ap\" or \"bridge\", not \"%1\"").arg(text));
    return true;
}

bool TCtlWanted::SetIp(bool dhcp, const QString &address, const QString &netmask, const QString &gateway,
                       QString *error)
{
    // HasIp is set before validation, so a failed call still marks the address as wanted.
    HasIp = true;
    Dhcp = dhcp;
    if (dhcp) {
        if (!address.isEmpty() || !netmask.isEmpty() || !gateway.isEmpty())
            return Fail(error, QStringLiteral("DHCP takes no address, netmask or gateway"));
        return true;
    }
    // An address that does not parse is refused by the value rules below
    // with the page's own reason; here it only has to be kept absent.
    Netmask = ParseIp(netmask).value_or(0);
    // The address as the wizard's page takes it (the subnet's broadcast
    // address ending in .255 becomes .254).
    Address = CorrectedHostAddress(ParseIp(address).value_or(0), Netmask);
    if (address.isEmpty() || netmask.isEmpty())
        return Fail(error, QStringLiteral("a static address needs an address and a netmask"));
    if (!ParseIp(address))
        return Fail(error, QStringLiteral("The IP Address entered is invalid."));
    if (!ParseIp(netmask))
        return Fail(error, QStringLiteral("The Subnet Mask entered is invalid."));
    // The gateway is optional, but a given gateway that parses to 0 is refused; when none is
    // given, Gateway is left as it was.
    if (!gateway.isEmpty()) {
        const auto g = ParseIp(gateway);
        if (!g || *g == 0)
            return Fail(error, QStringLiteral("The Default Gateway entered is invalid."));
        Gateway = *g;
    }
    return true;
}

bool TCtlWanted::SetSecurity(const QString &text, QString *error)
{
    for (int i = 0; i < 3; ++i)
        if (text == QLatin1String(SecurityNames[i])) {
            Security = i;
            return true;
        }
    return Fail(error, QStringLiteral("security must be none, wep or wpa-psk, not \"%1\"").arg(text));
}

namespace {

const QString KeyHint = QStringLiteral("give it with --key-file FILE or SWP_KEY (in a plan: \"wepKey\" or "
                                       "\"passphrase\")");

} // namespace

bool TCtlWanted::TakeUnitSecurity(int mode, const WlConfig &wl, QString *error)
{
    // Only a wireless profile with no security named takes the unit's security.
    if (!HasWireless || !KeepSecurity)
        return true;
    // The unit's current security belongs to its current mode, so it cannot stand in for the mode
    // being switched to.
    if (Mode && *Mode != mode)
        return Fail(error, QStringLiteral("the unit changes its mode, and its security in the new mode cannot be "
                                          "read before: name the security (--security none, wep or wpa-psk)"));
    if (wl.WL_SECURITY_MODE < 0 || wl.WL_SECURITY_MODE > 2)
        return Fail(error, QStringLiteral("the unit reports security %1, which cannot be kept: name the security")
                               .arg(wl.WL_SECURITY_MODE));
    KeepSecurity = false;
    Security = wl.WL_SECURITY_MODE;
    if (Security == 1) {
        // Values given explicitly are kept; only the missing ones come from the unit.
        if (!WepAuthGiven)
            WepAuth = wl.WL_AUTH_MODE;
    } else if (Security == 2) {
        if (!WpaModeGiven)
            WpaMode = wl.WL_WPA_MODE;
        if (!WpaCipherGiven)
            WpaCipher = wl.WL_WPA_CIPHER;
    }
    // The unit's keys cannot be read back. For example, adopting WPA-PSK with no passphrase given
    // fails here with the unit's-network wording.
    if (const auto bad = KeyFault(true)) {
        if (error)
            *error = *bad;
        return false;
    }
    return true;
}

void TCtlWanted::TakeAccessPointSecurity(const SurveyEntry &ap)
{
    if (!HasWireless || !KeepSecurity)
        return;
    KeepSecurity = false;
    // The key is not checked here; Join calls Check right afterwards.
    Security = SecurityForAccessPoint(ap);
    if (Security == 2) {
        if (!WpaModeGiven)
            WpaMode = WpaModeForAccessPoint(ap);
        // The PSK page shows the cipher that goes with the WPA mode.
        if (!WpaCipherGiven)
            WpaCipher = WpaMode;
    }
}

std::optional<QString> TCtlWanted::KeyFault(bool unitsOwn) const
{
    const QString whose = unitsOwn ? QStringLiteral("the unit's network") : QStringLiteral("the network");
    // Each security code needs its own key, and code 0 accepts none. For example, security none
    // together with a WEP key is refused.
    if (Security == 0 && (!WepKey.isEmpty() || !Passphrase.isEmpty()))
        return QStringLiteral("%1 has no security, but a key was given: name the security (--security wep or "
                              "wpa-psk) to secure it, or give no key").arg(whose);
    if (Security == 1 && WepKey.isEmpty())
        return QStringLiteral("%1 uses WEP, whose key cannot be read back: a key is needed; %2").arg(whose, KeyHint);
    if (Security == 2 && Passphrase.isEmpty())
        return QStringLiteral("%1 uses WPA-PSK, whose pass phrase cannot be read back: a key is needed; %2")
            .arg(whose, KeyHint);
    return std::nullopt;
}

std::optional<QString> TCtlWanted::Check(std::uint32_t localAddress) const
{
    // The static address is checked together with the local interface address, because the rules
    // relate the two.
    if (HasIp && !Dhcp) {
        TStaticIpEntry e;
        e.Address = Address;
        e.Netmask = Netmask;
        e.GatewayEmpty = Gateway == 0;
        if (Gateway != 0)
            e.Gateway = Gateway;
        e.LocalAddress = localAddress;
        if (const auto f = CheckStaticIp(e))
            return Failure(f);
    }
    if (!HasWireless)
        return std::nullopt;
    if (const auto f = CheckSsid(Ssid))
        return Failure(f);
    if (WirelessMode && (*WirelessMode < 0 || *WirelessMode > 9))
        return QStringLiteral("the wireless mode is a code from 0 to 9");
    // A kept security is checked once the unit has told it.
    if (KeepSecurity)
        return std::nullopt;
    if (const auto bad = KeyFault(false))
        return bad;
    if (Security == 1) {
        if (WepAuth < 0 || WepAuth > 2)
            return QStringLiteral("the WEP authentication is open, shared or auto");
        if (const auto f = CheckWepKey(WepKey, WepLength))
            return Failure(f);
    } else if (Security == 2) {
        if (WpaMode < 0 || WpaMode > 2 || WpaCipher < 0 || WpaCipher > 2)
            return QStringLiteral("the WPA mode and cipher are codes from 0 to 2");
        if (const auto f = CheckPassphrase(Passphrase))
            return Failure(f);
    }
    return std::nullopt;
}

QStringList TCtlWanted::Differences(int mode, const IpConfig &ip, const WlConfig &wl) const
{
    QStringList out;
    if (Mode && *Mode != mode)
        out << QStringLiteral("mode");
    if (HasIp) {
        // DHCP counts as already set when the unit's IP_MODE is nonzero. A static address matches
        // only when the mode is 0 and the address, netmask and gateway are all equal; a wanted
        // gateway of 0 has to match 0 too.
        const bool same = Dhcp ? ip.IP_MODE != 0
                               : ip.IP_MODE == 0 && ip.LAN_IP == Address && ip.LAN_NETMASK == Netmask
                                     && ip.LAN_GATEWAY == Gateway;
        if (!same)
            out << QStringLiteral("ip");
    }
    // A mode change brings the other mode's wireless settings, so the
    // profile is compared after it, on the read-back.
    if (HasWireless && (out.contains(QStringLiteral("mode")) || !Mismatches(mode, ip, wl).isEmpty()))
        out << QStringLiteral("wireless");
    return out;
}

QStringList TCtlWanted::ToSend(int mode, const IpConfig &ip, const WlConfig &wl) const
{
    QStringList out = Differences(mode, ip, wl);
    // A kept security counts once it is the unit's, with the key given.
    if (SendSecrets && HasWireless && !KeepSecurity && Security != 0 && !out.contains(QStringLiteral("wireless")))
        out << QStringLiteral("wireless");
    return out;
}

QStringList TCtlWanted::Mismatches(int mode, const IpConfig &ip, const WlConfig &wl) const
{
    QStringList out;
    if (Mode && *Mode != mode)
        out << QStringLiteral("mode");
    if (HasIp) {
        if (Dhcp != (ip.IP_MODE != 0))
            out << QStringLiteral("ip.dhcp");
        else if (!Dhcp && (ip.LAN_IP != Address || ip.LAN_NETMASK != Netmask || ip.LAN_GATEWAY != Gateway))
            out << QStringLiteral("ip.address");
    }
    if (HasWireless) {
        if (FieldText(wl.WL_SSID) != Ssid)
            out << QStringLiteral("wireless.ssid");
        // Only when the security codes agree are the fields of that security compared; keys are
        // never compared.
        if (wl.WL_SECURITY_MODE != Security)
            out << QStringLiteral("wireless.security");
        else if (Security == 1 && (wl.WL_AUTH_MODE != WepAuth || wl.WL_WEPKEY_LEN != WepLength))
            out << QStringLiteral("wireless.wep");
        else if (Security == 2 && (wl.WL_WPA_MODE != WpaMode || wl.WL_WPA_CIPHER != WpaCipher))
            out << QStringLiteral("wireless.wpa");
    }
    return out;
}

void TCtlWanted::ToIpRecord(IpConfig &out) const
{
    // The record is cleared first, so a DHCP record carries zeros for the static fields.
    ZeroRecord(out);
    out.IP_MODE = Dhcp ? 1 : 0;
    if (!Dhcp) {
        out.LAN_IP = Address;
        out.LAN_NETMASK = Netmask;
        out.LAN_GATEWAY = Gateway;
    }
}

void TCtlWanted::ToProfile(WlConfig &p) const
{
    SetField(p.WL_SSID, Ssid);
    // As the SSID page: the unit chooses the channel.
    p.WL_STD_CH = 0;
    p.WL_EXT_CH = 0;
    // The unit never reports its wireless mode: what the mode page chooses.
    p.WL_WIRELESS_MODE = WirelessMode.value_or(DefaultWirelessMode);
    p.WL_SECURITY_MODE = Security;
    if (Security == 0) {
        // Security 0 clears the profile's security fields rather than leaving the unit's old ones.
        ClearSecurity(p);
    } else if (Security == 1) {
        p.WL_AUTH_MODE = WepAuth;
        p.WL_WEPKEY_LEN = WepLength;
        SetField(p.WL_WEPKEY, StoredWepKey(WepKey, WepLength).toUtf8());
    } else if (Security == 2) {
        p.WL_WPA_MODE = WpaMode;
        p.WL_WPA_CIPHER = WpaCipher;
        SetField(p.WL_WPA_PSK, Passphrase.toUtf8());
    }
}

namespace {

bool ReadInt(const QJsonObject &o, const char *key, int lo, int hi, int &out, const QString &where, QString *error)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // A missing key leaves out unchanged, so defaults set earlier survive it.
    if (v.isUndefined())
        return true;
    // The value has to be a JSON number with an integer value inside the range. For example,
    // "wepAuth": 3 fails with "<where>.wepAuth: must be an integer from 0 to 2".
    if (!v.isDouble() || v.toDouble() != v.toInt() || v.toInt() < lo || v.toInt() > hi)
        return Fail(error, QStringLiteral("%1.%2: must be an integer from %3 to %4")
                               .arg(where, QLatin1String(key)).arg(lo).arg(hi));
    out = v.toInt();
    return true;
}

bool OnlyKeys(const QJsonObject &o, const QStringList &keys, const QString &where, QString *error)
{
    // The first key not in the list is refused, which stops misspelled keys from being ignored
    // silently.
    for (const QString &k : o.keys())
        if (!keys.contains(k))
            return Fail(error, QStringLiteral("%1: unknown key \"%2\"").arg(where, k));
    return true;
}

} // namespace

bool TCtlWanted::FromJson(const QJsonObject &o, const QString &where, QString *error)
{
    // Errors are prefixed with where and the key path, so a plan's error names the entry and the
    // field.
    if (o.contains(QLatin1String("mode")) && !SetMode(o.value(QLatin1String("mode")).toString(), error)) {
        *error = where + QStringLiteral(".mode: ") + *error;
        return false;
    }
    if (o.contains(QLatin1String("ip"))) {
        const QJsonObject ip = o.value(QLatin1String("ip")).toObject();
        const QString w = where + QStringLiteral(".ip");
        if (!OnlyKeys(ip, {QStringLiteral("dhcp"), QStringLiteral("address"), QStringLiteral("netmask"),
                           QStringLiteral("gateway")},
                      w, error))
            return false;
        if (!SetIp(ip.value(QLatin1String("dhcp")).toBool(), ip.value(QLatin1String("address")).toString(),
                   ip.value(QLatin1String("netmask")).toString(), ip.value(QLatin1String("gateway")).toString(),
                   error)) {
            *error = w + QStringLiteral(": ") + *error;
            return false;
        }
    }
    if (o.contains(QLatin1String("wireless"))) {
        const QJsonObject wl = o.value(QLatin1String("wireless")).toObject();
        const QString w = where + QStringLiteral(".wireless");
        if (!OnlyKeys(wl, {QStringLiteral("ssid"), QStringLiteral("wirelessMode"), QStringLiteral("security"),
                           QStringLiteral("wepAuth"), QStringLiteral("wepLength"), QStringLiteral("wepKey"),
                           QStringLiteral("wpaMode"), QStringLiteral("wpaCipher"), QStringLiteral("passphrase")},
                      w, error))
            return false;
        HasWireless = true;
        Ssid = wl.value(QLatin1String("ssid")).toString().toUtf8();
        int mode = -1;
        if (!ReadInt(wl, "wirelessMode", 0, 9, mode, w, error))
            return false;
        if (mode >= 0)
            WirelessMode = mode;
        // A wireless object without "security" keeps the unit's security, to be adopted later.
        KeepSecurity = !wl.contains(QLatin1String("security"));
        if (!KeepSecurity && !SetSecurity(wl.value(QLatin1String("security")).toString(), error)) {
            *error = w + QStringLiteral(".security: ") + *error;
            return false;
        }
        WepAuthGiven = wl.contains(QLatin1String("wepAuth"));
        WpaModeGiven = wl.contains(QLatin1String("wpaMode"));
        WpaCipherGiven = wl.contains(QLatin1String("wpaCipher"));
        WepKey = wl.value(QLatin1String("wepKey")).toString();
        Passphrase = wl.value(QLatin1String("passphrase")).toString();
        // The WEP length is first derived from the key: more than 10 characters gives 1, so a
        // 26-character key gives 1 and a 10-character key gives 0. A "wepLength" key read below
        // overrides it.
        WepLength = WepKey.size() > 10 ? 1 : 0;
        if (!ReadInt(wl, "wepAuth", 0, 2, WepAuth, w, error) || !ReadInt(wl, "wepLength", 0, 1, WepLength, w, error)
            || !ReadInt(wl, "wpaMode", 0, 2, WpaMode, w, error) || !ReadInt(wl, "wpaCipher", 0, 2, WpaCipher, w, error))
            return false;
    }
    return true;
}

QJsonObject TCtlWanted::ToJson() const
{
    QJsonObject o;
    if (Mode)
        o.insert(QStringLiteral("mode"), *Mode == DEVICE_WBRIDGE ? QStringLiteral("bridge") : QStringLiteral("ap"));
    if (HasIp) {
        // Keys and passphrases never appear in this output; only the codes that go with them do.
        QJsonObject ip{{QStringLiteral("dhcp"), Dhcp}};
        if (!Dhcp) {
            ip.insert(QStringLiteral("address"), IpText(Address));
            ip.insert(QStringLiteral("netmask"), IpText(Netmask));
            // A gateway of 0 means none and is left out.
            if (Gateway)
                ip.insert(QStringLiteral("gateway"), IpText(Gateway));
        }
        o.insert(QStringLiteral("ip"), ip);
    }
    if (HasWireless) {
        QJsonObject wl{{QStringLiteral("ssid"), SsidText(Ssid)},
                       {QStringLiteral("wirelessMode"), WirelessMode.value_or(DefaultWirelessMode)}};
        // A kept security that the unit has not told yet has nothing to show.
        if (!KeepSecurity)
            wl.insert(QStringLiteral("security"), QLatin1String(SecurityNames[Security]));
        if (!KeepSecurity && Security == 1) {
            wl.insert(QStringLiteral("wepAuth"), WepAuth);
            wl.insert(QStringLiteral("wepLength"), WepLength);
        } else if (!KeepSecurity && Security == 2) {
            wl.insert(QStringLiteral("wpaMode"), WpaMode);
            wl.insert(QStringLiteral("wpaCipher"), WpaCipher);
        }
        o.insert(QStringLiteral("wireless"), wl);
    }
    return o;
}
