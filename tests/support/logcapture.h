#pragma once

// Points the global debug log at a temporary program path and reads its
// lines back without the time stamps.

#include "app/udebug.h"

#include <QByteArrayList>
#include <QFile>
#include <QTemporaryDir>

class LogCapture
{
public:
    LogCapture()
    {
        const QString program = m_dir.filePath(QStringLiteral("wizard"));
        QFile log(program + QStringLiteral(".Log"));
        log.open(QIODevice::WriteOnly);
        log.close();
        m_path = program + QStringLiteral(".Log");
        g_Debug.Open(program);
        Mark();
    }
    ~LogCapture() { g_Debug.Close(); }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // Lines written since the last Mark(), texts only.
    QByteArrayList Lines() const { return AllLines().mid(m_mark); }
    void Mark() { m_mark = AllLines().size(); }
    // Lines since the mark, then a new mark.
    QByteArrayList Take()
    {
        const QByteArrayList lines = Lines();
        m_mark += lines.size();
        return lines;
    }

private:
    QByteArrayList AllLines() const
    {
        QFile f(m_path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QByteArrayList out;
        for (const QByteArray &raw : f.readAll().split('\n')) {
            QByteArray line = raw;
            if (line.endsWith('\r'))
                line.chop(1);
            const qsizetype stamp = line.indexOf(") ");
            if (!line.startsWith('(') || stamp < 0)
                continue;
            out.append(line.mid(stamp + 2));
        }
        return out;
    }

    QTemporaryDir m_dir;
    QString m_path;
    qsizetype m_mark = 0;
};
