/*
 * Turns a unit's records into output: JSON objects for --json and text lines for a terminal. All
 * bytes that came from the network and go to text lines pass through TerminalText, which decodes
 * UTF-8 by hand and escapes anything that could act on the terminal. In JSON, SSIDs carry both a
 * lossy text form and their hex bytes, and StateJson and PutState share one set of fields.
 */
#include "uctlreport.h"

#include "uctlwanted.h"

#include "app/uutility.h"

namespace {

const char *SecurityName(int code)
{
    switch (code) {
    case 0: return "none";
    case 1: return "wep";
    case 2: return "wpa-psk";
    default: return "unknown";
    }
}

QString Pin(const TSessionData &d)
{
    // A bridge keeps its PIN as text; otherwise the number is zero-padded to eight digits, e.g.
    // 1234567 gives "01234567".
    if (d.DeviceMode == DEVICE_WBRIDGE)
        return QString::fromUtf8(FieldText(d.DevicePinText));
    return QStringLiteral("%1").arg(d.CurWlConfig.WL_DEVICE_PIN, 8, 10, QLatin1Char('0'));
}

QJsonArray Channels(const WlConfig &wl)
{
    QJsonArray out;
    // The list ends at the first zero entry; when there is none, every slot is shown.
    for (std::uint8_t c : wl.WL_CH_LIST) {
        if (c == 0)
            break;
        out.append(c);
    }
    return out;
}

QString Printable(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes);
}

// Shown as it is: a character that draws something.
bool Harmless(char32_t c)
{
    // These categories are escaped because they draw nothing or move the cursor; a backslash is
    // escaped too, so a name holding the text "\x41" cannot pass for an escape.
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph: return false;
    default: return c != '\\';
    }
}

} // namespace

namespace CtlReport {

QString TerminalText(const QByteArray &bytes)
{
    // The smallest code point each sequence length may carry, indexed by length; e.g. C0 80
    // decodes to 0, below 0x80, and is escaped.
    static constexpr char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000}; // no overlong forms
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    QString out;
    for (qsizetype i = 0; i < n;) {
        const unsigned char lead = p[i];
        // Length 0 marks a lead byte that starts no sequence: a continuation byte (80 to BF) or F8
        // and above.
        const int length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
        bool valid = length > 0 && i + length <= n;
        char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1Fu : length == 3 ? lead & 0x0Fu : lead & 0x07u;
        for (int k = 1; valid && k < length; ++k) {
            valid = (p[i + k] & 0xC0) == 0x80;
            c = (c << 6) | (p[i + k] & 0x3Fu);
        }
        // Also refuses code points past 0x10FFFF and UTF-16 surrogates, which UTF-8 may not
        // encode.
        valid = valid && c >= Least[length] && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
        if (valid && Harmless(c)) {
            out += QString::fromUcs4(&c, 1);
            i += length;
            continue;
        }
        // The bytes themselves, so that nothing reaches the terminal as a
        // command and no two names look alike.
        const qsizetype shown = valid ? length : 1;
        for (qsizetype k = 0; k < shown; ++k)
            out += QString::asprintf("\\x%02X", p[i + k]);
        i += shown;
    }
    return out;
}

QJsonObject Document(const char *command)
{
    // Every JSON output starts from this object, so each carries the schema and the command that
    // made it.
    return QJsonObject{{QStringLiteral("schema"), Schema}, {QStringLiteral("command"), QLatin1String(command)}};
}

QJsonObject UnitJson(const TFoundUnit &u)
{
    return QJsonObject{{QStringLiteral("name"), QString::fromUtf8(FieldText(u.Info.Name))},
                       {QStringLiteral("mac"), FormatMAC(u.Info.Mac)},
                       {QStringLiteral("interface"), u.Interface},
                       {QStringLiteral("address"), IpText(u.Info.DeviceIP)}};
}

QString UnitLine(const TFoundUnit &u)
{
    // Only the name passes through TerminalText; the MAC comes from FormatMAC and the interface
    // name from this PC.
    return QStringLiteral("%1  %2  %3").arg(FormatMAC(u.Info.Mac), u.Interface, TerminalText(FieldText(u.Info.Name)));
}

void PutSsid(QJsonObject &o, const QByteArray &bytes)
{
    o.insert(QStringLiteral("ssid"), Printable(bytes));
    o.insert(QStringLiteral("ssidHex"), QString::fromLatin1(bytes.toHex()));
}

QJsonObject StateJson(const TSessionData &d)
{
    const IpConfig &ip = d.CurIPSettings;
    // Any nonzero IP_MODE counts as DHCP; the addresses are still included.
    QJsonObject ipJson{{QStringLiteral("dhcp"), ip.IP_MODE != 0},
                       {QStringLiteral("address"), IpText(ip.LAN_IP)},
                       {QStringLiteral("netmask"), IpText(ip.LAN_NETMASK)},
                       {QStringLiteral("gateway"), IpText(ip.LAN_GATEWAY)}};
    const WlConfig &wl = d.CurWlConfig;
    QJsonObject w{{QStringLiteral("security"), QLatin1String(SecurityName(wl.WL_SECURITY_MODE))}};
    PutSsid(w, FieldText(wl.WL_SSID));
    // WEP adds its auth mode and key length, WPA-PSK its mode and cipher, all as the unit's raw
    // numbers.
    if (wl.WL_SECURITY_MODE == 1) {
        w.insert(QStringLiteral("wepAuth"), wl.WL_AUTH_MODE);
        w.insert(QStringLiteral("wepLength"), wl.WL_WEPKEY_LEN);
    } else if (wl.WL_SECURITY_MODE == 2) {
        w.insert(QStringLiteral("wpaMode"), wl.WL_WPA_MODE);
        w.insert(QStringLiteral("wpaCipher"), wl.WL_WPA_CIPHER);
    }
    // A bridge carries no channel fields, and its wireless object is stored under "station"
    // instead of "wireless".
    const bool bridge = d.DeviceMode == DEVICE_WBRIDGE;
    if (!bridge) {
        w.insert(QStringLiteral("channel"), wl.WL_STD_CH);
        w.insert(QStringLiteral("extChannel"), wl.WL_EXT_CH);
        w.insert(QStringLiteral("channels"), Channels(wl));
    }
    QJsonObject o{{QStringLiteral("mode"), bridge ? QStringLiteral("bridge") : QStringLiteral("ap")},
                  {QStringLiteral("ip"), ipJson},
                  {QStringLiteral("wpsPin"), Pin(d)}};
    o.insert(bridge ? QStringLiteral("station") : QStringLiteral("wireless"), w);
    return o;
}

void PutState(QJsonObject &doc, const TSessionData &data)
{
    const QJsonObject state = StateJson(data);
    // Each state key is copied in, replacing any key of the same name already in the document.
    for (auto it = state.begin(); it != state.end(); ++it)
        doc.insert(it.key(), it.value());
}

QStringList StateLines(const TSessionData &d)
{
    QStringList out;
    const bool bridge = d.DeviceMode == DEVICE_WBRIDGE;
    out << QStringLiteral("mode:      %1").arg(bridge ? QStringLiteral("bridge") : QStringLiteral("ap"));
    const IpConfig &ip = d.CurIPSettings;
    // With DHCP the line shows no addresses.
    if (ip.IP_MODE != 0)
        out << QStringLiteral("ip:        dhcp");
    else
        out << QStringLiteral("ip:        %1 netmask %2 gateway %3")
                   .arg(IpText(ip.LAN_IP), IpText(ip.LAN_NETMASK), IpText(ip.LAN_GATEWAY));
    const WlConfig &wl = d.CurWlConfig;
    const QString prefix = bridge ? QStringLiteral("station:   ") : QStringLiteral("wireless:  ");
    QString line = prefix + QStringLiteral("ssid \"%1\" security %2")
                                .arg(TerminalText(FieldText(wl.WL_SSID)), QLatin1String(SecurityName(wl.WL_SECURITY_MODE)));
    if (!bridge)
        line += QStringLiteral(" channel %1").arg(wl.WL_STD_CH);
    out << line;
    // A bridge's PIN text as its bytes: ones that are no UTF-8 show escaped.
    out << QStringLiteral("wps-pin:   %1")
               .arg(TerminalText(d.DeviceMode == DEVICE_WBRIDGE ? FieldText(d.DevicePinText) : Pin(d).toUtf8()));
    return out;
}

QJsonArray SurveyJson(const QList<SurveyEntry> &list)
{
    QJsonArray out;
    for (const SurveyEntry &e : list) {
        QJsonObject o{{QStringLiteral("bssid"), FormatMAC(e.Bssid)},
                      {QStringLiteral("signal"), e.Signal},
                      {QStringLiteral("channel"), e.Channel},
                      {QStringLiteral("encryption"), e.Encryption},
                      {QStringLiteral("authentication"), e.Authentication},
                      {QStringLiteral("wps"), e.Wps}};
        PutSsid(o, e.Ssid);
        out.append(o);
    }
    return out;
}

QStringList SurveyLines(const QList<SurveyEntry> &list)
{
    QStringList out;
    // Signal and channel are padded to three places, e.g. "  7%  ch  11", and WPS networks get a
    // suffix.
    for (const SurveyEntry &e : list)
        out << QStringLiteral("%1  %2%  ch %3  %4%5")
                   .arg(FormatMAC(e.Bssid))
                   .arg(e.Signal, 3)
                   .arg(e.Channel, 3)
                   .arg(TerminalText(e.Ssid), e.Wps ? QStringLiteral("  (WPS)") : QString());
    return out;
}

} // namespace CtlReport
