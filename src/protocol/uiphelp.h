#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

// The host's IPv4 adapters as the interface scan needs them.

struct TAdapterAddress
{
    QString Address; // dotted IPv4
    QString Mask;    // dotted IPv4
};

struct TAdapterInfo
{
    std::uint8_t Mac[6] = {};
    QString Description; // the interface name; sockets bind to the device by it
    QList<TAdapterAddress> Addresses;
};

// Interfaces in index order with their IPv4 addresses in the kernel's order.
// Loopback, interfaces that are down and interfaces that cannot broadcast are
// left out. Nothing when the kernel's list cannot be read.
std::optional<QList<TAdapterInfo>> ReadAdapters();

// Parses "AA:BB:CC:DD:EE:FF" (a hardware address text); false leaves mac
// untouched.
bool ParseMacText(const QString &text, std::uint8_t mac[6]);
