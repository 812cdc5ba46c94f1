#pragma once

#include <QString>
#include <QTest>

namespace E2E {

// Whether the namespace bench is there (tests/netns/bench.sh run); otherwise
// why not. Tests call REQUIRE_BENCH() in initTestCase.
inline bool BenchReady(QString *why)
{
    const QString unavailable = qEnvironmentVariable("SWP_BENCH_UNAVAILABLE");
    if (!unavailable.isEmpty()) {
        *why = unavailable;
        return false;
    }
    if (qEnvironmentVariable("SWP_NS_LAN").isEmpty()) {
        *why = QStringLiteral("not started by tests/netns/bench.sh run");
        return false;
    }
    return true;
}

} // namespace E2E

// Skips the test case without a bench, except under CI, which must run it.
#define REQUIRE_BENCH()                                                                                                \
    do {                                                                                                               \
        QString why_;                                                                                                  \
        if (!E2E::BenchReady(&why_)) {                                                                                 \
            if (qEnvironmentVariable("CI") == QLatin1String("true"))                                                   \
                QFAIL(qPrintable(QStringLiteral("CI must run the tests on the bench: ") + why_));                      \
            QSKIP(qPrintable(why_));                                                                                   \
        }                                                                                                              \
    } while (false)
