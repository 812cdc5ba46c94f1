#include "ufaultplan.h"

#include "protocol/upacket.h"

namespace {

struct OpcodeAlias
{
    const char *name;
    std::uint8_t opcode;
};

constexpr OpcodeAlias kOpcodes[] = {
    {"discover", OP_DISCOVER},         {"login", OP_LOGIN},
    {"logout", OP_LOGOUT},             {"get-config", OP_GET_CONFIG},
    {"set-config", OP_SET_CONFIG},     {"site-survey", OP_SITE_SURVEY},
    {"station-get-config", OP_STATION_GET_CONFIG}, {"station-set-config", OP_STATION_SET_CONFIG},
};

constexpr struct
{
    const char *name;
    MalformedKind kind;
} kMalformed[] = {{"short", MalformedKind::Short},
                  {"magic", MalformedKind::Magic},
                  {"version", MalformedKind::Version},
                  {"length", MalformedKind::Length},
                  {"tlv", MalformedKind::Tlv}};

bool Number(const QString &text, qint64 max, qint64 &out)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (!ok || v < 0 || v > max)
        return false;
    out = v;
    return true;
}

bool Matches(const Fault &f, std::uint8_t opcode)
{
    return f.Opcode < 0 || f.Opcode == opcode;
}

} // namespace

QString CFaultPlan::MalformedName(MalformedKind kind)
{
    for (const auto &m : kMalformed)
        if (m.kind == kind)
            return QString::fromLatin1(m.name);
    return {};
}

std::optional<Fault> CFaultPlan::Parse(const QString &text, QString *error)
{
    auto fail = [&](const QString &why) -> std::optional<Fault> {
        if (error)
            *error = QStringLiteral("bad fault \"%1\": %2").arg(text, why);
        return std::nullopt;
    };
    Fault f;
    f.Text = text;
    QString body = text.trimmed();
    const qsizetype at = body.indexOf('@');
    if (at >= 0) {
        const QString op = body.mid(at + 1);
        body = body.left(at);
        qint64 n = 0;
        if (Number(op, 255, n)) {
            f.Opcode = static_cast<int>(n);
        } else {
            for (const OpcodeAlias &a : kOpcodes)
                if (op == QLatin1String(a.name))
                    f.Opcode = a.opcode;
            if (f.Opcode < 0)
                return fail(QStringLiteral("unknown opcode \"%1\"").arg(op));
        }
    }
    const qsizetype colon = body.indexOf(':');
    const QString kind = colon < 0 ? body : body.left(colon);
    const QString arg = colon < 0 ? QString() : body.mid(colon + 1);
    const bool hasArg = colon >= 0;
    qint64 n = 0;
    if (kind == QLatin1String("drop-first") || kind == QLatin1String("lose-first")) {
        if (!hasArg || !Number(arg, 1000000, n) || n == 0)
            return fail(QStringLiteral("%1 needs a count of at least 1").arg(kind));
        f.Kind = kind == QLatin1String("drop-first") ? FaultKind::DropFirst : FaultKind::LoseFirst;
        f.Count = static_cast<int>(n);
    } else if (kind == QLatin1String("drop-after")) {
        if (!hasArg || !Number(arg, 1000000, n))
            return fail(QStringLiteral("drop-after needs a count (0 to 1000000)"));
        f.Kind = FaultKind::DropAfter;
        f.Count = static_cast<int>(n);
    } else if (kind == QLatin1String("drop-all") || kind == QLatin1String("twice")
               || kind == QLatin1String("refuse")) {
        if (hasArg)
            return fail(QStringLiteral("%1 takes no argument").arg(kind));
        f.Kind = kind == QLatin1String("drop-all") ? FaultKind::DropAll
                 : kind == QLatin1String("twice")  ? FaultKind::Twice
                                                   : FaultKind::Refuse;
    } else if (kind == QLatin1String("delay")) {
        if (!hasArg || !Number(arg, 600000, n))
            return fail(QStringLiteral("delay needs milliseconds (0 to 600000)"));
        f.Kind = FaultKind::Delay;
        f.DelayMs = static_cast<int>(n);
    } else if (kind == QLatin1String("second-mac")) {
        QString why;
        if (!hasArg || !ParseMac(arg, f.Mac, &why))
            return fail(hasArg ? why : QStringLiteral("second-mac needs a MAC address"));
        f.Kind = FaultKind::SecondMac;
    } else if (kind == QLatin1String("malformed")) {
        bool found = false;
        for (const auto &m : kMalformed)
            if (arg == QLatin1String(m.name)) {
                f.Bad = m.kind;
                found = true;
            }
        if (!found)
            return fail(QStringLiteral("malformed needs short, magic, version, length or tlv"));
        f.Kind = FaultKind::Malformed;
    } else if (kind == QLatin1String("stray-event")) {
        if (arg == QLatin1String("end"))
            f.EndEvent = true;
        else if (Number(arg, 0xFFFFFFFFLL, n))
            f.Status = static_cast<std::uint32_t>(n);
        else
            return fail(QStringLiteral("stray-event needs a WPS status number or \"end\""));
        f.Kind = FaultKind::StrayEvent;
    } else if (kind == QLatin1String("loss")) {
        bool ok = false;
        const double percent = arg.toDouble(&ok);
        if (!hasArg || !ok || percent < 0 || percent > 100)
            return fail(QStringLiteral("loss needs a percentage (0 to 100)"));
        f.Kind = FaultKind::Loss;
        f.LossPercent = percent;
    } else {
        return fail(QStringLiteral("unknown kind \"%1\"").arg(kind));
    }
    return f;
}

bool CFaultPlan::Refuses(std::uint8_t opcode) const
{
    for (const Slot &s : m_faults)
        if (s.F.Kind == FaultKind::Refuse && Matches(s.F, opcode))
            return true;
    return false;
}

bool CFaultPlan::Draw(const Fault &f)
{
    return std::uniform_real_distribution<double>(0, 100)(m_random) < f.LossPercent;
}

std::optional<QString> CFaultPlan::LosesRequest(std::uint8_t opcode)
{
    std::optional<QString> why;
    for (Slot &s : m_faults) {
        if (!Matches(s.F, opcode))
            continue;
        bool lost = false;
        if (s.F.Kind == FaultKind::Loss)
            lost = Draw(s.F);
        else if (s.F.Kind == FaultKind::LoseFirst)
            lost = s.Lost++ < s.F.Count;
        if (lost && !why)
            why = s.F.Text;
    }
    return why;
}

ReplyPlan CFaultPlan::Next(std::uint8_t opcode)
{
    ReplyPlan plan;
    for (Slot &s : m_faults) {
        const Fault &f = s.F;
        if (!Matches(f, opcode))
            continue;
        ++s.Seen;
        switch (f.Kind) {
        case FaultKind::DropFirst:
            if (s.Seen <= f.Count && !plan.Drop) {
                plan.Drop = true;
                plan.Why = f.Text;
            }
            break;
        case FaultKind::DropAfter:
            if (s.Seen > f.Count && !plan.Drop) {
                plan.Drop = true;
                plan.Why = f.Text;
            }
            break;
        case FaultKind::DropAll:
            if (!plan.Drop) {
                plan.Drop = true;
                plan.Why = f.Text;
            }
            break;
        case FaultKind::Delay:
            plan.DelayMs += f.DelayMs;
            break;
        case FaultKind::Twice:
            plan.Copies = 2;
            break;
        case FaultKind::SecondMac:
            plan.Mac = f.Mac;
            break;
        case FaultKind::Malformed:
            plan.Malformed = f.Bad;
            break;
        case FaultKind::StrayEvent:
            plan.Stray.append(StrayEvent{f.EndEvent, f.Status});
            break;
        case FaultKind::Loss:
            if (Draw(f) && !plan.Drop) {
                plan.Drop = true;
                plan.Why = f.Text;
            }
            break;
        case FaultKind::Refuse:
        case FaultKind::LoseFirst:
            break;
        }
    }
    return plan;
}
