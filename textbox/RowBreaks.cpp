// Where a line's rows start at a width, by Unicode's rules and the font's widths.
#include "RowBreaks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orvak {
namespace {

// Whether a character of the basic plane is a cluster of its own beside any other such
// character. Below U+0300 all are (the carriage return, which joins a line feed, never stands
// inside a line here). Above, Qt's grapheme rules are asked once per character, between
// two letters: one that joins what is before or after it (a mark, a joiner, a prepended
// sign) is not; nor is Hangul, whose letters join one another.
std::uint8_t probeAlone(QChar ch)
{
    const QChar probe[] = {u'a', ch, u'a'};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, probe, 3);
    finder.setPosition(1);
    const bool before = finder.isAtBoundary();
    finder.setPosition(2);
    return before && finder.isAtBoundary() && !ch.isSurrogate() &&
                   ch.script() != QChar::Script_Hangul
               ? 1
               : 0;
}

// By UTF-16 unit from U+0300 on: 1 alone, 0 not, 2 not asked yet.
std::vector<std::uint8_t> aloneAbove0300(0x10000 - 0x300, 2);

inline bool standsAlone(QChar ch)
{
    if (ch.unicode() < 0x300)
        return true;
    std::uint8_t& alone = aloneAbove0300[ch.unicode() - 0x300];
    if (alone == 2) [[unlikely]]
        alone = probeAlone(ch);
    return alone == 1;
}

bool hangs(QChar ch)
{
    return ch == u' ' || ch == u'\t';
}

// Scripts whose letters take another form beside one another: each is as wide as its row
// shapes it, not as it stands alone.
bool joinsItsNeighbours(QChar ch)
{
    switch (ch.script()) {
    case QChar::Script_Arabic:
    case QChar::Script_Syriac:
    case QChar::Script_Nko:
    case QChar::Script_Mongolian:
    case QChar::Script_Mandaic:
        return true;
    default:
        return false;
    }
}

// White space after which Qt breaks a row, whatever else the rules say.
bool breaksAfter(QChar ch)
{
    return ch.isSpace() && ch.decompositionTag() != QChar::NoBreak;
}

} // namespace

// Boundaries of one kind over a stretch of the text, found with Qt's Unicode rules a piece at
// a time going forward, as wrapping asks for them. A piece starts at a boundary of its kind, where
// the rules need nothing before it; a line feed is one for both kinds, so a piece may hold many
// short lines.
class RowBreaks::BoundaryScan {
public:
    BoundaryScan(QTextBoundaryFinder::BoundaryType type, const TextStore& text, qsizetype limit)
        : m_type(type), m_text(text), m_limit(limit)
    {}

    // The first boundary after `at`, itself one; `limit` at most.
    qsizetype next(qsizetype at)
    {
        for (qsizetype size = kPiece;; size *= 4) {
            if (at < m_start || at >= m_end)
                restart(at, size);
            m_finder.setPosition(at - m_start);
            const qsizetype found = m_start + m_finder.toNextBoundary();
            // The end of a piece is a boundary only at the limit.
            if (found < m_end || m_end == m_limit)
                return found;
            m_end = m_start; // a longer piece from here
        }
    }

    // The last boundary in (from, at], where `from` is one; `from` when there is none.
    qsizetype last(qsizetype from, qsizetype at)
    {
        // The rules may look past `at` to decide about it.
        if (from < m_start || at >= m_end || (m_end < m_limit && m_end - at < kLookaround))
            restart(from, std::max(pieceFrom(from), at - from + 2 * kLookaround));
        m_finder.setPosition(at - m_start);
        const qsizetype found =
            m_finder.isAtBoundary() ? at - m_start : m_finder.toPreviousBoundary();
        return found >= 0 && m_start + found > from ? m_start + found : from;
    }

private:
    // Line breaks: an edit needs the rules for a row or two around it, so the first piece is
    // small; pieces that go on forward from the one before grow, up to a size that costs
    // little more to start.
    static constexpr qsizetype kFirstPiece = 512;
    static constexpr qsizetype kPiece = 4096;

    qsizetype pieceFrom(qsizetype at)
    {
        const bool followsOn = m_end > m_start && at >= m_start && at <= m_end + kPiece;
        m_size = followsOn ? std::min(kPiece, m_size * 2) : kFirstPiece;
        return m_size;
    }

    void restart(qsizetype at, qsizetype size)
    {
        m_start = at;
        m_end = std::min(m_limit, at + size);
        const QStringView piece = m_text.view(at, m_end - at, &m_scratch);
        m_finder = QTextBoundaryFinder(m_type, piece.data(), piece.size());
    }

    QTextBoundaryFinder::BoundaryType m_type;
    const TextStore& m_text;
    QString m_scratch; // a piece across the store's gap
    qsizetype m_limit;
    qsizetype m_start = 0;
    qsizetype m_end = 0;
    qsizetype m_size = kFirstPiece;
    QTextBoundaryFinder m_finder;
};

RowBreaks::RowBreaks(const TextStore& text, const Advances* advances, double width, qsizetype limit)
    : m_text(text), m_advances(advances), m_width(width),
      m_clusters(std::make_unique<BoundaryScan>(QTextBoundaryFinder::Grapheme, text, limit)),
      m_lines(std::make_unique<BoundaryScan>(QTextBoundaryFinder::Line, text, limit))
{}

RowBreaks::~RowBreaks() = default;

RowBreaks::End RowBreaks::wrap(qsizetype from, qsizetype end, std::vector<qsizetype>* starts,
                               const OldRows* old, Limit limit)
{
    if (!m_advances || m_width <= 0)
        return {end, false};
    const TextStore& text = m_text;
    QString scratch;
    const double tab = m_advances->tabStop();
    // Adds the width of the cluster at `at` to x; returns where the next one starts.
    const auto advance = [&](qsizetype at, double* x) {
        const QChar ch = text.at(at);
        if (ch == u'\t') {
            *x = (std::floor(*x / tab) + 1) * tab;
            return at + 1;
        }
        const qsizetype next = standsAlone(ch) && (at + 1 == end || standsAlone(text.at(at + 1)))
                                   ? at + 1
                                   : m_clusters->next(at);
        *x += next == at + 1 ? m_advances->of(ch)
                             : m_advances->of(text.view(at, next - at, &scratch));
        return next;
    };

    // White space at the end of a row hangs past the edge; a row breaks at the last place
    // the Unicode rules allow, or inside a word too long for a row, between two clusters.
    // Rows with clusters of several code units, or characters the font lacks, are measured
    // once more as a whole: shaping and fallback fonts make them wider or narrower than
    // their characters added up.
    double x = 0;
    bool shaped = false;
    qsizetype rowStart = from;
    size_t rowsAfter = 0;
    End ended{end, false};
    // Ends the row at `breakAt` (a little earlier when a shaped row is too wide); false when
    // the rest of the line is known from the rows before the edit, or left for later.
    const auto endRow = [&](qsizetype breakAt) {
        if (shaped)
            breakAt = fitted(rowStart, breakAt);
        breakAt = roomForHyphen(rowStart, breakAt, shaped);
        starts->push_back(breakAt);
        rowStart = breakAt;
        if (old && breakAt > old->settled && breakAt <= old->realUntil) {
            // Past the edit, a row that starts where one started before is followed by the
            // same rows as before.
            const qsizetype at = breakAt - old->lineStart;
            if (old->rows->positionOf(old->rows->partitionOf(at)) == at) {
                ended = {breakAt, false};
                return false;
            }
        }
        rowsAfter += breakAt > limit.rowsAfter ? 1 : 0;
        if (breakAt > limit.past || rowsAfter >= limit.rows) {
            ended = {breakAt, true};
            return false;
        }
        return true;
    };
    const float* const widths = m_advances->knownWidths();
    for (qsizetype at = from; at < end;) {
        // Most of an HTML text: characters below U+0300 other than the tab, each a cluster of
        // its own (so is the next), whose widths are known, on a row they fit. Added up here
        // in one go; the rules below give the same.
        const QStringView run = text.runFrom(at, end);
        const char16_t* const units = run.utf16();
        qsizetype i = 0;
        for (const qsizetype last = run.size() - 1; i < last; ++i) {
            const char16_t ch = units[i];
            if (ch >= 0x300 || ch == u'\t' || units[i + 1] >= 0x300)
                break;
            const float width = widths[ch];
            if (width < 0 || (ch != u' ' && x + width > m_width && at + i > rowStart))
                break;
            x += width;
        }
        at += i;
        if (at == end)
            break;
        if (hangs(text.at(at))) {
            at = advance(at, &x);
            continue;
        }
        double after = x;
        const qsizetype next = advance(at, &after);
        const bool plain = next == at + 1 && !joinsItsNeighbours(text.at(at)) &&
                           (standsAlone(text.at(at)) || m_advances->inFont(text.at(at)));
        if (after > m_width && at > rowStart) {
            const qsizetype breakAt = lastBreak(rowStart, at);
            if (shaped || !plain) {
                // Joining and stacking scripts take less room shaped than their clusters
                // added up: the row as shaped decides how far it goes, a place to break at
                // a time, and ends there.
                const qsizetype fits = furthestFitting(rowStart, std::max(breakAt, rowStart), end);
                if (fits > at) {
                    shaped = true;
                    if (fits == end) {
                        at = end;
                        continue;
                    }
                    if (!endRow(fits))
                        return ended;
                    x = 0;
                    shaped = false;
                    at = rowStart;
                    continue;
                }
            }
            if (!endRow(breakAt > rowStart ? breakAt : at))
                return ended;
            // What moved down is measured again on its new row, then the cluster at `at`.
            x = 0;
            shaped = false;
            for (qsizetype k = rowStart; k < at;) {
                const qsizetype following = advance(k, &x);
                shaped = shaped || following != k + 1 || !m_advances->inFont(text.at(k)) ||
                         joinsItsNeighbours(text.at(k));
                k = following;
            }
            at = std::max(at, rowStart);
            continue;
        }
        shaped = shaped || !plain;
        x = after;
        at = next;
    }
    // The last row of a shaped line may be too wide all the same.
    while (shaped && rowStart < end) {
        const qsizetype breakAt = fitted(rowStart, end);
        if (breakAt == end)
            break;
        if (!endRow(breakAt))
            return ended;
    }
    return ended;
}

double RowBreaks::shapedWidth(qsizetype rowStart, qsizetype end) const
{
    QString scratch;
    QStringView row = m_text.view(rowStart, end - rowStart, &scratch);
    while (!row.isEmpty() && hangs(row.back()))
        row.chop(1);
    return m_advances->ofText(row);
}

qsizetype RowBreaks::furthestFitting(qsizetype rowStart, qsizetype fits, qsizetype end)
{
    // Text neither joins nor kerns across a place to break at (white space, or between
    // syllables and ideographs): the row is as wide as its pieces between such places, each
    // shaped alone, and those are measured once (Advances keeps them). White space at a
    // piece's end hangs past the edge; a tab goes to the next stop.
    QString scratch;
    const double tab = m_advances->tabStop();
    double x = 0;
    // Adds the piece text[from, to); true if what shows of it fits.
    const auto add = [&](qsizetype from, qsizetype to) {
        qsizetype shown = to;
        while (shown > from && hangs(m_text.at(shown - 1)))
            --shown;
        x += m_advances->of(m_text.view(from, shown - from, &scratch));
        const bool fitting = x <= m_width;
        for (qsizetype space = shown; space < to; ++space)
            x = m_text.at(space) == u'\t' ? (std::floor(x / tab) + 1) * tab
                                          : x + m_advances->of(m_text.at(space));
        return fitting;
    };
    // The row as far as it is known to fit, then a piece at a time while they fit.
    for (qsizetype from = rowStart; from < fits;) {
        const qsizetype next = std::min(fits, nextBreak(from));
        add(from, next);
        from = next;
    }
    for (qsizetype from = fits; from < end;) {
        const qsizetype next = std::min(end, nextBreak(from));
        if (!add(from, next))
            break;
        fits = next;
        from = next;
    }
    return fits;
}

qsizetype RowBreaks::fitted(qsizetype rowStart, qsizetype breakAt)
{
    const qsizetype first = m_clusters->next(rowStart);
    while (breakAt > first && shapedWidth(rowStart, breakAt) > m_width) {
        const qsizetype earlier = lastBreak(rowStart, breakAt - 1);
        if (earlier > rowStart) {
            breakAt = earlier;
        } else {
            // No place to break: the last cluster boundary before, one cluster at least.
            qsizetype before = first;
            for (qsizetype at = first; at < breakAt; at = m_clusters->next(at))
                before = at;
            breakAt = before;
        }
    }
    return std::max(breakAt, first);
}

qsizetype RowBreaks::lastBreak(qsizetype from, qsizetype at)
{
    const qsizetype byRules = m_lines->last(from, at);
    for (qsizetype p = at; p > byRules && p > from; --p) {
        if (breaksAfter(m_text.at(p - 1)) && !breaksAfter(m_text.at(p)))
            return p;
    }
    return byRules;
}

qsizetype RowBreaks::nextBreak(qsizetype from)
{
    const qsizetype byRules = m_lines->next(from);
    for (qsizetype p = from + 1; p < byRules; ++p) {
        if (breaksAfter(m_text.at(p - 1)) && !breaksAfter(m_text.at(p)))
            return p;
    }
    return byRules;
}

double RowBreaks::plainWidth(qsizetype rowStart, qsizetype end)
{
    QString scratch;
    const double tab = m_advances->tabStop();
    double x = 0;
    for (qsizetype at = rowStart; at < end;) {
        const QChar ch = m_text.at(at);
        if (ch == u'\t') {
            x = (std::floor(x / tab) + 1) * tab;
            ++at;
            continue;
        }
        const qsizetype next = standsAlone(ch) ? at + 1 : m_clusters->next(at);
        x += next == at + 1 ? m_advances->of(ch) : m_advances->of(m_text.view(at, next - at, &scratch));
        at = next;
    }
    return x;
}

qsizetype RowBreaks::roomForHyphen(qsizetype rowStart, qsizetype breakAt, bool shaped)
{
    while (breakAt > rowStart + 1 && m_text.at(breakAt - 1) == QChar(0x00AD)) {
        const double width =
            shaped ? shapedWidth(rowStart, breakAt) : plainWidth(rowStart, breakAt);
        if (width + m_advances->hyphen() <= m_width)
            break;
        const qsizetype earlier = lastBreak(rowStart, breakAt - 1);
        if (earlier <= rowStart)
            break;
        breakAt = earlier;
    }
    return breakAt;
}

} // namespace orvak

