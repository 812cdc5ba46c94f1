#include "uiphelp.h"

#include <QNetworkInterface>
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
    QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    if (all.isEmpty())
        return std::nullopt;
    std::stable_sort(all.begin(), all.end(),
                     [](const QNetworkInterface &a, const QNetworkInterface &b) { return a.index() < b.index(); });

    QList<TAdapterInfo> adapters;
    for (const QNetworkInterface &iface : all) {
        const auto flags = iface.flags();
        if (flags.testFlag(QNetworkInterface::IsLoopBack) || !flags.testFlag(QNetworkInterface::IsUp)
            || !flags.testFlag(QNetworkInterface::CanBroadcast))
            continue;
        TAdapterInfo info;
        ParseMacText(iface.hardwareAddress(), info.Mac);
        info.Description = iface.name();
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            info.Addresses.append({ip.toString(), entry.netmask().toString()});
        }
        adapters.append(info);
    }
    return adapters;
}
