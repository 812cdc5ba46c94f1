#include "uformudpinstance.h"

#include "uformudp.h"

#include <QPointer>

namespace {
QPointer<TFormUDP> g_installed;
}

TFormUDP *FormUDP()
{
    return g_installed.data();
}

void SetFormUDP(TFormUDP *udp)
{
    g_installed = udp;
}
