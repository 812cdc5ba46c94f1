#include "ucodepage.h"

#include <cerrno>
#include <iconv.h>

namespace {

// iconv's name for a Windows code page.
QByteArray IconvName(int codePage)
{
    switch (codePage) {
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "BIG5";
    case 65001: return "UTF-8";
    default: return "CP" + QByteArray::number(codePage);
    }
}

class Converter
{
public:
    explicit Converter(const QByteArray &from) : m_cd(iconv_open("UTF-16LE", from.constData())) {}
    ~Converter()
    {
        if (ok())
            iconv_close(m_cd);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    QString convert(const QByteArray &bytes)
    {
        QString out;
        out.reserve(bytes.size());
        QByteArray in = bytes;
        char *src = in.data();
        size_t srcLeft = static_cast<size_t>(in.size());
        char16_t buf[512];
        while (srcLeft > 0) {
            char *dst = reinterpret_cast<char *>(buf);
            size_t dstLeft = sizeof buf;
            const size_t r = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
            out.append(QStringView(buf, (sizeof buf - dstLeft) / sizeof(char16_t)));
            if (r == static_cast<size_t>(-1) && errno != E2BIG) {
                // EILSEQ or EINVAL (truncated sequence): one replacement
                // character for the offending byte, then go on.
                out.append(QChar::ReplacementCharacter);
                ++src;
                --srcLeft;
                iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
            }
        }
        return out;
    }

private:
    iconv_t m_cd;
};

} // namespace

namespace CodePage {

bool IsSupported(int codePage)
{
    return Converter(IconvName(codePage)).ok();
}

QString Decode(const QByteArray &bytes, int codePage)
{
    Converter c(IconvName(codePage));
    if (c.ok())
        return c.convert(bytes);
    Converter fallback("CP1252");
    return fallback.convert(bytes);
}

bool IsValidUtf8(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len;
        unsigned cp;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n)
            return false;
        for (int k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))
            || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

QString DecodeAnsi(const QByteArray &bytes)
{
    if (IsValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    return Decode(bytes, 1252);
}

} // namespace CodePage
