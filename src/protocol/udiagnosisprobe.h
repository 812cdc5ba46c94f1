#pragma once

#include "udiagnosis.h"

// Reads what the checks of udiagnosis.h look at from the running system,
// as the calling thread sees it (its network namespace): interface flags by
// ioctl, routes and UDP sockets from /proc/thread-self/net, socket owners
// from /proc/*/fd, the nftables ruleset through "nft -j list ruleset" (which
// only succeeds with administrator rights), whether ufw or firewalld is on
// (and firewalld's own answer when the rules cannot be read), whether
// NetworkManager runs; the kind of each link from /sys. Sends nothing and
// needs no rights of its own. `socketsOpened`: whether the search before it
// opened any socket.
TDiagInput ReadDiagnosisInput(const TRejectCounts &rejected, bool socketsOpened = true);

// The interfaces other than loopback, in index order.
QList<TDiagInterface> ReadDiagInterfaces();

// A text of the INI section "String", or its English default.
QString DiagIniText(const char *key, const char *englishDefault);

// Reads the system, runs every check with the INI's texts and writes what
// was checked and found to the debug log.
TDiagReport DiagnoseThisPc(const TRejectCounts &rejected, bool socketsOpened = true);
