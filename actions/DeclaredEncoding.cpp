// What encoding a page declares for itself, found as a browser finds it: the HTML standard's
// prescan of a byte stream, and the Encoding Standard's labels.
#include "DeclaredEncoding.h"

#include <QByteArray>
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <string>
#include <string_view>
#include <thread>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace orvak {
namespace {

using namespace std::string_view_literals;

// The Encoding Standard's encodings, each with every label that names it.
struct Labels {
    std::string_view name;
    std::string_view labels; // separated by single spaces
};

constexpr std::array kEncodings = {
    Labels{"UTF-8"sv, "unicode-1-1-utf-8 unicode11utf8 unicode20utf8 utf-8 utf8 x-unicode20utf8"sv},
    Labels{"IBM866"sv, "866 cp866 csibm866 ibm866"sv},
    Labels{"ISO-8859-2"sv,
           "csisolatin2 iso-8859-2 iso-ir-101 iso8859-2 iso88592 iso_8859-2 iso_8859-2:1987 l2 "
           "latin2"sv},
    Labels{"ISO-8859-3"sv,
           "csisolatin3 iso-8859-3 iso-ir-109 iso8859-3 iso88593 iso_8859-3 iso_8859-3:1988 l3 "
           "latin3"sv},
    Labels{"ISO-8859-4"sv,
           "csisolatin4 iso-8859-4 iso-ir-110 iso8859-4 iso88594 iso_8859-4 iso_8859-4:1988 l4 "
           "latin4"sv},
    Labels{"ISO-8859-5"sv,
           "csisolatincyrillic cyrillic iso-8859-5 iso-ir-144 iso8859-5 iso88595 iso_8859-5 "
           "iso_8859-5:1988"sv},
    Labels{"ISO-8859-6"sv,
           "arabic asmo-708 csiso88596e csiso88596i csisolatinarabic ecma-114 iso-8859-6 "
           "iso-8859-6-e iso-8859-6-i iso-ir-127 iso8859-6 iso88596 iso_8859-6 "
           "iso_8859-6:1987"sv},
    Labels{"ISO-8859-7"sv,
           "csisolatingreek ecma-118 elot_928 greek greek8 iso-8859-7 iso-ir-126 iso8859-7 "
           "iso88597 iso_8859-7 iso_8859-7:1987 sun_eu_greek"sv},
    Labels{"ISO-8859-8"sv,
           "csiso88598e csisolatinhebrew hebrew iso-8859-8 iso-8859-8-e iso-ir-138 iso8859-8 "
           "iso88598 iso_8859-8 iso_8859-8:1988 visual"sv},
    Labels{"ISO-8859-8-I"sv, "csiso88598i iso-8859-8-i logical"sv},
    Labels{"ISO-8859-10"sv,
           "csisolatin6 iso-8859-10 iso-ir-157 iso8859-10 iso885910 l6 latin6"sv},
    Labels{"ISO-8859-13"sv, "iso-8859-13 iso8859-13 iso885913"sv},
    Labels{"ISO-8859-14"sv, "iso-8859-14 iso8859-14 iso885914"sv},
    Labels{"ISO-8859-15"sv, "csisolatin9 iso-8859-15 iso8859-15 iso885915 iso_8859-15 l9"sv},
    Labels{"ISO-8859-16"sv, "iso-8859-16"sv},
    Labels{"KOI8-R"sv, "cskoi8r koi koi8 koi8-r koi8_r"sv},
    Labels{"KOI8-U"sv, "koi8-ru koi8-u"sv},
    Labels{"macintosh"sv, "csmacintosh mac macintosh x-mac-roman"sv},
    Labels{"windows-874"sv, "dos-874 iso-8859-11 iso8859-11 iso885911 tis-620 windows-874"sv},
    Labels{"windows-1250"sv, "cp1250 windows-1250 x-cp1250"sv},
    Labels{"windows-1251"sv, "cp1251 windows-1251 x-cp1251"sv},
    Labels{"windows-1252"sv,
           "ansi_x3.4-1968 ascii cp1252 cp819 csisolatin1 ibm819 iso-8859-1 iso-ir-100 "
           "iso8859-1 iso88591 iso_8859-1 iso_8859-1:1987 l1 latin1 us-ascii windows-1252 "
           "x-cp1252"sv},
    Labels{"windows-1253"sv, "cp1253 windows-1253 x-cp1253"sv},
    Labels{"windows-1254"sv,
           "cp1254 csisolatin5 iso-8859-9 iso-ir-148 iso8859-9 iso88599 iso_8859-9 "
           "iso_8859-9:1989 l5 latin5 windows-1254 x-cp1254"sv},
    Labels{"windows-1255"sv, "cp1255 windows-1255 x-cp1255"sv},
    Labels{"windows-1256"sv, "cp1256 windows-1256 x-cp1256"sv},
    Labels{"windows-1257"sv, "cp1257 windows-1257 x-cp1257"sv},
    Labels{"windows-1258"sv, "cp1258 windows-1258 x-cp1258"sv},
    Labels{"x-mac-cyrillic"sv, "x-mac-cyrillic x-mac-ukrainian"sv},
    Labels{"GBK"sv,
           "chinese csgb2312 csiso58gb231280 gb2312 gb_2312 gb_2312-80 gbk iso-ir-58 x-gbk"sv},
    Labels{"gb18030"sv, "gb18030"sv},
    Labels{"Big5"sv, "big5 big5-hkscs cn-big5 csbig5 x-x-big5"sv},
    Labels{"EUC-JP"sv, "cseucpkdfmtjapanese euc-jp x-euc-jp"sv},
    Labels{"ISO-2022-JP"sv, "csiso2022jp iso-2022-jp"sv},
    Labels{"Shift_JIS"sv,
           "csshiftjis ms932 ms_kanji shift-jis shift_jis sjis windows-31j x-sjis"sv},
    Labels{"EUC-KR"sv,
           "cseuckr csksc56011987 euc-kr iso-ir-149 korean ks_c_5601-1987 ks_c_5601-1989 "
           "ksc5601 ksc_5601 windows-949"sv},
    Labels{"replacement"sv,
           "csiso2022kr hz-gb-2312 iso-2022-cn iso-2022-cn-ext iso-2022-kr replacement"sv},
    Labels{"UTF-16BE"sv, "unicodefffe utf-16be"sv},
    Labels{"UTF-16LE"sv,
           "csunicode iso-10646-ucs-2 ucs-2 unicode unicodefeff utf-16 utf-16le"sv},
    Labels{"x-user-defined"sv, "x-user-defined"sv},
};

QLatin1StringView latin1(std::string_view name)
{
    return QLatin1StringView(name.data(), qsizetype(name.size()));
}

constexpr std::string_view kUtf8 = "UTF-8"sv;
constexpr std::string_view kWindows1252 = "windows-1252"sv;

// The standard's ASCII white space: TAB, LF, FF, CR and SPACE.
bool isSpace(int byte)
{
    return byte == 0x09 || byte == 0x0A || byte == 0x0C || byte == 0x0D || byte == 0x20;
}

int lowered(int byte)
{
    return byte >= 'A' && byte <= 'Z' ? byte + 0x20 : byte;
}

bool isLetter(int byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

std::string lowercased(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return static_cast<char>(lowered(static_cast<unsigned char>(c))); });
    return lower;
}

std::string_view nameForLabel(std::string_view label)
{
    while (!label.empty() && isSpace(static_cast<unsigned char>(label.front())))
        label.remove_prefix(1);
    while (!label.empty() && isSpace(static_cast<unsigned char>(label.back())))
        label.remove_suffix(1);
    const std::string lower = lowercased(label);
    if (lower.empty())
        return {};
    for (const Labels& encoding : kEncodings) {
        for (std::string_view rest = encoding.labels; !rest.empty();) {
            const size_t space = rest.find(' ');
            if (rest.substr(0, space) == lower)
                return encoding.name;
            rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
        }
    }
    return {};
}

// Attribute names and values longer than this are cut: no label is near it, and a page's
// unclosed quote then costs no copy of the rest of the page.
constexpr size_t kLongestKept = 4096;

void appendKept(std::string& to, int byte)
{
    if (to.size() < kLongestKept)
        to.push_back(static_cast<char>(byte));
}

// The bytes the prescan reads, one at a time: at(k) is the byte k places after the position,
// or -1 past the end.
class ByteSource {
public:
    explicit ByteSource(QByteArrayView bytes) : m_bytes(bytes) {}

    int at(qsizetype ahead = 0) const
    {
        const qsizetype index = m_position + ahead;
        return index < m_bytes.size() ? static_cast<unsigned char>(m_bytes[index]) : -1;
    }
    void advance(qsizetype count = 1) { m_position += count; }
    // Moves to the next '<', or to the end.
    void skipToTagOpen()
    {
        const qsizetype found = m_bytes.indexOf('<', m_position);
        m_position = found < 0 ? m_bytes.size() : found;
    }

private:
    QByteArrayView m_bytes;
    qsizetype m_position = 0;
};

// A text held in pieces, read as the prescan reads bytes: a unit beyond ASCII is a byte
// beyond it (0x80), which the rules read as a letter of a name or value and nothing else.
class UnitSource {
public:
    explicit UnitSource(const std::vector<QStringView>& pieces) : m_pieces(pieces) { settle(); }

    int at(qsizetype ahead = 0) const
    {
        size_t piece = m_piece;
        qsizetype index = m_offset + ahead;
        while (piece < m_pieces.size() && index >= m_pieces[piece].size()) {
            index -= m_pieces[piece].size();
            ++piece;
        }
        if (piece == m_pieces.size())
            return -1;
        const char16_t unit = m_pieces[piece][index].unicode();
        return unit < 0x80 ? int(unit) : 0x80;
    }
    void advance(qsizetype count = 1)
    {
        m_offset += count;
        settle();
    }
    void skipToTagOpen()
    {
        while (m_piece < m_pieces.size()) {
            const qsizetype found = m_pieces[m_piece].indexOf(u'<', m_offset);
            if (found >= 0) {
                m_offset = found;
                return;
            }
            m_offset = m_pieces[m_piece].size();
            settle();
        }
    }

private:
    // Moves past pieces the position has left.
    void settle()
    {
        while (m_piece < m_pieces.size() && m_offset >= m_pieces[m_piece].size()) {
            m_offset -= m_pieces[m_piece].size();
            ++m_piece;
        }
    }

    const std::vector<QStringView>& m_pieces;
    size_t m_piece = 0;
    qsizetype m_offset = 0;
};

struct Attribute {
    std::string name;
    std::string value;
};

enum class Got { Attribute, None, EndOfInput };

// The standard's "get an attribute": the name and value, lower-cased, that start at the
// position; None at a '>'. Without `keep`, the attribute is only passed over.
template <bool keep, class Source>
Got getAttribute(Source& in, Attribute& attribute)
{
    const auto append = []([[maybe_unused]] std::string& to, [[maybe_unused]] int byte) {
        if constexpr (keep)
            appendKept(to, lowered(byte));
    };
    attribute.name.clear();
    attribute.value.clear();
    bool named = false;
    while (isSpace(in.at()) || in.at() == '/')
        in.advance();
    if (in.at() < 0)
        return Got::EndOfInput;
    if (in.at() == '>')
        return Got::None;
    // The name.
    for (;;) {
        const int byte = in.at();
        if (byte < 0)
            return Got::EndOfInput;
        if (byte == '=' && named) {
            in.advance();
            break;
        }
        if (isSpace(byte)) {
            while (isSpace(in.at()))
                in.advance();
            if (in.at() < 0)
                return Got::EndOfInput;
            if (in.at() != '=')
                return Got::Attribute;
            in.advance();
            break;
        }
        if (byte == '/' || byte == '>')
            return Got::Attribute;
        append(attribute.name, byte);
        named = true;
        in.advance();
    }
    // The value.
    while (isSpace(in.at()))
        in.advance();
    const int first = in.at();
    if (first < 0)
        return Got::EndOfInput;
    if (first == '"' || first == '\'') {
        for (;;) {
            in.advance();
            const int byte = in.at();
            if (byte < 0)
                return Got::EndOfInput;
            if (byte == first) {
                in.advance();
                return Got::Attribute;
            }
            append(attribute.value, byte);
        }
    }
    if (first == '>')
        return Got::Attribute;
    append(attribute.value, first);
    in.advance();
    for (;;) {
        const int byte = in.at();
        if (byte < 0)
            return Got::EndOfInput;
        if (isSpace(byte) || byte == '>')
            return Got::Attribute;
        append(attribute.value, byte);
        in.advance();
    }
}

// The standard's "extracting a character encoding from a meta element", over a content
// attribute's value.
std::string_view encodingInContent(std::string_view content)
{
    size_t position = 0;
    for (;;) {
        const size_t found = content.find("charset"sv, position);
        if (found == std::string_view::npos)
            return {};
        size_t next = found + 7;
        while (next < content.size() && isSpace(static_cast<unsigned char>(content[next])))
            ++next;
        if (next >= content.size() || content[next] != '=') {
            position = next;
            continue;
        }
        ++next;
        while (next < content.size() && isSpace(static_cast<unsigned char>(content[next])))
            ++next;
        if (next >= content.size())
            return {};
        const char quote = content[next];
        if (quote == '"' || quote == '\'') {
            const size_t close = content.find(quote, next + 1);
            if (close == std::string_view::npos)
                return {};
            return nameForLabel(content.substr(next + 1, close - next - 1));
        }
        size_t end = next;
        while (end < content.size() && !isSpace(static_cast<unsigned char>(content[end])) &&
               content[end] != ';')
            ++end;
        return nameForLabel(content.substr(next, end - next));
    }
}

// What a <meta> declares, its attributes read up to its '>'; `found` is false when it
// declares nothing usable.
template <class Source>
Got readMeta(Source& in, std::string_view& found)
{
    std::vector<std::string> seen;
    bool gotPragma = false;
    enum class Need { Unset, Pragma, NoPragma } need = Need::Unset;
    std::string_view charset;
    bool charsetFailed = false;
    Attribute attribute;
    for (;;) {
        const Got got = getAttribute<true>(in, attribute);
        if (got == Got::EndOfInput)
            return got;
        if (got == Got::None)
            break;
        if (std::find(seen.begin(), seen.end(), attribute.name) != seen.end())
            continue;
        seen.push_back(attribute.name);
        if (attribute.name == "http-equiv"sv) {
            if (attribute.value == "content-type"sv)
                gotPragma = true;
        } else if (attribute.name == "content"sv) {
            const std::string_view inContent = encodingInContent(attribute.value);
            if (!inContent.empty() && charset.empty() && !charsetFailed) {
                charset = inContent;
                need = Need::Pragma;
            }
        } else if (attribute.name == "charset"sv) {
            charset = nameForLabel(attribute.value);
            charsetFailed = charset.empty();
            need = Need::NoPragma;
        }
    }
    found = {};
    if (need == Need::Unset || (need == Need::Pragma && !gotPragma) || charset.empty())
        return Got::None;
    if (charset == "UTF-16BE"sv || charset == "UTF-16LE"sv)
        charset = kUtf8;
    if (charset == "x-user-defined"sv)
        charset = kWindows1252;
    found = charset;
    return Got::Attribute;
}

// The standard's "get an XML encoding": an <?xml ...?> declaration's encoding at the very
// start, read up to its first '>'.
template <class Source>
std::string_view xmlEncoding(Source in)
{
    constexpr std::string_view kStart = "<?xml"sv;
    for (size_t i = 0; i < kStart.size(); ++i) {
        if (in.at(qsizetype(i)) != kStart[i])
            return {};
    }
    // The declaration, to its '>', in bytes.
    std::string declaration;
    for (qsizetype i = 0;; ++i) {
        const int byte = in.at(i);
        if (byte < 0 || declaration.size() >= kLongestKept)
            return {};
        if (byte == '>')
            break;
        declaration.push_back(static_cast<char>(byte));
    }
    size_t at = lowercased(declaration).find("encoding"sv, kStart.size());
    if (at == std::string::npos)
        return {};
    at += 8;
    const auto skipControlsAndSpaces = [&] {
        while (at < declaration.size() && static_cast<unsigned char>(declaration[at]) <= 0x20)
            ++at;
    };
    skipControlsAndSpaces();
    if (at >= declaration.size() || declaration[at] != '=')
        return {};
    ++at;
    skipControlsAndSpaces();
    if (at >= declaration.size())
        return {};
    const char quote = declaration[at];
    if (quote != '"' && quote != '\'')
        return {};
    const size_t close = declaration.find(quote, at + 1);
    if (close == std::string::npos)
        return {};
    const std::string_view label = std::string_view(declaration).substr(at + 1, close - at - 1);
    if (std::any_of(label.begin(), label.end(),
                    [](char c) { return static_cast<unsigned char>(c) <= 0x20; }))
        return {};
    const std::string_view name = nameForLabel(label);
    return name == "UTF-16BE"sv || name == "UTF-16LE"sv ? kUtf8 : name;
}

bool startsWith(const auto& in, std::initializer_list<int> bytes)
{
    qsizetype i = 0;
    for (const int byte : bytes) {
        if (in.at(i++) != byte)
            return false;
    }
    return true;
}

bool startsWithLowered(const auto& in, std::string_view lower)
{
    for (size_t i = 0; i < lower.size(); ++i) {
        if (lowered(in.at(qsizetype(i))) != lower[i])
            return false;
    }
    return true;
}

// The standard's "prescan a byte stream to determine its encoding", step by step, over
// whatever the source reads; running out of input ends it. Without `metas`, the input is known
// to hold no <meta> that could declare an encoding, and only its start is read.
template <class Source>
std::string_view prescan(Source in, bool metas = true)
{
    const Source start = in;
    if (startsWith(in, {0x3C, 0x00, 0x3F, 0x00, 0x78, 0x00}))
        return "UTF-16LE"sv;
    if (startsWith(in, {0x00, 0x3C, 0x00, 0x3F, 0x00, 0x78}))
        return "UTF-16BE"sv;
    Attribute attribute;
    while (metas) {
        if (in.at() != '<')
            in.skipToTagOpen();
        if (in.at() < 0)
            break;
        if (startsWith(in, {'<', '!', '-', '-'})) {
            // To the first '>' after two '-', which may be those of the "<!--" itself.
            in.advance(4);
            int before = '-';
            int last = '-';
            while (in.at() >= 0 && !(in.at() == '>' && before == '-' && last == '-')) {
                before = last;
                last = in.at();
                in.advance();
            }
            if (in.at() < 0)
                break;
        } else if (startsWithLowered(in, "<meta"sv) &&
                   (isSpace(in.at(5)) || in.at(5) == '/')) {
            in.advance(5);
            std::string_view found;
            const Got got = readMeta(in, found);
            if (got == Got::EndOfInput)
                break;
            if (!found.empty())
                return found;
        } else if (in.at(1) >= 0 &&
                   (isLetter(in.at(1)) || (in.at(1) == '/' && isLetter(in.at(2))))) {
            in.advance(1);
            while (in.at() >= 0 && !isSpace(in.at()) && in.at() != '>')
                in.advance();
            Got got;
            while ((got = getAttribute<false>(in, attribute)) == Got::Attribute) {
            }
            if (got == Got::EndOfInput)
                break;
        } else if (in.at(1) == '!' || in.at(1) == '/' || in.at(1) == '?') {
            in.advance(1);
            while (in.at() >= 0 && in.at() != '>')
                in.advance();
            if (in.at() < 0)
                break;
        }
        in.advance();
    }
    return xmlEncoding(start);
}

constexpr std::u16string_view kCharset = u"charset";

// Whether "charset" in any ASCII letter case starts at `at`, which has its six units after it.
bool charsetAt(const char16_t* at)
{
    for (size_t i = 0; i < kCharset.size(); ++i) {
        if (at[i] >= 0x80 || lowered(at[i]) != kCharset[i])
            return false;
    }
    return true;
}

// Whether "charset" in any ASCII letter case stands in the units. Eight places at a time on
// x86-64: where the first, second and last letters match, the word is checked whole.
bool charsetIn(const char16_t* units, qsizetype size)
{
    constexpr qsizetype kLength = qsizetype(kCharset.size());
    qsizetype at = 0;
#if defined(__SSE2__) || defined(_M_X64)
    const __m128i fold = _mm_set1_epi16(0x20);
    const auto matches = [&](qsizetype offset, char16_t letter) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + offset));
        return _mm_cmpeq_epi16(_mm_or_si128(v, fold), _mm_set1_epi16(short(letter)));
    };
    for (; at + 8 + kLength - 1 <= size; at += 8) {
        const __m128i candidates =
            _mm_and_si128(_mm_and_si128(matches(at, u'c'), matches(at + 1, u'h')),
                          matches(at + kLength - 1, u't'));
        for (unsigned mask = unsigned(_mm_movemask_epi8(candidates)); mask != 0;
             mask &= mask - 1) {
            if (charsetAt(units + at + std::countr_zero(mask) / 2))
                return true;
            mask &= mask - 1; // both bytes of the unit
        }
    }
#endif
    for (; at + kLength <= size; ++at) {
        if (charsetAt(units + at))
            return true;
    }
    return false;
}

// Whether "charset" in any ASCII letter case stands anywhere in the text: no <meta> declares
// an encoding without it. The text is read in parts of a mebibyte; a large one by several
// threads at once, since one alone reads slower than the memory can give.
bool mentionsCharset(const std::vector<QStringView>& pieces)
{
    constexpr qsizetype kPart = qsizetype(1) << 20;
    constexpr qsizetype kJoin = qsizetype(kCharset.size()) - 1;
    std::vector<QStringView> parts;
    qsizetype total = 0;
    // Where two parts meet, the units on both sides, read here.
    char16_t joint[2 * kJoin];
    qsizetype carried = 0;
    for (const QStringView piece : pieces) {
        for (qsizetype at = 0; at < piece.size(); at += kPart)
            parts.push_back(piece.sliced(at, std::min(kPart, piece.size() - at)));
        total += piece.size();
    }
    for (const QStringView part : parts) {
        const qsizetype head = std::min(kJoin, part.size());
        std::copy_n(part.utf16(), head, joint + carried);
        if (charsetIn(joint, carried + head))
            return true;
        if (part.size() >= kJoin) {
            std::copy_n(part.utf16() + part.size() - kJoin, kJoin, joint);
            carried = kJoin;
        } else {
            // A short part: what is carried grows by it, and keeps its last units.
            const qsizetype kept = std::min(kJoin, carried + head);
            std::copy_n(joint + carried + head - kept, kept, joint);
            carried = kept;
        }
    }
    const unsigned threads =
        total < 8 * kPart ? 1u : std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::atomic<size_t> next = 0;
    std::atomic<bool> found = false;
    const auto search = [&] {
        while (!found) {
            const size_t i = next++;
            if (i >= parts.size())
                return;
            if (charsetIn(parts[i].utf16(), parts[i].size()))
                found = true;
        }
    };
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < threads; ++i)
        helpers.emplace_back(search);
    search();
    for (std::thread& helper : helpers)
        helper.join();
    return found;
}

} // namespace

QLatin1StringView encodingForLabel(QByteArrayView label)
{
    return latin1(nameForLabel(std::string_view(label.data(), size_t(label.size()))));
}

QLatin1StringView prescanEncoding(QByteArrayView bytes)
{
    return latin1(prescan(ByteSource(bytes)));
}

QLatin1StringView declaredEncoding(const std::vector<QStringView>& pieces)
{
    return latin1(prescan(UnitSource(pieces), mentionsCharset(pieces)));
}

PageEncoding encodingToWrite(const std::vector<QStringView>& pieces)
{
    const QLatin1StringView declared = declaredEncoding(pieces);
    if (declared == latin1(kUtf8))
        return PageEncoding::Utf8;
    const bool designed = declared.isEmpty() || declared == latin1(kWindows1252) ||
                          declared == QLatin1StringView("replacement") ||
                          declared.startsWith(QLatin1StringView("UTF-16"));
    if (!designed)
        return PageEncoding::AsciiWithReferences;
    // A browser reads a byte order mark before any declaration: Windows-1252 bytes that
    // begin as one (ï»¿, þÿ, ÿþ) would be read as UTF-8 or UTF-16.
    QString start;
    for (const QStringView piece : pieces) {
        start += piece.first(std::min(piece.size(), 3 - start.size()));
        if (start.size() == 3)
            break;
    }
    const bool markLike = start.startsWith(QStringView(u"\u00EF\u00BB\u00BF")) ||
                          start.startsWith(QStringView(u"\u00FE\u00FF")) ||
                          start.startsWith(QStringView(u"\u00FF\u00FE"));
    return markLike ? PageEncoding::AsciiWithReferences : PageEncoding::Windows1252;
}

} // namespace orvak
