#pragma once

// The shared libraries mapped into this process, by file name, sorted.

#include <QFile>
#include <QFileInfo>
#include <QStringList>

inline QStringList MappedLibraries()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QString name = QFileInfo(QString::fromLocal8Bit(line.mid(slash))).fileName();
        if ((name.endsWith(QLatin1String(".so")) || name.contains(QLatin1String(".so."))) && !out.contains(name))
            out << name;
    }
    out.sort();
    return out;
}
