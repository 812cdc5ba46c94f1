#include "uipv4text.h"

#include <arpa/inet.h>
#include <netinet/in.h>

QString CIPv4Text::Format(std::uint32_t address)
{
    in_addr a{};
    a.s_addr = htonl(address);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &a, text, sizeof text);
    return QString::fromLatin1(text);
}

std::optional<std::uint32_t> CIPv4Text::Parse(const QString &text)
{
    // inet_pton stops at a NUL; text after one must not slip through, and
    // characters beyond Latin-1 would turn into '?' and fail anyway.
    if (text.size() >= INET_ADDRSTRLEN || text.contains(QChar(u'\0')))
        return std::nullopt;
    in_addr a{};
    if (::inet_pton(AF_INET, text.toLatin1().constData(), &a) != 1)
        return std::nullopt;
    return ntohl(a.s_addr);
}
