#pragma once

#include <QString>
#include <QTest>

namespace E2E {

// A long test that mostly waits runs as several CTest entries at once: with
// SWP_TEST_SHARD=K/N an entry runs the rows whose place in the run (counted
// over every row of every function, in order) is K modulo N; without it,
// every row. Rows of one function land in different shards, so a function
// of many slow rows is spread too. Call it from init(), once a row.
inline bool InThisShard()
{
    static int shard = 0;
    static int shards = 0;
    static int row = -1;
    if (shards == 0) {
        const QString given = qEnvironmentVariable("SWP_TEST_SHARD");
        const qsizetype slash = given.indexOf(QLatin1Char('/'));
        bool kOk = false;
        bool nOk = false;
        const int k = slash < 0 ? 0 : given.left(slash).toInt(&kOk);
        const int n = slash < 0 ? 0 : given.mid(slash + 1).toInt(&nOk);
        if (kOk && nOk && n >= 1 && k >= 1 && k <= n) {
            shard = k - 1;
            shards = n;
        } else {
            shards = 1;
        }
    }
    ++row;
    return row % shards == shard;
}

} // namespace E2E

#define SKIP_OTHER_SHARDS()                                                                                            \
    do {                                                                                                               \
        if (!E2E::InThisShard())                                                                                       \
            QSKIP("another shard's row");                                                                              \
    } while (false)
