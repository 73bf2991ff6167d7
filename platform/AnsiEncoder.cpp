#include "AnsiEncoder.h"

#include <cstring>

namespace orvak {
namespace {

// The byte for a character above U+00FF, or 0 when Windows-1252 has none.
unsigned char highByteFor(char16_t ch)
{
    switch (ch) {
    case 0x20AC: return 0x80;
    case 0x201A: return 0x82;
    case 0x0192: return 0x83;
    case 0x201E: return 0x84;
    case 0x2026: return 0x85;
    case 0x2020: return 0x86;
    case 0x2021: return 0x87;
    case 0x02C6: return 0x88;
    case 0x2030: return 0x89;
    case 0x0160: return 0x8A;
    case 0x2039: return 0x8B;
    case 0x0152: return 0x8C;
    case 0x017D: return 0x8E;
    case 0x2018: return 0x91;
    case 0x2019: return 0x92;
    case 0x201C: return 0x93;
    case 0x201D: return 0x94;
    case 0x2022: return 0x95;
    case 0x2013: return 0x96;
    case 0x2014: return 0x97;
    case 0x02DC: return 0x98;
    case 0x2122: return 0x99;
    case 0x0161: return 0x9A;
    case 0x203A: return 0x9B;
    case 0x0153: return 0x9C;
    case 0x017E: return 0x9E;
    case 0x0178: return 0x9F;
    default: return 0;
    }
}

// Output buffer that keeps room for one byte per input unit still to come, so that
// the common one-unit-one-byte case never checks or grows.
class Output {
public:
    explicit Output(qsizetype inputUnits)
    {
        m_bytes.resize(inputUnits + inputUnits / 16 + kSlack);
        m_at = m_bytes.data();
        m_end = m_at + m_bytes.size();
    }

    void put(char byte) { *m_at++ = byte; }

    // Writes bytes standing for input units; unitsLeft counts the units after them.
    void putExpansion(const char* bytes, qsizetype count, qsizetype unitsLeft)
    {
        reserve(count + unitsLeft + kSlack);
        std::memcpy(m_at, bytes, static_cast<size_t>(count));
        m_at += count;
    }

    QByteArray finish()
    {
        m_bytes.truncate(m_at - m_bytes.data());
        return std::move(m_bytes);
    }

private:
    static constexpr qsizetype kSlack = 16;

    void reserve(qsizetype needed)
    {
        if (m_end - m_at >= needed)
            return;
        const qsizetype used = m_at - m_bytes.data();
        qsizetype size = m_bytes.size() * 2;
        if (size < used + needed)
            size = used + needed;
        m_bytes.resize(size);
        m_at = m_bytes.data() + used;
        m_end = m_bytes.data() + size;
    }

    QByteArray m_bytes;
    char* m_at = nullptr;
    char* m_end = nullptr;
};

void putReference(Output& out, char32_t codePoint, qsizetype unitsLeft)
{
    char digits[16];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + codePoint % 10);
        codePoint /= 10;
    } while (codePoint != 0);
    char text[20];
    qsizetype length = 0;
    text[length++] = '&';
    text[length++] = '#';
    while (count > 0)
        text[length++] = digits[--count];
    text[length++] = ';';
    out.putExpansion(text, length, unitsLeft);
}

} // namespace

QByteArray encodeAnsiLine(QStringView text)
{
    static constexpr char kLineEnd[2] = {'\r', '\n'};
    const char16_t* at = text.utf16();
    const char16_t* const end = at + text.size();
    Output out(text.size());

    while (at != end) {
        const char16_t ch = *at++;
        if (ch < 0x80 && ch != u'\r' && ch != u'\n') {
            out.put(static_cast<char>(ch));
            continue;
        }
        if (ch >= 0xA0 && ch <= 0xFF) {
            out.put(static_cast<char>(static_cast<unsigned char>(ch)));
            continue;
        }
        if (ch == u'\r' || ch == u'\n' || ch == 0x2028 || ch == 0x2029) {
            if (ch == u'\r' && at != end && *at == u'\n')
                ++at;
            out.putExpansion(kLineEnd, 2, end - at);
            continue;
        }
        if (const unsigned char byte = highByteFor(ch)) {
            out.put(static_cast<char>(byte));
            continue;
        }
        char32_t codePoint = ch;
        if (ch >= 0xD800 && ch <= 0xDBFF && at != end && *at >= 0xDC00 && *at <= 0xDFFF) {
            codePoint = 0x10000 + ((char32_t(ch) - 0xD800) << 10) + (char32_t(*at) - 0xDC00);
            ++at;
        } else if (ch >= 0xD800 && ch <= 0xDFFF) {
            codePoint = 0xFFFD;
        }
        putReference(out, codePoint, end - at);
    }
    out.putExpansion(kLineEnd, 2, 0);
    return out.finish();
}

} // namespace orvak
