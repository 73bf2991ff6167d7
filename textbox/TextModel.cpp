#include "TextModel.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace orvak {
namespace {

constexpr size_t kCachedLines = 8;
// How far the Unicode rules may look past a place to decide about it, and so how far
// around an edit the rows are wrapped again.
constexpr qsizetype kLookaround = 64;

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

} // namespace

// Boundaries of one kind over a stretch of the text, found with Qt's Unicode rules a piece at
// a time. A piece starts at a boundary of its kind, where the rules need nothing before it;
// a line feed is one for both kinds, so a piece may hold many short lines.
class TextModel::Pieces {
public:
    Pieces(QTextBoundaryFinder::BoundaryType type, const QString& text, qsizetype limit)
        : m_type(type), m_text(text), m_limit(limit)
    {}

    // The first boundary after `at`, itself one; `limit` at most.
    qsizetype next(qsizetype at)
    {
        for (qsizetype size = kPiece;; size *= 4) {
            if (at < m_start || at >= m_end || m_end - m_start < size / 4)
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
            restart(from, std::max(kPiece, at - from + 2 * kLookaround));
        m_finder.setPosition(at - m_start);
        const qsizetype found =
            m_finder.isAtBoundary() ? at - m_start : m_finder.toPreviousBoundary();
        return found >= 0 && m_start + found > from ? m_start + found : from;
    }

private:
    static constexpr qsizetype kPiece = 4096;

    void restart(qsizetype at, qsizetype size)
    {
        m_start = at;
        m_end = std::min(m_limit, at + size);
        m_finder = QTextBoundaryFinder(m_type, m_text.constData() + at, m_end - at);
    }

    QTextBoundaryFinder::BoundaryType m_type;
    const QString& m_text;
    qsizetype m_limit;
    qsizetype m_start = 0;
    qsizetype m_end = 0;
    QTextBoundaryFinder m_finder;
};

struct TextModel::Finders {
    Finders(const QString& text, qsizetype limit)
        : clusters(QTextBoundaryFinder::Grapheme, text, limit),
          lines(QTextBoundaryFinder::Line, text, limit)
    {}
    Pieces clusters;
    Pieces lines;
};

namespace {} // namespace

Advances::Advances(const QFont& font)
    : m_metrics(font), m_bmp(65536, -1.0f), m_inFont(65536, 2), m_tabStop(80.0)
{}

double Advances::ofText(QStringView text) const
{
    return m_metrics.horizontalAdvance(text.toString());
}

double Advances::of(QStringView cluster) const
{
    const QString key = cluster.toString();
    if (const auto known = m_clusters.constFind(key); known != m_clusters.constEnd())
        return *known;
    if (m_clusters.size() > 4096)
        m_clusters.clear();
    const float width = float(m_metrics.horizontalAdvance(key));
    m_clusters.insert(key, width);
    return width;
}

TextModel::TextModel()
{
    // One empty line of one row.
    m_rowsBefore.insertPartition(1, 1);
}

void TextModel::setLayout(const Advances* advances, double width)
{
    m_advances = advances;
    m_width = width;
    ++m_revision;
    m_cache.clear();
    rewrap(0, lineCount() - 1);
}

qsizetype TextModel::lineEnd(int line) const
{
    return line + 1 < lineCount() ? lineStart(line + 1) - 1 : m_text.size();
}

int TextModel::lineOf(qsizetype position) const
{
    return int(m_lineStarts.partitionOf(position));
}

int TextModel::lineOfRow(int row) const
{
    return std::min(int(m_rowsBefore.partitionOf(row)), lineCount() - 1);
}

void TextModel::replace(qsizetype position, qsizetype removed, QStringView inserted)
{
    ++m_revision;
    const int first = lineOf(position);
    const int last = lineOf(position + removed);
    // The rows of the first line before the edit stay as they were.
    std::vector<qsizetype> oldStarts;
    if (std::vector<qsizetype>* known = cached(first))
        oldStarts = std::move(*known);
    m_text.replace(position, removed, inserted.data(), inserted.size());

    // The starts of the lines after the change move; the lines inside it are found again.
    std::vector<qsizetype> starts;
    for (qsizetype i = 0; i < inserted.size(); ++i) {
        if (inserted[i] == u'\n')
            starts.push_back(position + i + 1);
    }
    const qsizetype shift = inserted.size() - removed;
    m_lineStarts.removePartitions(size_t(first) + 1, size_t(last - first));
    m_lineStarts.insertText(size_t(first), shift);
    for (size_t i = 0; i < starts.size(); ++i)
        m_lineStarts.insertPartition(size_t(first) + 1 + i, starts[i]);

    // The rows of the lines the edit took go to the first line for now, and the new lines
    // start with none; wrapping gives each its count.
    m_rowsBefore.removePartitions(size_t(first) + 1, size_t(last - first));
    for (size_t i = 0; i < starts.size(); ++i) {
        const size_t at = size_t(first) + 1 + i;
        m_rowsBefore.insertPartition(at, m_rowsBefore.positionOf(at));
    }

    // Remembered rows of later lines move with them; those of lines the edit took are gone.
    const int linesAdded = int(starts.size()) - (last - first);
    std::erase_if(m_cache,
                  [&](const Cached& entry) { return entry.line >= first && entry.line <= last; });
    for (Cached& entry : m_cache) {
        if (entry.line > last) {
            entry.line += linesAdded;
            for (qsizetype& start : entry.starts)
                start += shift;
        }
    }

    if (!oldStarts.empty() && m_advances && m_width > 0) {
        // Wrap the first line again from a row a little before the edit; within one line,
        // stop where the rows fall as before.
        const qsizetype from = std::max(lineStart(first), position - kLookaround);
        size_t keep =
            size_t(std::upper_bound(oldStarts.begin(), oldStarts.end(), from) - oldStarts.begin());
        keep = std::max<size_t>(1, keep - 1);
        std::vector<qsizetype> rows(oldStarts.begin(), oldStarts.begin() + qsizetype(keep));
        const bool oneLine = starts.empty() && first == last;
        wrap(first, rows.back(), &rows, oneLine ? &oldStarts : nullptr,
             position + inserted.size() + kLookaround, shift);
        setRows(first, int(rows.size()));
        remember(first, std::move(rows));
        rewrap(first + 1, first + int(starts.size()));
    } else {
        rewrap(first, first + int(starts.size()));
    }
}

void TextModel::rewrap(int firstLine, int lastLine)
{
    std::vector<qsizetype> starts;
    std::optional<Finders> finders;
    if (firstLine <= lastLine)
        finders.emplace(m_text, lineEnd(lastLine));
    for (int line = firstLine; line <= lastLine; ++line) {
        starts.assign(1, lineStart(line));
        wrap(line, lineStart(line), &starts, *finders);
        setRows(line, int(starts.size()));
        if (starts.size() > 1)
            remember(line, starts);
    }
}

void TextModel::setRows(int line, int rows)
{
    m_rowsBefore.insertText(size_t(line), rows - rowsIn(line));
}

void TextModel::wrap(int line, qsizetype from, std::vector<qsizetype>* starts,
                     const std::vector<qsizetype>* old, qsizetype settled, qsizetype shift) const
{
    Finders finders(m_text, lineEnd(line));
    wrap(line, from, starts, finders, old, settled, shift);
}

void TextModel::wrap(int line, qsizetype from, std::vector<qsizetype>* starts, Finders& finders,
                     const std::vector<qsizetype>* old, qsizetype settled, qsizetype shift) const
{
    if (!m_advances || m_width <= 0)
        return;
    const qsizetype end = lineEnd(line);
    const QChar* text = m_text.constData();
    const double tab = m_advances->tabStop();
    // Adds the width of the cluster at `at` to x; returns where the next one starts.
    const auto advance = [&](qsizetype at, double* x) {
        const QChar ch = text[at];
        if (ch == u'\t') {
            *x = (std::floor(*x / tab) + 1) * tab;
            return at + 1;
        }
        const qsizetype next = standsAlone(ch) && (at + 1 == end || standsAlone(text[at + 1]))
                                   ? at + 1
                                   : finders.clusters.next(at);
        *x +=
            next == at + 1 ? m_advances->of(ch) : m_advances->of(QStringView(text + at, next - at));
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
    // Ends the row at `breakAt` (a little earlier when a shaped row is too wide); false when
    // the rest of the line is known from the rows before the edit.
    const auto endRow = [&](qsizetype breakAt) {
        if (shaped)
            breakAt = fitted(rowStart, breakAt, finders);
        starts->push_back(breakAt);
        rowStart = breakAt;
        if (old && breakAt > settled) {
            // Past the edit, a row that starts where one started before is followed by the
            // same rows as before.
            const auto same = std::lower_bound(old->begin(), old->end(), breakAt - shift);
            if (same != old->end() && *same == breakAt - shift) {
                for (auto rest = same + 1; rest != old->end(); ++rest)
                    starts->push_back(*rest + shift);
                return false;
            }
        }
        return true;
    };
    for (qsizetype at = from; at < end;) {
        if (hangs(text[at])) {
            at = advance(at, &x);
            continue;
        }
        double after = x;
        const qsizetype next = advance(at, &after);
        const bool plain =
            next == at + 1 && (standsAlone(text[at]) || m_advances->inFont(text[at]));
        if (after > m_width && at > rowStart) {
            const qsizetype breakAt = finders.lines.last(rowStart, at);
            if (!endRow(breakAt > rowStart ? breakAt : at))
                return;
            // What moved down is measured again on its new row, then the cluster at `at`.
            x = 0;
            shaped = false;
            for (qsizetype k = rowStart; k < at;) {
                const qsizetype following = advance(k, &x);
                shaped = shaped || following != k + 1 || !m_advances->inFont(text[k]);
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
        const qsizetype breakAt = fitted(rowStart, end, finders);
        if (breakAt == end)
            break;
        if (!endRow(breakAt))
            return;
    }
}

qsizetype TextModel::fitted(qsizetype rowStart, qsizetype breakAt, Finders& finders) const
{
    const qsizetype first = finders.clusters.next(rowStart);
    const auto width = [&](qsizetype to) {
        QStringView row(m_text.constData() + rowStart, to - rowStart);
        while (!row.isEmpty() && hangs(row.back()))
            row.chop(1);
        return m_advances->ofText(row);
    };
    while (breakAt > first && width(breakAt) > m_width) {
        const qsizetype earlier = finders.lines.last(rowStart, breakAt - 1);
        if (earlier > rowStart) {
            breakAt = earlier;
        } else {
            // No place to break: the last cluster boundary before, one cluster at least.
            qsizetype before = first;
            for (qsizetype at = first; at < breakAt; at = finders.clusters.next(at))
                before = at;
            breakAt = before;
        }
    }
    return std::max(breakAt, first);
}

std::vector<qsizetype>* TextModel::cached(int line) const
{
    for (Cached& entry : m_cache) {
        if (entry.line == line)
            return &entry.starts;
    }
    return nullptr;
}

const std::vector<qsizetype>& TextModel::remember(int line, std::vector<qsizetype> starts) const
{
    std::erase_if(m_cache, [line](const Cached& entry) { return entry.line == line; });
    if (m_cache.size() >= kCachedLines)
        m_cache.pop_front();
    m_cache.push_back({line, std::move(starts)});
    return m_cache.back().starts;
}

const std::vector<qsizetype>& TextModel::rowStarts(int line) const
{
    if (rowsIn(line) == 1) {
        std::vector<qsizetype>& single = m_single[m_nextSingle++ % m_single.size()];
        single.assign(1, lineStart(line));
        return single;
    }
    for (auto entry = m_cache.begin(); entry != m_cache.end(); ++entry) {
        if (entry->line == line) {
            // Most recently used last.
            m_cache.splice(m_cache.end(), m_cache, entry);
            return m_cache.back().starts;
        }
    }
    std::vector<qsizetype> starts{lineStart(line)};
    wrap(line, lineStart(line), &starts);
    return remember(line, std::move(starts));
}

qsizetype TextModel::rowEnd(int line, int rowInLine) const
{
    const std::vector<qsizetype>& starts = rowStarts(line);
    return size_t(rowInLine) + 1 < starts.size() ? starts[size_t(rowInLine) + 1] : lineEnd(line);
}

} // namespace orvak
