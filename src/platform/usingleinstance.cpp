#include "usingleinstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLockFile>
#include <QStandardPaths>
#include <QUrl>

CSingleInstance::CSingleInstance(const QString &name) : m_name(name) {}

CSingleInstance::~CSingleInstance() = default;

QString CSingleInstance::LockPath(const QString &name)
{
    // Qt creates the runtime directory when needed and refuses one that is
    // not the user's own with mode 0700, so no other user can plant the lock.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        return {};
    // The name comes from the configuration file: a "/" or ".." in it must
    // not lead out of the directory.
    QString file = QString::fromLatin1(QUrl::toPercentEncoding(name, " "));
    if (file.startsWith(QLatin1Char('.')))
        file.replace(0, 1, QStringLiteral("%2E"));
    if (file.size() > 200)
        file = file.left(160) + QLatin1Char('-')
               + QString::fromLatin1(QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex());
    return QDir(dir).filePath(file + QStringLiteral(".lock"));
}

CSingleInstance::Result CSingleInstance::Acquire()
{
    if (m_lock && m_lock->isLocked())
        return Acquired;
    const QString path = LockPath(m_name);
    if (path.isEmpty())
        return Failed;
    m_lock = std::make_unique<QLockFile>(path);
    // Held for the whole run: only a dead owner makes the lock stale, never
    // its age.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return Acquired;
    return m_lock->error() == QLockFile::LockFailedError ? AlreadyRunning : Failed;
}
