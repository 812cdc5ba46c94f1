#include "uinifile.h"

#include "platform/ucodepage.h"
#include "uutility.h"

#include <QFile>
#include <ctime>
#include <sys/stat.h>

namespace {

// A file changed within this many nanoseconds of being read may change again
// without its time stamp moving (time stamps are coarse), so such a parse is
// not reused.
constexpr qint64 RacyWindowNs = 2'000'000'000;

qint64 Ns(const timespec &t)
{
    return static_cast<qint64>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

QString Fold(QStringView s)
{
    return s.trimmed().toString().toCaseFolded();
}

} // namespace

TIniFile::TIniFile(const QString &path) : m_path(path) {}

QString TIniFile::DecodeFileText(const QByteArray &bytes)
{
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return QString::fromUtf8(bytes.constData() + 3, n - 3);
    if (n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
        const bool little = b[0] == 0xFF;
        QString out;
        out.reserve((n - 2) / 2);
        for (qsizetype i = 2; i + 1 < n; i += 2) // an odd last byte is dropped
            out.append(QChar(little ? char16_t(b[i] | (b[i + 1] << 8)) : char16_t((b[i] << 8) | b[i + 1])));
        return out;
    }
    return CodePage::DecodeAnsi(bytes);
}

void TIniFile::Clear()
{
    m_sections.clear();
    m_sectionIndex.clear();
    m_parsedBytes.clear();
    m_parsed = false;
}

void TIniFile::Refresh()
{
    struct stat st{};
    if (::stat(QFile::encodeName(m_path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        m_stamp = Stamp{};
        m_stable = false;
        Clear();
        return;
    }
    const Stamp now{st.st_dev, st.st_ino, st.st_size, Ns(st.st_mtim), Ns(st.st_ctim)};
    if (m_stable && now == m_stamp)
        return;

    timespec wall{};
    clock_gettime(CLOCK_REALTIME, &wall);
    m_stamp = now;
    m_stable = Ns(wall) - std::max(now.mtimeNs, now.ctimeNs) > RacyWindowNs;
    if (st.st_size > MaxFileSize) {
        Clear();
        return;
    }
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly)) {
        m_stable = false;
        Clear();
        return;
    }
    // A file just written is read again on every lookup; mostly it still
    // holds what was parsed last time, and the same bytes parse the same.
    QByteArray bytes = f.readAll();
    if (m_parsed && bytes == m_parsedBytes)
        return;
    Clear();
    Parse(DecodeFileText(bytes));
    m_parsed = true;
    if (bytes.size() <= KeptBytesLimit)
        m_parsedBytes = std::move(bytes);
    else
        m_parsed = false; // too big to keep for comparing: parsed again next time
}

void TIniFile::Parse(const QString &text)
{
    Section *current = nullptr; // keys before the first section belong nowhere
    qsizetype pos = 0;
    const qsizetype n = text.size();
    while (pos <= n) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), pos);
        if (end < 0)
            end = n;
        const QStringView line = QStringView(text).mid(pos, end - pos).trimmed();
        pos = end + 1;
        if (line.isEmpty())
            continue;
        if (line.front() == QLatin1Char('[')) {
            const qsizetype close = line.lastIndexOf(QLatin1Char(']'));
            if (close > 0) {
                // The name stands as written between "[" and the last "]".
                const QString name = line.mid(1, close - 1).toString().toCaseFolded();
                if (m_sectionIndex.contains(name)) {
                    current = nullptr; // only the first section of a name counts
                } else {
                    m_sectionIndex.insert(name, static_cast<qsizetype>(m_sections.size()));
                    m_sections.emplace_back();
                    current = &m_sections.back();
                }
                continue;
            }
        }
        if (!current || line.front() == QLatin1Char(';'))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString key = Fold(eq < 0 ? line : line.first(eq));
        if (current->keys.contains(key))
            continue;
        if (eq < 0)
            current->keys.insert(key, std::nullopt);
        else
            current->keys.insert(key, line.mid(eq + 1).trimmed().toString());
    }
}

std::optional<QString> TIniFile::Lookup(const QString &section, const QString &key)
{
    Refresh();
    const auto s = m_sectionIndex.constFind(Fold(section));
    if (s == m_sectionIndex.constEnd())
        return std::nullopt;
    const Section &sec = m_sections[static_cast<std::size_t>(*s)];
    const auto k = sec.keys.constFind(Fold(key));
    if (k == sec.keys.constEnd() || !k->has_value())
        return std::nullopt;
    QString v = **k;
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\''))
        && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    if (v.size() > MaxValueLength)
        v.truncate(MaxValueLength);
    return v;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue)
{
    if (auto v = Lookup(section, key))
        return *v;
    QString d = defaultValue;
    while (d.endsWith(QLatin1Char(' ')))
        d.chop(1);
    return d;
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int defaultValue)
{
    const auto v = Lookup(section, key);
    if (!v)
        return defaultValue;
    return ParseInteger(*v).value_or(defaultValue);
}

bool TIniFile::ReadBool(const QString &section, const QString &key, bool defaultValue)
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}
