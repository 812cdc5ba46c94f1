#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

// Writes a fuzzer's valid inputs as seed-0, seed-1, ... into folder; `make
// fuzz` asks for them through SWP_FUZZ_SEEDS before the run.
inline void WriteSeedFiles(const QString &folder, const QList<QByteArray> &seeds)
{
    for (int i = 0; i < seeds.size(); ++i) {
        QFile f(QDir(folder).filePath(QStringLiteral("seed-%1").arg(i)));
        if (f.open(QIODevice::WriteOnly))
            f.write(seeds[i]);
    }
}
