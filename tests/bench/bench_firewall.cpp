// The firewall check on rulesets where each of six rules per chain jumps to
// the next chain (the kernel accepts them): time per check by depth, and
// on the real ufw and firewalld rulesets. Figures only.

#include "protocol/udiagnosis.h"

#include <QFile>
#include <QStringList>
#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

QByteArray DeepRuleset(int levels)
{
    QStringList items = {QStringLiteral("{\"table\": {\"family\": \"inet\", \"name\": \"t\", \"handle\": 1}}"),
                         QStringLiteral("{\"chain\": {\"family\": \"inet\", \"table\": \"t\", \"name\": \"input\", "
                                        "\"handle\": 1, \"type\": \"filter\", \"hook\": \"input\", \"prio\": 0, "
                                        "\"policy\": \"accept\"}}")};
    const auto rule = [&](const QString &chain, int handle, const QString &expr) {
        items << QStringLiteral("{\"rule\": {\"family\": \"inet\", \"table\": \"t\", \"chain\": \"%1\", \"handle\": %2, "
                                "\"expr\": %3}}")
                     .arg(chain)
                     .arg(handle)
                     .arg(expr);
    };
    rule(QStringLiteral("input"), 2, QStringLiteral("[{\"jump\": {\"target\": \"c0\"}}]"));
    for (int level = 0; level <= levels; ++level)
        items << QStringLiteral("{\"chain\": {\"family\": \"inet\", \"table\": \"t\", \"name\": \"c%1\", \"handle\": %2}}")
                     .arg(level)
                     .arg(10 + level);
    for (int level = 0; level < levels; ++level)
        for (int n = 0; n < 6; ++n)
            rule(QStringLiteral("c%1").arg(level), 100 + level * 6 + n,
                 QStringLiteral("[{\"jump\": {\"target\": \"c%1\"}}]").arg(level + 1));
    rule(QStringLiteral("c%1").arg(levels), 99999,
         QStringLiteral("[{\"match\": {\"op\": \"==\", \"left\": {\"payload\": {\"protocol\": \"udp\", \"field\": "
                        "\"dport\"}}, \"right\": 5433}}, {\"drop\": null}]"));
    return (QStringLiteral("{\"nftables\": [") + items.join(QStringLiteral(", ")) + QStringLiteral("]}")).toUtf8();
}

double Microseconds(const QByteArray &ruleset, bool &drops)
{
    double best = 1e300;
    for (int run = 0; run < 5; ++run) {
        const auto start = Clock::now();
        const QList<TDiagFinding> found = CheckFirewall(ruleset, false, false);
        best = std::min(best, std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        drops = !found.isEmpty() && found.first().Cause == TDiagCause::FirewallDrops;
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    std::printf("firewall check, six jumps per chain:\n");
    for (const int levels : {8, 9, 10, 16, 32, 60}) {
        bool drops = false;
        const double us = Microseconds(DeepRuleset(levels), drops);
        std::printf("  %2d chains deep: %10.1f us%s\n", levels, us, drops ? "" : " (the drop was not found)");
    }
    for (int i = 1; i < argc; ++i) {
        QFile f(QString::fromLocal8Bit(argv[i]));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        bool drops = false;
        const double us = Microseconds(f.readAll(), drops);
        std::printf("  %s: %.1f us\n", argv[i], us);
    }
    return 0;
}
