#include "uiphelp.h"

#include "platform/uipv4text.h"
#include "platform/unetinterfaces.h"

#include <algorithm>

bool ParseMacText(const QString &text, std::uint8_t mac[6])
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 6)
        return false;
    std::uint8_t out[6];
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        const uint v = parts[i].toUInt(&ok, 16);
        if (!ok || parts[i].size() != 2 || v > 0xFF)
            return false;
        out[i] = static_cast<std::uint8_t>(v);
    }
    std::copy(out, out + 6, mac);
    return true;
}

std::optional<QList<TAdapterInfo>> ReadAdapters()
{
    const auto all = CNetInterfaces::Read();
    if (!all)
        return std::nullopt;

    QList<TAdapterInfo> adapters;
    for (const TNetInterface &iface : *all) {
        if (iface.Has(TNetInterface::Loopback) || !iface.Has(TNetInterface::Up)
            || !iface.Has(TNetInterface::CanBroadcast))
            continue;
        TAdapterInfo info;
        if (iface.HardwareAddress.size() == 6)
            std::copy(iface.HardwareAddress.begin(), iface.HardwareAddress.end(), info.Mac);
        info.Description = iface.Name;
        for (const TNetAddress &entry : iface.Addresses)
            info.Addresses.append({CIPv4Text::Format(entry.Ip), CIPv4Text::Format(entry.Netmask)});
        adapters.append(info);
    }
    return adapters;
}
