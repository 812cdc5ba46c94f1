/*
 * Loads a JSON plan in one pass. The file is parsed, its top-level keys and version are checked
 * and the common password file is read; then each unit entry is checked in order for a name not
 * seen before, a password, only known keys, a wanted state that parses and passes Check, and a
 * static address no earlier entry holds. The first fault stops the load with a message that starts
 * with the path and names the entry, and entries accepted before it stay in the list.
 */
#include "uctlplan.h"

#include "uctlsecret.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

// Writes the message and returns false, so that every check can end in one `return Fail(...)`;
// error is written without a test, so callers must pass a real pointer.
bool Fail(QString *error, const QString &text)
{
    *error = text;
    return false;
}

} // namespace

bool CCtlPlan::Load(const QString &path, QString *error)
{
    // Cleared first so that loading a second plan does not add to the entries of the last one.
    m_entries.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Fail(error, QStringLiteral("cannot read %1: %2").arg(path, f.errorString()));
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &parse);
    if (parse.error != QJsonParseError::NoError)
        return Fail(error, QStringLiteral("%1: offset %2: %3").arg(path).arg(parse.offset).arg(parse.errorString()));
    if (!doc.isObject())
        return Fail(error, QStringLiteral("%1: a plan is an object").arg(path));
    const QJsonObject top = doc.object();
    // Any key besides these three fails the plan, so a mistyped key is reported rather than
    // silently ignored.
    for (const QString &k : top.keys())
        if (k != QLatin1String("version") && k != QLatin1String("passwordFile") && k != QLatin1String("units"))
            return Fail(error, QStringLiteral("%1: unknown key \"%2\"").arg(path, k));
    // toInt(-1) turns a missing or non-integer version into -1, which can never equal Version.
    if (top.value(QLatin1String("version")).toInt(-1) != Version)
        return Fail(error, QStringLiteral("%1: version must be %2").arg(path).arg(Version));
    // Password file names are resolved against the plan's own folder, not the working directory;
    // an absolute name is kept as it is.
    const QDir folder = QFileInfo(path).absoluteDir();
    // Writes out only when the file was read, and otherwise fails with the entry's position, e.g.
    // "units[2].passwordFile".
    auto password = [&](const QJsonValue &v, const QString &where, QString &out) {
        if (!v.isString())
            return Fail(error, QStringLiteral("%1: %2: no password file").arg(path, where));
        QString why;
        const auto text = ReadSecretFile(folder.absoluteFilePath(v.toString()), &why);
        if (!text)
            return Fail(error, QStringLiteral("%1: %2: %3").arg(path, where, why));
        out = *text;
        return true;
    };
    QString common;
    // The common file is read whenever the key is present, even if every unit names its own, so an
    // unreadable common file fails the whole plan.
    const bool haveCommon = top.contains(QLatin1String("passwordFile"));
    if (haveCommon && !password(top.value(QLatin1String("passwordFile")), QStringLiteral("passwordFile"), common))
        return false;
    // A missing, non-array or empty list is refused, so a loaded plan always has at least one
    // entry.
    if (!top.value(QLatin1String("units")).isArray() || top.value(QLatin1String("units")).toArray().isEmpty())
        return Fail(error, QStringLiteral("%1: units must be a list of units").arg(path));
    const QJsonArray units = top.value(QLatin1String("units")).toArray();
    QSet<QString> seen;
    QHash<std::uint32_t, QString> addresses; // static address: the entry that has it
    for (qsizetype i = 0; i < units.size(); ++i) {
        const QString where = QStringLiteral("units[%1]").arg(i);
        if (!units[i].isObject())
            return Fail(error, QStringLiteral("%1: %2: must be an object").arg(path, where));
        // A copy, so that take() can remove "unit" and "passwordFile"; the keys left over are the
        // ones checked against mode, ip and wireless below.
        QJsonObject o = units[i].toObject();
        TPlanEntry e;
        e.Unit = o.take(QLatin1String("unit")).toString();
        if (e.Unit.isEmpty())
            return Fail(error, QStringLiteral("%1: %2.unit: a MAC or a name is needed").arg(path, where));
        // Compared upper-cased, so one MAC written once in lower and once in upper case, or one
        // name in two cases, counts as planned twice.
        if (seen.contains(e.Unit.toUpper()))
            return Fail(error, QStringLiteral("%1: %2.unit: %3 is planned twice").arg(path, where, e.Unit));
        seen.insert(e.Unit.toUpper());
        if (o.contains(QLatin1String("passwordFile"))) {
            if (!password(o.take(QLatin1String("passwordFile")), where + QStringLiteral(".passwordFile"), e.Password))
                return false;
        } else if (haveCommon) {
            e.Password = common;
        } else {
            return Fail(error, QStringLiteral("%1: %2: no passwordFile for this unit or for all").arg(path, where));
        }
        for (const QString &k : o.keys())
            if (k != QLatin1String("mode") && k != QLatin1String("ip") && k != QLatin1String("wireless"))
                return Fail(error, QStringLiteral("%1: %2: unknown key \"%3\"").arg(path, where, k));
        QString why;
        if (!e.Wanted.FromJson(o, where, &why))
            return Fail(error, QStringLiteral("%1: %2").arg(path, why));
        // A plan that loads holds only wanted states that pass Check as well as FromJson.
        if (const auto bad = e.Wanted.Check(0))
            return Fail(error, QStringLiteral("%1: %2: %3").arg(path, where, *bad));
        // Two units with one address would both answer for it on the LAN.
        if (e.Wanted.HasIp && !e.Wanted.Dhcp) {
            if (addresses.contains(e.Wanted.Address))
                return Fail(error, QStringLiteral("%1: %2.ip: %3 is planned for %4 too")
                                       .arg(path, where, IpText(e.Wanted.Address), addresses.value(e.Wanted.Address)));
            addresses.insert(e.Wanted.Address, where);
        }
        // Appended only after every check on the entry has passed.
        m_entries.append(e);
    }
    return true;
}
