/*
 * Finds units by a discovery broadcast and resolves a unit named by the user to one of them.
 * Discover empties the list, sends the discovery through the engine, then waits out the whole
 * scaled time-out before taking the engine's device list, so units are only collected at the end.
 * Each unit's local address is matched to the engine's sockets to record the interface that heard
 * it. Find returns an index into that list, so it is meaningful only after a Discover and until
 * the next one.
 */
#include "uunitfinder.h"

#include "app/uutility.h"
#include "app/uwaitscale.h"
#include "platform/uipv4text.h"
#include "protocol/uformudp.h"

#include <QEventLoop>
#include <QTimer>

CUnitFinder::CUnitFinder(TFormUDP &engine) : m_engine(engine) {}

bool CUnitFinder::Discover(int timeoutMs)
{
    m_units.clear();
    if (!m_engine.SendDiscover(timeoutMs, true))
        return false;
    // A local event loop, so the engine's sockets keep being served while the call blocks for the
    // full wait.
    QEventLoop loop;
    // The engine's discovery wait is under the same factor.
    QTimer::singleShot(ScaledWait(timeoutMs), &loop, &QEventLoop::quit);
    loop.exec();
    QList<DeviceInfo> found;
    m_engine.GetDeviceList(found);
    for (const DeviceInfo &d : found) {
        TFoundUnit u{d, QString()};
        // Formatted as text because the sockets report their local address as text; if several
        // sockets share it, the last one's device is kept.
        const QString local = CIPv4Text::Format(d.LocalIP);
        for (const auto &socket : m_engine.Interfaces())
            if (socket->LocalIP() == local)
                u.Interface = socket->Device();
        m_units.append(u);
    }
    return true;
}

int CUnitFinder::Find(const QString &unit, QString *error) const
{
    std::uint8_t mac[6];
    // A text that parses as a MAC is only looked up by MAC and never falls back to a name match.
    if (ParseMacText(unit, mac)) {
        for (int i = 0; i < m_units.size(); ++i)
            if (std::memcmp(m_units[i].Info.Mac, mac, 6) == 0)
                return i;
        *error = QStringLiteral("no unit %1 answered").arg(FormatMAC(mac));
        return -1;
    }
    QList<int> hits;
    // Names are compared exactly, case included.
    for (int i = 0; i < m_units.size(); ++i)
        if (QString::fromUtf8(FieldText(m_units[i].Info.Name)) == unit)
            hits.append(i);
    if (hits.size() == 1)
        return hits.front();
    if (hits.isEmpty()) {
        *error = QStringLiteral("no unit named \"%1\" answered").arg(unit);
        return -1;
    }
    QStringList macs;
    for (int i : hits)
        macs << FormatMAC(m_units[i].Info.Mac);
    *error = QStringLiteral("several units are named \"%1\": %2; name one by its MAC")
                 .arg(unit, macs.join(QStringLiteral(", ")));
    return -1;
}
