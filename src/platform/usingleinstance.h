#pragma once

#include <QString>
#include <memory>

class QLockFile;

// The program's named guard against a second copy: a lock file of that name
// in the user's runtime directory, held for the whole run. A lock left behind
// by a process that died is taken over.
class CSingleInstance
{
public:
    enum Result { Acquired, AlreadyRunning, Failed };

    explicit CSingleInstance(const QString &name);
    ~CSingleInstance();
    CSingleInstance(const CSingleInstance &) = delete;
    CSingleInstance &operator=(const CSingleInstance &) = delete;

    Result Acquire();

    // Where the lock of this name lives; empty when the user has no usable
    // runtime directory.
    static QString LockPath(const QString &name);

private:
    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
};
