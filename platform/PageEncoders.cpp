// The text of a page as the bytes of a file: Windows-1252, UTF-8, or ASCII with references;
// CR LF line breaks.
#include "PageEncoders.h"

#include <QChar>
#include <algorithm>
#include <bit>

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

// Copies the plain units at the start of the next eight as bytes and returns how many there
// were; `out` must have room for eight. Plain is ASCII other than the control characters, but
// for TAB: every encoding writes those as they are. The vector form is for x86-64, where SSE2
// is always there.
int copyPlainAscii8(const char16_t* in, char* out)
{
#if defined(__SSE2__) || defined(_M_X64)
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    // Signed comparisons: a unit from 0x8000 on is negative, so below 0x20 as well.
    const __m128i notAscii = _mm_cmpgt_epi16(units, _mm_set1_epi16(0x7F));
    const __m128i control = _mm_cmplt_epi16(units, _mm_set1_epi16(0x20));
    const __m128i tab = _mm_cmpeq_epi16(units, _mm_set1_epi16(0x09));
    const __m128i stop = _mm_or_si128(notAscii, _mm_andnot_si128(tab, control));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(units, units));
    const unsigned mask = unsigned(_mm_movemask_epi8(stop));
    return mask == 0 ? 8 : std::countr_zero(mask) / 2;
#else
    int plain = 0;
    while (plain < 8 && in[plain] < 0x80 && (in[plain] >= 0x20 || in[plain] == u'\t')) {
        out[plain] = static_cast<char>(in[plain]);
        ++plain;
    }
    return plain;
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

// Writes a code point as UTF-8 and returns the end of what it wrote (at most 4 bytes).
char* putUtf8(char* out, char32_t codePoint)
{
    const auto byte = [](char32_t value) { return static_cast<char>(value); };
    if (codePoint < 0x800) {
        *out++ = byte(0xC0 | (codePoint >> 6));
    } else if (codePoint < 0x10000) {
        *out++ = byte(0xE0 | (codePoint >> 12));
        *out++ = byte(0x80 | ((codePoint >> 6) & 0x3F));
    } else {
        *out++ = byte(0xF0 | (codePoint >> 18));
        *out++ = byte(0x80 | ((codePoint >> 12) & 0x3F));
        *out++ = byte(0x80 | ((codePoint >> 6) & 0x3F));
    }
    *out++ = byte(0x80 | (codePoint & 0x3F));
    return out;
}

// The encodings, each the text by the same loop with its own way of writing what is not
// plain ASCII.
template <PageEncoding encoding>
void appendWith(QStringView text, QByteArray& bytes)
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
    // The code point that starts with `ch`, taking its low surrogate from `in`; a lone
    // surrogate stands for U+FFFD.
    auto codePointFrom = [&](char16_t ch) -> char32_t {
        if (QChar::isHighSurrogate(ch) && in != end && QChar::isLowSurrogate(*in))
            return QChar::surrogateToUcs4(ch, *in++);
        return QChar::isSurrogate(ch) ? char32_t(0xFFFD) : char32_t(ch);
    };
    auto reference = [&](char32_t codePoint) {
        reserve(10);
        out = putReference(out, codePoint);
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
        if (ch == u'\r' || ch == u'\n' || ch == 0x2028 || ch == 0x2029) {
            if (ch == u'\r' && in != end && *in == u'\n')
                ++in;
            reserve(2);
            *out++ = '\r';
            *out++ = '\n';
        } else if (ch < 0x80) {
            if (encoding == PageEncoding::AsciiWithReferences &&
                (ch == 0x1B || ch == 0x0E || ch == 0x0F)) {
                reference(ch);
            } else {
                *out++ = static_cast<char>(ch);
            }
        } else if constexpr (encoding == PageEncoding::Windows1252) {
            if (ch >= 0xA0 && ch <= 0xFF)
                *out++ = static_cast<char>(static_cast<unsigned char>(ch));
            else if (const unsigned char byte = highByteFor(ch))
                *out++ = static_cast<char>(byte);
            else
                reference(codePointFrom(ch));
        } else if constexpr (encoding == PageEncoding::Utf8) {
            // Three bytes for one unit at most; four for a pair.
            reserve(2);
            out = putUtf8(out, codePointFrom(ch));
        } else {
            reference(codePointFrom(ch));
        }
    }
    bytes.truncate(out - bytes.data());
}

struct Encoder {
    PageEncoding encoding;
    QStringView name;
    void (*append)(QStringView, QByteArray&);
};

// Every encoding a page is written in, and how.
constexpr Encoder kEncoders[] = {
    {PageEncoding::Windows1252, u"Windows-1252", appendWith<PageEncoding::Windows1252>},
    {PageEncoding::Utf8, u"UTF-8", appendWith<PageEncoding::Utf8>},
    {PageEncoding::AsciiWithReferences, u"ASCII with character references",
     appendWith<PageEncoding::AsciiWithReferences>},
};

const Encoder& encoderFor(PageEncoding encoding)
{
    for (const Encoder& encoder : kEncoders) {
        if (encoder.encoding == encoding)
            return encoder;
    }
    return kEncoders[0];
}

} // namespace

QString pageEncodingName(PageEncoding encoding)
{
    return encoderFor(encoding).name.toString();
}

void appendEncoded(PageEncoding encoding, QStringView text, QByteArray& out)
{
    encoderFor(encoding).append(text, out);
}

QByteArray encodeLine(PageEncoding encoding, QStringView text)
{
    QByteArray bytes;
    appendEncoded(encoding, text, bytes);
    bytes.append("\r\n", 2);
    return bytes;
}

} // namespace orvak
