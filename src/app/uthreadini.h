#pragma once

#include "uinifile.h"

#include <QRecursiveMutex>
#include <memory>

// The configuration file behind a lock: each read takes the lock for itself;
// bulk work holds it with Lock / Unlock (the holder's own reads go through).
class TThreadIni
{
public:
    explicit TThreadIni(const QString &path);
    virtual ~TThreadIni();
    TThreadIni(const TThreadIni &) = delete;
    TThreadIni &operator=(const TThreadIni &) = delete;

    virtual TIniFile *Lock();
    virtual void Unlock();
    virtual QString ReadString(const QString &section, const QString &key, const QString &defaultValue);
    virtual QString ReadString(const char *section, const char *key, const char *defaultValue);
    virtual bool ReadBool(const QString &section, const QString &key, bool defaultValue);
    virtual int ReadInteger(const QString &section, const QString &key, int defaultValue);

    QString FileName() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<TIniFile> m_file;
    QRecursiveMutex m_mutex;
};

// Holds the store's lock for a scope (also when an exception passes).
class TIniLock
{
public:
    explicit TIniLock(TThreadIni &ini) : m_ini(ini), m_file(ini.Lock()) {}
    ~TIniLock() { m_ini.Unlock(); }
    TIniLock(const TIniLock &) = delete;
    TIniLock &operator=(const TIniLock &) = delete;
    TIniFile *operator->() const { return m_file; }
    TIniFile &operator*() const { return *m_file; }

private:
    TThreadIni &m_ini;
    TIniFile *m_file;
};
