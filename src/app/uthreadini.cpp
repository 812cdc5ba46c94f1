#include "uthreadini.h"

TThreadIni::TThreadIni(const QString &path) : m_path(path), m_file(std::make_unique<TIniFile>(path)) {}

TThreadIni::~TThreadIni() = default;

TIniFile *TThreadIni::Lock()
{
    m_mutex.lock();
    return m_file.get();
}

void TThreadIni::Unlock()
{
    m_mutex.unlock();
}

QString TThreadIni::ReadString(const QString &section, const QString &key, const QString &defaultValue)
{
    TIniLock ini(*this);
    return ini->ReadString(section, key, defaultValue);
}

QString TThreadIni::ReadString(const char *section, const char *key, const char *defaultValue)
{
    return ReadString(QString::fromUtf8(section), QString::fromUtf8(key), QString::fromUtf8(defaultValue));
}

bool TThreadIni::ReadBool(const QString &section, const QString &key, bool defaultValue)
{
    TIniLock ini(*this);
    return ini->ReadBool(section, key, defaultValue);
}

int TThreadIni::ReadInteger(const QString &section, const QString &key, int defaultValue)
{
    TIniLock ini(*this);
    return ini->ReadInteger(section, key, defaultValue);
}
