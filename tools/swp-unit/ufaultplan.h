#pragma once

#include "uunitmodel.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>
#include <random>

// Injected faults of one unit. A fault is written KIND[:ARG][@OPCODE]; without
// @OPCODE it concerns every reply. Kinds:
//   drop-first:N     drop the first N replies
//   drop-all         drop every reply
//   drop-after:N     let the first N replies through, drop every later one
//   delay:MS         send replies MS milliseconds late
//   twice            send every reply twice
//   refuse           refuse the request: RESULT 0, nothing applied (replies
//                    that carry a RESULT: login, logout, set-config)
//   second-mac:MAC   replies carry MAC instead of the unit's
//   malformed:KIND   send, instead of the reply, one that is short (17 bytes),
//                    has a bad magic, a bad version, a wrong total length, or
//                    whose last TLV runs past the payload (tlv)
//   stray-event:S    before the reply, an event with WPS status S (a number),
//                    or with "end" a session-end event (the session stays)
//   lose-first:N     lose the first N requests on their way to the unit: it
//                    never hears them (replies are not counted)
//   loss:P           lose P percent of the requests on their way to the unit
//                    and P percent of its replies, at random; the draws come
//                    from the plan's seed, so a run can be replayed
// OPCODE is a number or one of discover, login, logout, get-config,
// set-config, site-survey, station-get-config, station-set-config.

enum class FaultKind { DropFirst, DropAfter, DropAll, Delay, Twice, Refuse, SecondMac, Malformed, StrayEvent, Loss, LoseFirst };
enum class MalformedKind { Short, Magic, Version, Length, Tlv };

struct Fault
{
    FaultKind Kind = FaultKind::DropAll;
    int Opcode = -1; // -1: every opcode
    int Count = 0;
    int DelayMs = 0;
    MacAddress Mac{};
    MalformedKind Bad = MalformedKind::Short;
    std::uint32_t Status = 0;
    bool EndEvent = false;
    double LossPercent = 0;
    QString Text;
};

struct StrayEvent
{
    bool End = false;
    std::uint32_t Status = 0;
};

// What happens to one reply.
struct ReplyPlan
{
    bool Drop = false;
    QString Why; // the fault that decided, for the printout
    int DelayMs = 0;
    int Copies = 1;
    std::optional<MacAddress> Mac;
    std::optional<MalformedKind> Malformed;
    QList<StrayEvent> Stray;
};

class CFaultPlan
{
public:
    static std::optional<Fault> Parse(const QString &text, QString *error);
    static QString MalformedName(MalformedKind kind);

    void Add(const Fault &fault) { m_faults.append(Slot{fault, 0, 0}); }
    bool IsEmpty() const { return m_faults.isEmpty(); }

    // The random draws of loss faults start from this seed.
    void Seed(std::uint64_t seed) { m_random.seed(seed); }

    bool Refuses(std::uint8_t opcode) const;
    // Whether a loss fault takes this request before the unit hears it (one
    // draw per call; a lose-first fault counts the request).
    std::optional<QString> LosesRequest(std::uint8_t opcode);
    // Decides the fate of the next reply of this opcode and counts it.
    ReplyPlan Next(std::uint8_t opcode);

private:
    struct Slot
    {
        Fault F;
        int Seen;
        int Lost = 0;
    };
    bool Draw(const Fault &f);

    QList<Slot> m_faults;
    std::mt19937_64 m_random;
};
