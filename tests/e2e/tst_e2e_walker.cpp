// The randomized walker (e2ewalker.h) over a fixed set of seeds, or over the
// seeds named in SWP_WALK_SEEDS; `soak` runs new seeds for SWP_WALK_SECONDS
// and prints what it found, grouped by invariant. A failing seed prints the
// line that replays it.

#include "e2eharness.h"
#include "e2ewalker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMap>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>

namespace {

// Seeds that reach the places where pages, engine and unit part ways (a
// search left while it runs, a neighbour that answers the login, names that
// are no UTF-8 text...), about a minute together.
const QList<quint32> FixedSeeds{6, 9, 37, 739819559};

QList<quint32> SeedsFromEnvironment()
{
    QList<quint32> seeds;
    for (const QString &text : qEnvironmentVariable("SWP_WALK_SEEDS").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const quint32 seed = text.trimmed().toUInt(&ok);
        if (ok)
            seeds << seed;
    }
    return seeds;
}

int StepsPerWalk()
{
    bool ok = false;
    const int steps = qEnvironmentVariableIntValue("SWP_WALK_STEPS", &ok);
    return ok && steps > 0 ? steps : 60;
}

QString Replay(quint32 seed)
{
    return QStringLiteral("SWP_WALK_SEEDS=%1 QT_QPA_PLATFORM=offscreen bash tests/netns/bench.sh run %2 walk")
        .arg(seed)
        .arg(QCoreApplication::applicationFilePath());
}

// Everything a failing seed left: its LAN, what was pressed and seen, the
// unit's printout.
void Report(const CE2EWalker &walker, quint32 seed)
{
    QString text = QStringLiteral("seed %1, LAN: %2\n").arg(seed).arg(walker.Lan());
    for (const CE2EWalker::TFinding &f : walker.Findings())
        text += QStringLiteral("  broken: %1: %2\n").arg(f.Invariant, f.Detail);
    text += QStringLiteral("steps:\n  ") + walker.Trail().join(QStringLiteral("\n  ")) + QLatin1Char('\n');
    const QStringList unit = walker.UnitOutput().split(QLatin1Char('\n'));
    text += QStringLiteral("swp-unit said (last 150 lines):\n") + unit.mid(std::max<qsizetype>(0, unit.size() - 150)).join('\n');
    text += QStringLiteral("\nreplay: ") + Replay(seed);
    qWarning("%s", qPrintable(text));
}

} // namespace

class TestE2EWalker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { REQUIRE_BENCH(); }

    void cleanup() { QVERIFY(QApplication::topLevelWidgets().isEmpty()); }

    void walk_data()
    {
        QTest::addColumn<quint32>("seed");
        const QList<quint32> named = SeedsFromEnvironment();
        for (quint32 seed : named.isEmpty() ? FixedSeeds : named)
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }

    void walk()
    {
        QFETCH(quint32, seed);
        CE2EWalker walker(seed, StepsPerWalk());
        QString error;
        QVERIFY2(walker.Run(&error), qPrintable(error));
        // SWP_WALK_TRAIL=1 shows the steps of a walk that broke nothing, too.
        if (walker.Findings().isEmpty() && qEnvironmentVariableIsSet("SWP_WALK_TRAIL"))
            Report(walker, seed);
        if (!walker.Findings().isEmpty()) {
            Report(walker, seed);
            QStringList broken;
            for (const CE2EWalker::TFinding &f : walker.Findings())
                broken << f.Invariant;
            QFAIL(qPrintable(QStringLiteral("broken: %1; replay: %2").arg(broken.join(QStringLiteral("; ")), Replay(seed))));
        }
    }

    // New seeds for as long as SWP_WALK_SECONDS says (make soak).
    void soak()
    {
        bool ok = false;
        const int seconds = qEnvironmentVariableIntValue("SWP_WALK_SECONDS", &ok);
        if (!ok || seconds <= 0)
            QSKIP("make soak SECONDS=N runs it");
        QDeadlineTimer deadline(std::chrono::seconds{seconds});
        QList<quint32> seeds;
        QMap<QString, QList<quint32>> byInvariant;
        int steps = 0;
        while (!deadline.hasExpired()) {
            const quint32 seed = QRandomGenerator::global()->bounded(1u, 1000000000u);
            seeds << seed;
            std::fprintf(stdout, "soak: seed %u\n", seed);
            std::fflush(stdout);
            CE2EWalker walker(seed, StepsPerWalk());
            QString error;
            QVERIFY2(walker.Run(&error), qPrintable(error));
            steps += walker.StepsDone();
            for (const CE2EWalker::TFinding &f : walker.Findings())
                byInvariant[f.Invariant] << seed;
            if (!walker.Findings().isEmpty())
                Report(walker, seed);
        }
        QStringList seedTexts;
        for (quint32 s : std::as_const(seeds))
            seedTexts << QString::number(s);
        QString summary = QStringLiteral("soak: %1 seeds, %2 steps in %3 s\nseeds: %4\n")
                              .arg(seeds.size())
                              .arg(steps)
                              .arg(seconds)
                              .arg(seedTexts.join(QLatin1Char(',')));
        if (byInvariant.isEmpty())
            summary += QStringLiteral("faults found: none\n");
        for (auto it = byInvariant.cbegin(); it != byInvariant.cend(); ++it) {
            QStringList list;
            for (quint32 s : it.value())
                list << QString::number(s);
            summary += QStringLiteral("faults found: %1: %2 seeds: %3\n").arg(it.key()).arg(list.size()).arg(list.join(','));
        }
        std::fputs(qPrintable(summary), stdout);
        std::fflush(stdout);
        QVERIFY2(byInvariant.isEmpty(), "the walker found faults (above); each seed's replay line is in its report");
    }
};

QTEST_MAIN(TestE2EWalker)
#include "tst_e2e_walker.moc"
