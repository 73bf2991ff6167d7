// The text as one line of a Windows-1252 file: CR LF line breaks, references for the rest.
#include "AnsiEncoder.h"

#include <QChar>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace orvak {
namespace {

// The byte for a character above U+00FF, or 0 when Windows-1252 has none.
unsigned char highByteFor(char16_t ch)
{
    switch (ch) {
    case 0x20AC:
        return 0x80;
    case 0x201A:
        return 0x82;
    case 0x0192:
        return 0x83;
    case 0x201E:
        return 0x84;
    case 0x2026:
        return 0x85;
    case 0x2020:
        return 0x86;
    case 0x2021:
        return 0x87;
    case 0x02C6:
        return 0x88;
    case 0x2030:
        return 0x89;
    case 0x0160:
        return 0x8A;
    case 0x2039:
        return 0x8B;
    case 0x0152:
        return 0x8C;
    case 0x017D:
        return 0x8E;
    case 0x2018:
        return 0x91;
    case 0x2019:
        return 0x92;
    case 0x201C:
        return 0x93;
    case 0x201D:
        return 0x94;
    case 0x2022:
        return 0x95;
    case 0x2013:
        return 0x96;
    case 0x2014:
        return 0x97;
    case 0x02DC:
        return 0x98;
    case 0x2122:
        return 0x99;
    case 0x0161:
        return 0x9A;
    case 0x203A:
        return 0x9B;
    case 0x0153:
        return 0x9C;
    case 0x017E:
        return 0x9E;
    case 0x0178:
        return 0x9F;
    default:
        return 0;
    }
}

// Writes "&#N;" for a code point and returns the end of what it wrote (at most 10 bytes).
char* putReference(char* out, char32_t codePoint)
{
    char digits[8];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + codePoint % 10);
        codePoint /= 10;
    } while (codePoint != 0);
    *out++ = '&';
    *out++ = '#';
    while (count > 0)
        *out++ = digits[--count];
    *out++ = ';';
    return out;
}

static_assert(std::endian::native == std::endian::little,
              "the fast path packs little-endian words");

// Copies the plain units (ASCII other than CR and LF) at the start of the next eight as
// bytes and returns how many there were; `out` must have room for eight. The vector form is
// for x86-64, where SSE2 is always there; the word form works anywhere.
int copyPlainAscii8(const char16_t* in, char* out)
{
#if defined(__SSE2__) || defined(_M_X64)
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i notAscii = _mm_cmpgt_epi16(units, _mm_set1_epi16(0x7F));
    const __m128i signedHigh = _mm_cmplt_epi16(units, _mm_setzero_si128());
    const __m128i lineBreak = _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16(0x0A)),
                                           _mm_cmpeq_epi16(units, _mm_set1_epi16(0x0D)));
    const __m128i stop = _mm_or_si128(_mm_or_si128(notAscii, signedHigh), lineBreak);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(units, units));
    const unsigned mask = unsigned(_mm_movemask_epi8(stop));
    return mask == 0 ? 8 : std::countr_zero(mask) / 2;
#else
    constexpr std::uint64_t kOnes = 0x0001000100010001;
    constexpr std::uint64_t kHighBits = 0x8000800080008000;
    auto hasUnit = [](std::uint64_t word, std::uint64_t unit) {
        const std::uint64_t x = word ^ (unit * kOnes);
        return ((x - kOnes) & ~x & kHighBits) != 0;
    };
    for (int half = 0; half < 2; ++half) {
        std::uint64_t units;
        std::memcpy(&units, in + 4 * half, 8);
        if ((units & 0xFF80FF80FF80FF80) != 0 || hasUnit(units, 0x0A) || hasUnit(units, 0x0D))
            return 0;
    }
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<char>(in[i]);
    return 8;
#endif
}

struct Room {
    char* out;
    char* limit;
};

// Makes room for `needed` more bytes after `out` in `bytes`.
[[gnu::noinline]] Room grow(QByteArray& bytes, char* out, qsizetype needed)
{
    const qsizetype used = out - bytes.data();
    bytes.resize(std::max(bytes.size() * 2, used + needed));
    return {bytes.data() + used, bytes.data() + bytes.size()};
}

} // namespace

void appendAnsi(QStringView text, QByteArray& bytes)
{
    const char16_t* in = text.utf16();
    const char16_t* const end = in + text.size();

    // Room is kept for one byte per unit still to come plus kSlack, so the common case of
    // one unit, one byte needs no check; longer outputs check and grow.
    constexpr qsizetype kSlack = 16;
    const qsizetype kept = bytes.size();
    bytes.resize(kept + text.size() + text.size() / 16 + kSlack);
    char* out = bytes.data() + kept;
    char* limit = bytes.data() + bytes.size();
    // The check stays in the loop; growing, which is rare, is out of line, so that `in`,
    // `out` and `limit` can live in registers.
    auto reserve = [&](qsizetype extra) {
        const qsizetype needed = (end - in) + extra + kSlack;
        if (limit - out < needed) [[unlikely]] {
            const Room room = grow(bytes, out, needed);
            out = room.out;
            limit = room.limit;
        }
    };

    while (in != end) {
        if (end - in >= 8) {
            const int plain = copyPlainAscii8(in, out);
            in += plain;
            out += plain;
            if (plain == 8)
                continue;
            if (in == end)
                break;
        }
        const char16_t ch = *in++;
        if (ch < 0x80 && ch != u'\r' && ch != u'\n') {
            *out++ = static_cast<char>(ch);
        } else if (ch >= 0xA0 && ch <= 0xFF) {
            *out++ = static_cast<char>(static_cast<unsigned char>(ch));
        } else if (ch == u'\r' || ch == u'\n' || ch == 0x2028 || ch == 0x2029) {
            if (ch == u'\r' && in != end && *in == u'\n')
                ++in;
            reserve(2);
            *out++ = '\r';
            *out++ = '\n';
        } else if (const unsigned char byte = highByteFor(ch)) {
            *out++ = static_cast<char>(byte);
        } else {
            char32_t codePoint = ch;
            if (QChar::isHighSurrogate(ch) && in != end && QChar::isLowSurrogate(*in))
                codePoint = QChar::surrogateToUcs4(ch, *in++);
            else if (QChar::isSurrogate(ch))
                codePoint = 0xFFFD;
            reserve(10);
            out = putReference(out, codePoint);
        }
    }
    bytes.truncate(out - bytes.data());
}

QByteArray encodeAnsiLine(QStringView text)
{
    QByteArray bytes;
    appendAnsi(text, bytes);
    bytes.append("\r\n", 2);
    return bytes;
}

} // namespace orvak
