#include "uunitconfig.h"

#include "platform/uipv4text.h"
#include "ufaultplan.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

namespace UnitConfig {

void LineColumn(const QByteArray &text, qsizetype offset, int &line, int &column)
{
    offset = std::clamp<qsizetype>(offset, 0, text.size());
    const QByteArray before = text.left(offset);
    line = static_cast<int>(before.count('\n')) + 1;
    const qsizetype lineStart = before.lastIndexOf('\n') + 1;
    column = static_cast<int>(QString::fromUtf8(before.mid(lineStart)).toUcs4().size()) + 1;
}

namespace {

// Reads the values of one JSON object, remembering the first error with the
// path of the value it concerns.
class Reader
{
public:
    Reader(const QJsonObject &object, QString path, QString *error)
        : m_object(object), m_path(std::move(path)), m_error(error)
    {
    }

    bool Failed() const { return m_failed; }
    const QString &Path() const { return m_path; }

    void Fail(const QString &key, const QString &what)
    {
        if (!m_failed && m_error)
            *m_error = QStringLiteral("%1: %2").arg(Sub(key), what);
        m_failed = true;
    }

    QString Sub(const QString &key) const { return m_path.isEmpty() ? key : m_path + '.' + key; }

    // Unknown keys are errors: a misspelt key would otherwise be ignored.
    void Only(std::initializer_list<const char *> keys)
    {
        QSet<QString> known;
        for (const char *k : keys)
            known.insert(QString::fromLatin1(k));
        for (auto it = m_object.begin(); it != m_object.end(); ++it)
            if (!known.contains(it.key()))
                Fail(it.key(), QStringLiteral("unknown key"));
    }

    bool Has(const char *key) const { return m_object.contains(QLatin1String(key)); }
    QJsonValue Value(const char *key) const { return m_object.value(QLatin1String(key)); }

    void Int(const char *key, int &out, qint64 min, qint64 max)
    {
        if (!Has(key))
            return;
        const QJsonValue v = Value(key);
        const double d = v.toDouble();
        if (!v.isDouble() || d != static_cast<double>(static_cast<qint64>(d)) || d < min || d > max) {
            Fail(key, QStringLiteral("must be an integer from %1 to %2").arg(min).arg(max));
            return;
        }
        out = static_cast<int>(d);
    }

    void UInt32(const char *key, std::uint32_t &out, qint64 max)
    {
        if (!Has(key))
            return;
        const QJsonValue j = Value(key);
        const double d = j.toDouble();
        if (!j.isDouble() || d != static_cast<double>(static_cast<qint64>(d)) || d < 0 || d > max) {
            Fail(key, QStringLiteral("must be an integer from 0 to %1").arg(max));
            return;
        }
        out = static_cast<std::uint32_t>(static_cast<qint64>(d));
    }

    void Bool(const char *key, bool &out)
    {
        if (!Has(key))
            return;
        if (!Value(key).isBool()) {
            Fail(key, QStringLiteral("must be true or false"));
            return;
        }
        out = Value(key).toBool();
    }

    // Texts travel as TLV values, so they are bytes (UTF-8) of bounded length.
    void Text(const char *key, QByteArray &out, int minLength, int maxLength)
    {
        if (!Has(key))
            return;
        if (!Value(key).isString()) {
            Fail(key, QStringLiteral("must be a text"));
            return;
        }
        const QByteArray bytes = Value(key).toString().toUtf8();
        if (bytes.size() < minLength || bytes.size() > maxLength) {
            Fail(key, QStringLiteral("must have %1 to %2 bytes").arg(minLength).arg(maxLength));
            return;
        }
        out = bytes;
    }

    // A network name is bytes and need not be UTF-8: "ssid" gives it as
    // text, "ssidHex" as hex digits, two per byte (one of them at most).
    void Ssid(QByteArray &out)
    {
        if (Has("ssid") && Has("ssidHex")) {
            Fail(QStringLiteral("ssidHex"), QStringLiteral("cannot go with ssid"));
            return;
        }
        Text("ssid", out, 0, 32);
        if (!Has("ssidHex"))
            return;
        static const QRegularExpression hex(QStringLiteral("^([0-9A-Fa-f]{2}){0,32}$"));
        if (!Value("ssidHex").isString() || !hex.match(Value("ssidHex").toString()).hasMatch()) {
            Fail(QStringLiteral("ssidHex"), QStringLiteral("must be 0 to 32 bytes as hex digits"));
            return;
        }
        out = QByteArray::fromHex(Value("ssidHex").toString().toLatin1());
    }

    void Address(const char *key, std::uint32_t &out)
    {
        if (!Has(key))
            return;
        const auto a = Value(key).isString() ? CIPv4Text::Parse(Value(key).toString()) : std::nullopt;
        if (!a) {
            Fail(key, QStringLiteral("must be a dotted IPv4 address"));
            return;
        }
        out = *a;
    }

    void Mac(const char *key, std::uint8_t *out)
    {
        if (!Has(key))
            return;
        QString why;
        MacAddress mac{};
        if (!Value(key).isString() || !ParseMac(Value(key).toString(), mac, &why)) {
            Fail(key, Value(key).isString() ? why : QStringLiteral("must be a MAC address text"));
            return;
        }
        std::copy(mac.begin(), mac.end(), out);
    }

    bool Object(const char *key, QJsonObject &out)
    {
        if (!Has(key))
            return false;
        if (!Value(key).isObject()) {
            Fail(key, QStringLiteral("must be an object"));
            return false;
        }
        out = Value(key).toObject();
        return true;
    }

    bool Array(const char *key, QJsonArray &out)
    {
        if (!Has(key))
            return false;
        if (!Value(key).isArray()) {
            Fail(key, QStringLiteral("must be an array"));
            return false;
        }
        out = Value(key).toArray();
        return true;
    }

    // For an error whose text the caller has written already.
    void MarkFailed() { m_failed = true; }

    // Errors of a nested reader become ours.
    void Take(const Reader &inner)
    {
        if (inner.Failed())
            m_failed = true;
    }

private:
    QJsonObject m_object;
    QString m_path;
    QString *m_error;
    bool m_failed = false;
};

bool ObjectAt(const QJsonArray &array, int i, const QString &path, QJsonObject &out, QString *error)
{
    if (!array.at(i).isObject()) {
        if (error)
            *error = QStringLiteral("%1[%2]: must be an object").arg(path).arg(i);
        return false;
    }
    out = array.at(i).toObject();
    return true;
}

void ReadMode(Reader &r, int &mode)
{
    if (!r.Has("mode"))
        return;
    const QJsonValue v = r.Value("mode");
    if (v == QJsonValue(QStringLiteral("ap")) || v == QJsonValue(DEVICE_AP))
        mode = DEVICE_AP;
    else if (v == QJsonValue(QStringLiteral("bridge")) || v == QJsonValue(DEVICE_WBRIDGE))
        mode = DEVICE_WBRIDGE;
    else
        r.Fail(QStringLiteral("mode"), QStringLiteral("must be \"ap\" (1) or \"bridge\" (2)"));
}

void ReadIp(Reader &parent, UnitIp &ip, QString *error)
{
    QJsonObject o;
    if (!parent.Object("ip", o))
        return;
    Reader r(o, parent.Sub(QStringLiteral("ip")), error);
    r.Only({"dhcp", "address", "netmask", "gateway"});
    r.Bool("dhcp", ip.Dhcp);
    r.Address("address", ip.Address);
    r.Address("netmask", ip.Netmask);
    r.Address("gateway", ip.Gateway);
    parent.Take(r);
}

void ReadWireless(Reader &parent, const char *key, UnitWireless &w, QString *error)
{
    QJsonObject o;
    if (!parent.Object(key, o))
        return;
    Reader r(o, parent.Sub(QString::fromLatin1(key)), error);
    r.Only({"ssid", "ssidHex", "channel", "extChannel", "channels", "wirelessMode", "security", "wepAuth",
            "wepKeyLength", "wepKey", "wpaMode", "wpaCipher", "wpaPassphrase"});
    r.Ssid(w.Ssid);
    r.Int("channel", w.Channel, 0, 255);
    r.Int("extChannel", w.ExtChannel, 0, 255);
    QJsonArray channels;
    if (r.Array("channels", channels)) {
        QByteArray list;
        for (const QJsonValue &c : std::as_const(channels)) {
            const double d = c.toDouble();
            if (!c.isDouble() || d < 1 || d > 255 || d != static_cast<int>(d)) {
                r.Fail(QStringLiteral("channels"), QStringLiteral("must hold integers from 1 to 255"));
                break;
            }
            list.append(static_cast<char>(static_cast<int>(d)));
        }
        if (list.size() > 255)
            r.Fail(QStringLiteral("channels"), QStringLiteral("holds more than 255 channels"));
        w.Channels = list;
    }
    r.Int("wirelessMode", w.WirelessMode, 0, 255);
    r.Int("security", w.Security, 0, 255);
    r.Int("wepAuth", w.WepAuth, 0, 255);
    r.Int("wepKeyLength", w.WepKeyLength, 0, 255);
    r.Text("wepKey", w.WepKey, 0, 127);
    r.Int("wpaMode", w.WpaMode, 0, 255);
    r.Int("wpaCipher", w.WpaCipher, 0, 255);
    r.Text("wpaPassphrase", w.WpaPassphrase, 0, 127);
    parent.Take(r);
}

void ReadSettings(Reader &r, UnitSettings &s, QString *error)
{
    ReadMode(r, s.Mode);
    ReadIp(r, s.Ip, error);
    ReadWireless(r, "wireless", s.Wireless, error);
    ReadWireless(r, "station", s.Station, error);
}

// A list of objects under key: each read by readOne through a Reader named
// after its place ("survey[2]"); the list is replaced only when key is there.
template <typename T, typename ReadOne>
void ReadObjectList(Reader &parent, const char *key, QList<T> &out, QString *error, ReadOne readOne)
{
    QJsonArray list;
    if (!parent.Array(key, list))
        return;
    out.clear();
    const QString path = parent.Sub(QString::fromLatin1(key));
    for (int i = 0; i < list.size() && !parent.Failed(); ++i) {
        QJsonObject o;
        if (!ObjectAt(list, i, path, o, error)) {
            parent.MarkFailed();
            return;
        }
        Reader r(o, QStringLiteral("%1[%2]").arg(path).arg(i), error);
        const T item = readOne(r);
        parent.Take(r);
        out.append(item);
    }
}

void ReadSurvey(Reader &parent, QList<SurveyEntry> &survey, QString *error)
{
    ReadObjectList(parent, "survey", survey, error, [](Reader &r) {
        r.Only({"ssid", "ssidHex", "bssid", "signal", "channel", "encryption", "authentication", "wps", "flag0",
                "flag47"});
        SurveyEntry e;
        r.Ssid(e.Ssid);
        r.Mac("bssid", e.Bssid);
        r.Int("signal", e.Signal, 0, 100);
        r.Int("channel", e.Channel, 0, 255);
        int encryption = 0, authentication = 0, flag47 = 1;
        r.Int("encryption", encryption, 0, 255);
        r.Int("authentication", authentication, 0, 255);
        r.Int("flag47", flag47, 0, 255);
        e.Encryption = static_cast<std::uint8_t>(encryption);
        e.Authentication = static_cast<std::uint8_t>(authentication);
        e.Flag47 = static_cast<std::uint8_t>(flag47);
        r.Bool("wps", e.Wps);
        r.Bool("flag0", e.Flag0);
        return e;
    });
}

void ReadWpsScript(Reader &parent, QList<WpsStep> &script, QString *error)
{
    if (!parent.Has("wpsScript"))
        return;
    const QJsonValue v = parent.Value("wpsScript");
    if (v.isString()) {
        script = WpsScriptByName(v.toString());
        if (script.isEmpty())
            parent.Fail(QStringLiteral("wpsScript"),
                        QStringLiteral("unknown script \"%1\" (one of %2, or a list of steps)")
                            .arg(v.toString(), WpsScriptNames().join(", ")));
        return;
    }
    ReadObjectList(parent, "wpsScript", script, error, [](Reader &r) {
        r.Only({"status", "afterMs"});
        WpsStep step;
        r.UInt32("status", step.Status, 0xFFFFFFFFLL);
        r.Int("afterMs", step.AfterMs, 0, 3600000);
        return step;
    });
}

void ReadFaults(Reader &r, QStringList &faults)
{
    QJsonArray list;
    if (!r.Array("faults", list))
        return;
    faults.clear();
    for (const QJsonValue &v : std::as_const(list)) {
        QString why;
        if (!v.isString() || !CFaultPlan::Parse(v.toString(), &why)) {
            r.Fail(QStringLiteral("faults"), v.isString() ? why : QStringLiteral("must hold texts"));
            return;
        }
        faults.append(v.toString());
    }
}

bool ParseUnit(const QJsonObject &o, int index, UnitModel &u, QString *error)
{
    Reader r(o, QStringLiteral("units[%1]").arg(index), error);
    r.Only({"mac", "name", "password", "mode", "ip", "wireless", "station", "wpsPin", "wpsPinText",
            "survey", "sessionPort", "idleTimeoutMs", "applyDelayMs", "refuseDelayMs", "wpsScript",
            "faults", "answersEveryLogin"});
    u = FactoryUnit(DefaultMac(index));
    r.Mac("mac", u.Mac.data());
    r.Text("name", u.Name, 0, 255);
    r.Text("password", u.Password, 0, 255);
    ReadSettings(r, u.Settings, error);
    r.UInt32("wpsPin", u.WpsPin, 99999999);
    if (r.Has("wpsPin") && !r.Has("wpsPinText"))
        u.WpsPinText = QByteArray::number(u.WpsPin).rightJustified(8, '0');
    r.Text("wpsPinText", u.WpsPinText, 0, 255);
    ReadSurvey(r, u.Survey, error);
    int port = u.SessionPort;
    r.Int("sessionPort", port, 0, 65535);
    u.SessionPort = static_cast<std::uint16_t>(port);
    r.Int("idleTimeoutMs", u.IdleTimeoutMs, 0, 86400000);
    r.Int("applyDelayMs", u.ApplyDelayMs, 0, 600000);
    r.Int("refuseDelayMs", u.RefuseDelayMs, 0, 600000);
    ReadWpsScript(r, u.WpsScript, error);
    ReadFaults(r, u.Faults);
    r.Bool("answersEveryLogin", u.AnswersEveryLogin);
    return !r.Failed();
}

bool ParseDocument(const QByteArray &json, const QString &source, QJsonObject &root, QString *error)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    if (pe.error != QJsonParseError::NoError) {
        int line = 0, column = 0;
        LineColumn(json, pe.offset, line, column);
        if (error)
            *error = QStringLiteral("%1:%2:%3: %4").arg(source).arg(line).arg(column).arg(pe.errorString());
        return false;
    }
    if (!doc.isObject()) {
        if (error)
            *error = QStringLiteral("%1: the top level must be an object").arg(source);
        return false;
    }
    root = doc.object();
    return true;
}

bool ReadFile(const QString &path, QByteArray &data, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1: cannot read: %2").arg(path, f.errorString());
        return false;
    }
    data = f.readAll();
    return true;
}

QJsonObject IpJson(const UnitIp &ip)
{
    return {{"dhcp", ip.Dhcp},
            {"address", CIPv4Text::Format(ip.Address)},
            {"netmask", CIPv4Text::Format(ip.Netmask)},
            {"gateway", CIPv4Text::Format(ip.Gateway)}};
}

QJsonObject WirelessJson(const UnitWireless &w)
{
    QJsonArray channels;
    for (char c : w.Channels)
        channels.append(static_cast<std::uint8_t>(c));
    // The name exactly as the unit was sent it: as text when that is what
    // it is, otherwise as hex.
    const QString text = QString::fromUtf8(w.Ssid);
    QJsonObject o{{"channel", w.Channel},
                  {"extChannel", w.ExtChannel},
                  {"channels", channels},
                  {"wirelessMode", w.WirelessMode},
                  {"security", w.Security},
                  {"wepAuth", w.WepAuth},
                  {"wepKeyLength", w.WepKeyLength},
                  {"wepKey", QString::fromUtf8(w.WepKey)},
                  {"wpaMode", w.WpaMode},
                  {"wpaCipher", w.WpaCipher},
                  {"wpaPassphrase", QString::fromUtf8(w.WpaPassphrase)}};
    if (text.toUtf8() == w.Ssid)
        o.insert(QLatin1String("ssid"), text);
    else
        o.insert(QLatin1String("ssidHex"), QString::fromLatin1(w.Ssid.toHex()));
    return o;
}

} // namespace

bool Parse(const QByteArray &json, const QString &source, QList<UnitModel> &units, QString *error)
{
    QJsonObject root;
    if (!ParseDocument(json, source, root, error))
        return false;
    QString why;
    Reader top(root, {}, &why);
    top.Only({"units"});
    QJsonArray list;
    if (!top.Failed() && !top.Array("units", list) && !top.Failed())
        top.Fail(QStringLiteral("units"), QStringLiteral("missing (a list of unit objects)"));
    if (!top.Failed() && list.isEmpty())
        top.Fail(QStringLiteral("units"), QStringLiteral("is empty"));
    QList<UnitModel> result;
    QSet<QString> macs;
    for (int i = 0; i < list.size() && !top.Failed(); ++i) {
        QJsonObject o;
        UnitModel u;
        if (!ObjectAt(list, i, QStringLiteral("units"), o, &why) || !ParseUnit(o, i, u, &why)) {
            top.MarkFailed();
            break;
        }
        if (macs.contains(MacText(u.Mac))) {
            why = QStringLiteral("units[%1].mac: %2 is used by an earlier unit").arg(i).arg(MacText(u.Mac));
            top.MarkFailed();
            break;
        }
        macs.insert(MacText(u.Mac));
        result.append(u);
    }
    if (top.Failed()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(source, why);
        return false;
    }
    units = result;
    return true;
}

bool Load(const QString &path, QList<UnitModel> &units, QString *error)
{
    QByteArray data;
    return ReadFile(path, data, error) && Parse(data, path, units, error);
}

bool LoadState(const QString &path, QList<UnitModel> &units, QString *error)
{
    if (!QFile::exists(path))
        return true;
    QByteArray data;
    QJsonObject root;
    if (!ReadFile(path, data, error) || !ParseDocument(data, path, root, error))
        return false;
    QString why;
    Reader top(root, {}, &why);
    top.Only({"units"});
    QJsonObject all;
    top.Object("units", all);
    QList<UnitModel> result = units;
    for (UnitModel &u : result) {
        const QString mac = MacText(u.Mac);
        if (top.Failed() || !all.contains(mac))
            continue;
        if (!all.value(mac).isObject()) {
            top.Fail(QStringLiteral("units.") + mac, QStringLiteral("must be an object"));
            break;
        }
        Reader r(all.value(mac).toObject(), QStringLiteral("units.") + mac, &why);
        r.Only({"mode", "ip", "wireless", "station"});
        ReadSettings(r, u.Settings, &why);
        top.Take(r);
    }
    if (top.Failed()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, why);
        return false;
    }
    units = result;
    return true;
}

bool SaveState(const QString &path, const QList<UnitModel> &units, QString *error)
{
    // Entries of units that this run does not emulate are kept.
    QJsonObject all;
    QByteArray old;
    QJsonObject oldRoot;
    if (QFile::exists(path) && ReadFile(path, old, nullptr) && ParseDocument(old, path, oldRoot, nullptr))
        all = oldRoot.value(QLatin1String("units")).toObject();
    for (const UnitModel &u : units) {
        const UnitSettings &s = u.Settings;
        all.insert(MacText(u.Mac), QJsonObject{{"mode", s.Mode == DEVICE_WBRIDGE ? "bridge" : "ap"},
                                               {"ip", IpJson(s.Ip)},
                                               {"wireless", WirelessJson(s.Wireless)},
                                               {"station", WirelessJson(s.Station)}});
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("%1: cannot write: %2").arg(path, f.errorString());
        return false;
    }
    f.write(QJsonDocument(QJsonObject{{"units", all}}).toJson());
    if (!f.commit()) {
        if (error)
            *error = QStringLiteral("%1: cannot write: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

} // namespace UnitConfig
