#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <sys/types.h>
#include <vector>

// Reads an INI file with the rules of the Windows profile functions: every
// read looks at the file as it is now (a parsed copy is kept only while the
// file provably has not changed), section and key names match trimmed and
// case-insensitively, the first section and the first key of a name win.
// Provably unchanged: the same device, inode, size, modification and change
// times as at the parse, and the file at least 2 s old then (time stamps are
// coarse). A younger file is read again on every lookup, and parsed again
// only when its bytes differ from those parsed.
class TIniFile
{
public:
    explicit TIniFile(const QString &path);

    QString FileName() const { return m_path; }

    QString ReadString(const QString &section, const QString &key, const QString &defaultValue);
    int ReadInteger(const QString &section, const QString &key, int defaultValue);
    bool ReadBool(const QString &section, const QString &key, bool defaultValue);

    // Longest value returned; longer values are cut.
    static constexpr int MaxValueLength = 2047;
    // Files above this size are treated as unreadable (defaults for all).
    static constexpr qint64 MaxFileSize = 256ll * 1024 * 1024;

    // Decodes the bytes of an INI file by its byte-order mark, else as UTF-8
    // when valid, else as Windows-1252.
    static QString DecodeFileText(const QByteArray &bytes);

private:
    struct Section
    {
        // Folded key name -> value; no value for a key line without "=".
        QHash<QString, std::optional<QString>> keys;
    };
    struct Stamp
    {
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = -1;
        qint64 mtimeNs = 0;
        qint64 ctimeNs = 0;
        bool operator==(const Stamp &) const = default;
    };

    // The value of the key, or nothing when the file, section or key is
    // missing or the key has no "=".
    std::optional<QString> Lookup(const QString &section, const QString &key);
    void Refresh();
    void Clear();
    void Parse(const QString &text);

    // Largest file whose bytes are kept to tell an unchanged re-read.
    static constexpr qsizetype KeptBytesLimit = 1024 * 1024;

    QString m_path;
    Stamp m_stamp;
    bool m_stable = false;
    // The bytes m_sections were parsed from (m_parsed), when kept.
    QByteArray m_parsedBytes;
    bool m_parsed = false;
    std::vector<Section> m_sections;
    QHash<QString, qsizetype> m_sectionIndex;
};
