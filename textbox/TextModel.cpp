// The text's lines and how each wraps into rows at the box's width, kept up edit by edit.
#include "TextModel.h"

#include "TextBoundaries.h"

#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

namespace orvak {
namespace {

constexpr size_t kCachedLines = 8;
// How far the Unicode rules may look past a place to decide about it, and so how far
// around an edit the rows are wrapped again.
constexpr qsizetype kLookaround = UnicodeWindows::kMargin;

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
// a time going forward, as wrapping asks for them. A piece starts at a boundary of its kind, where
// the rules need nothing before it; a line feed is one for both kinds, so a piece may hold many
// short lines.
class TextModel::BoundaryScan {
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

struct TextModel::Finders {
    Finders(const TextStore& text, qsizetype limit)
        : clusters(QTextBoundaryFinder::Grapheme, text, limit),
          lines(QTextBoundaryFinder::Line, text, limit)
    {}
    BoundaryScan clusters;
    BoundaryScan lines;
};

TextModel::TextModel() : m_text(std::make_unique<TextStore>()) {}

std::unique_ptr<TextModel::Whole> TextModel::swapWhole(std::unique_ptr<Whole> whole)
{
    ++m_revision;
    std::swap(m_text, whole->m_text);
    std::swap(m_lineStarts, whole->m_lineStarts);
    std::swap(m_heights, whole->m_heights);
    std::swap(m_extentsFont, whole->m_extentsFont);
    std::swap(m_cache, whole->m_cache);
    const quint64 laidOut = std::exchange(whole->m_layoutRevision, m_layoutRevision);
    if (laidOut != m_layoutRevision)
        layOutAll();
    return whole;
}

TextModel::Rows TextModel::replaceWhole(const QString& inserted, std::unique_ptr<Whole>* replaced)
{
    // An empty text of one line and one row, its extents those of the font in use.
    auto empty = std::make_unique<Whole>();
    empty->m_extentsFont = m_extentsFont;
    empty->m_layoutRevision = m_layoutRevision;
    *replaced = swapWhole(std::move(empty));
    replace(0, 0, inserted);
    return {0, std::numeric_limits<int>::max()};
}

Extent TextModel::extentOf(qsizetype from, qsizetype to) const
{
    Extent extent;
    if (!m_advances)
        return extent;
    for (qsizetype at = from; at < to;) {
        const QStringView run = m_text->runFrom(at, to);
        // A surrogate pair split by the gap is looked at whole.
        qsizetype length = run.size();
        if (QChar::isHighSurrogate(run.back().unicode()) && at + length < to)
            ++length;
        QString scratch;
        extent = extent | m_advances->extentOf(
                              length == run.size() ? run : m_text->view(at, length, &scratch));
        at += length;
    }
    return extent;
}

void TextModel::setLayout(const Advances* advances, double width)
{
    m_advances = advances;
    m_width = width;
    ++m_layoutRevision;
    layOutAll();
}

void TextModel::layOutAll()
{
    ++m_revision;
    m_cache.clear();
    // Extents are the font's: found again for another.
    if (m_advances && m_advances->font() != m_extentsFont) {
        m_extentsFont = m_advances->font();
        m_heights.forgetExtents();
        for (int line = 0; line < lineCount(); ++line)
            m_heights.setExtent(line, extentOf(lineStart(line), lineEnd(line)));
    }
    rewrap(0, lineCount() - 1);
}

qsizetype TextModel::lineEnd(int line) const
{
    return line + 1 < lineCount() ? lineStart(line + 1) - 1 : m_text->size();
}

int TextModel::lineOf(qsizetype position) const
{
    return int(m_lineStarts.partitionOf(position));
}

TextModel::Rows TextModel::replace(qsizetype position, qsizetype removed, QStringView inserted,
                                   const QString* whole)
{
    ++m_revision;
    const int first = lineOf(position);
    const int last = lineOf(position + removed);
    const int rowsAbove = rowsBefore(first);
    const int rowsThen = rowCount();
    Rows changed{rowsAbove};
    size_t resumed = kNoRow;
    // The rows of the first line before the edit stay as they were.
    std::optional<Cached> before;
    for (auto entry = m_cache.begin(); entry != m_cache.end(); ++entry) {
        if (entry->line == first) {
            before = std::move(*entry);
            m_cache.erase(entry);
            break;
        }
    }
    // The extents of the lines the edit leaves: what stays of the first and last lines keeps
    // theirs unless a character that made them taller goes. A text replaced whole starts
    // anew with none.
    if (position == 0 && removed == m_text->size())
        m_heights.forgetExtents();
    const bool tallRemoved =
        m_heights.keepsExtents() && extentOf(position, position + removed) != Extent{};
    const Extent extentBefore = extentOfLine(first);
    Extent head = extentBefore;
    Extent tail = extentOfLine(last);
    if (first == last && !tallRemoved && extentBefore != Extent{} && inserted.contains(u'\n')) {
        // A taller line split in two: which part holds what made it taller is looked up.
        head = extentOf(lineStart(first), position);
        tail = extentOf(position + removed, lineEnd(first));
    }
    if (whole)
        m_text->replace(position, removed, *whole);
    else
        m_text->replace(position, removed, inserted);

    // The starts of the lines after the change move; the lines inside it are found again in
    // one pass, with room made for them at once (a paste may bring millions).
    const qsizetype shift = inserted.size() - removed;
    const qsizetype firstBreak = inserted.indexOf(u'\n');
    const char16_t* const units = inserted.utf16();
    const size_t added =
        firstBreak < 0 ? 0 : size_t(std::count(units + firstBreak, units + inserted.size(), u'\n'));
    m_lineStarts.removePartitions(size_t(first) + 1, size_t(last - first));
    m_lineStarts.insertText(size_t(first), shift);
    m_lineStarts.reserve(added);
    size_t next = size_t(first) + 1;
    for (qsizetype i = firstBreak; i >= 0; i = inserted.indexOf(u'\n', i + 1))
        m_lineStarts.insertPartition(next++, position + i + 1);
    // The rows of the lines the edit took go to the first line for now, and the new lines
    // start with none; wrapping gives each its count.
    m_heights.replaceLines(first, last - first, int(added));
    // Most text is drawn in the box's font alone: then no line needs a look.
    const bool tallInserted = m_advances && m_advances->extentOf(inserted) != Extent{};
    const bool lookAtExtents = tallInserted || m_heights.keepsExtents();
    for (size_t i = 0; lookAtExtents && i <= added; ++i) {
        const int line = first + int(i);
        Extent extent;
        if (tallRemoved) {
            extent = extentOf(lineStart(line), lineEnd(line));
        } else {
            // The inserted piece of this line, with what was there before it and after.
            const qsizetype from = i == 0 ? position : lineStart(line);
            const qsizetype to = i == added ? position + inserted.size() : lineEnd(line);
            extent = tallInserted
                         ? m_advances->extentOf(inserted.sliced(from - position, to - from))
                         : Extent{};
            if (i == 0)
                extent = extent | head;
            if (i == added)
                extent = extent | tail;
        }
        m_heights.setExtent(line, extent);
    }

    // Remembered rows of later lines keep their places in their lines; those of lines the
    // edit took are gone.
    const int linesAdded = int(added) - (last - first);
    std::erase_if(m_cache,
                  [&](const Cached& entry) { return entry.line >= first && entry.line <= last; });
    for (Cached& entry : m_cache) {
        if (entry.line > last)
            entry.line += linesAdded;
    }

    if (before && m_advances && m_width > 0) {
        // In the first line, the rows inside what was taken are gone and later ones move
        // with the text. When the edit ends the line there, or brings more than is wrapped
        // at once, all after it are gone: wrapped anew, a part now and the rest while idle.
        const bool compare = added == 0 && first == last && inserted.size() <= kWrapBudget;
        const qsizetype at = position - lineStart(first);
        Partitioning& rows = before->rows;
        const size_t holding = rows.partitionOf(at);
        if (compare) {
            rows.removePartitions(holding + 1, rows.partitionOf(at + removed) - holding);
            rows.insertText(holding, shift);
        } else {
            rows.removePartitions(holding + 1, rows.count() - holding - 1);
        }
        const auto moved = [&](qsizetype place) {
            if (place == kNoLimit || place <= at)
                return place;
            return place >= at + removed ? place + shift : at;
        };
        std::vector<qsizetype> seams;
        for (const qsizetype seam : before->seams) {
            if (compare || seam < at)
                seams.push_back(moved(seam));
        }
        before->seams = std::move(seams);
        before->realUntil = compare || before->realUntil < at ? moved(before->realUntil) : kNoLimit;
        before->line = first;
        // Wrapped again from the row before the one a little before the edit; in one line,
        // until the rows fall as before, or a screen past where the cursor lands.
        const size_t from = rows.partitionOf(std::max<qsizetype>(0, at - kLookaround));
        const qsizetype settled = position + inserted.size() + kLookaround;
        changed.first += int(from > 0 ? from - 1 : 0);
        const Limit limit{(compare ? settled : position + kLookaround) + kWrapBudget,
                          size_t(m_rowsShown) + 1, position + inserted.size()};
        resumed = wrapAgain(remember(std::move(*before)), from > 0 ? from - 1 : 0, settled, limit,
                            compare);
        rewrap(first + 1, first + int(added));
    } else {
        rewrap(first, first + int(added));
    }
    // Within one line that keeps its rows and their height, the rows after it stay as they
    // were, and so do those from where the old rows resumed.
    if (first == last && added == 0 && rowCount() == rowsThen &&
        extentOfLine(first) == extentBefore) {
        changed.last = rowsAbove + int(std::min(resumed, size_t(rowsIn(first) - 1)));
    }
    return changed;
}

size_t TextModel::wrapAgain(Cached& entry, size_t from, qsizetype settled, Limit limit,
                            bool compare)
{
    const qsizetype base = lineStart(entry.line);
    const qsizetype lineEnd = this->lineEnd(entry.line);
    Partitioning& rows = entry.rows;
    const qsizetype start = base + rows.positionOf(from);
    std::vector<qsizetype> fresh;
    const OldRows old{&rows, base, settled,
                      entry.realUntil == kNoLimit ? kNoLimit : base + entry.realUntil};
    const WrapEnd end = wrap(entry.line, start, &fresh, compare ? &old : nullptr, limit);
    const bool toTheEnd = !end.stopped && end.at == lineEnd;

    // The new rows take the place of the old ones up to where they end: written over as many
    // of them where they are (far from the rows' gap, nothing else moves), the rest removed
    // or inserted.
    const size_t replaced =
        !compare || toTheEnd ? rows.count() - from - 1 : rows.partitionOf(end.at - base) - from;
    const size_t kept = std::min(replaced, fresh.size());
    for (size_t i = 0; i < kept; ++i)
        rows.setPosition(from + 1 + i, fresh[i] - base);
    rows.removePartitions(from + 1 + kept, replaced - kept);
    for (size_t i = kept; i < fresh.size(); ++i)
        rows.insertPartition(from + 1 + i, fresh[i] - base);

    // Seams among the new rows are gone. Where `start` itself lies among rows of the average
    // length, everything after it waits for the wrapping from before it.
    const qsizetype startAt = start - base;
    const qsizetype endAt = end.at - base;
    const bool realStart = entry.realUntil >= startAt;
    const auto seam = std::lower_bound(entry.seams.begin(), entry.seams.end(), startAt);
    if (toTheEnd) {
        entry.seams.erase(seam, entry.seams.end());
        if (realStart)
            entry.realUntil = kNoLimit;
    } else {
        entry.seams.erase(seam, std::lower_bound(seam, entry.seams.end(), endAt));
        if (end.stopped) {
            // Old rows may go on from there; where none do, rows of the average length.
            const bool restKnown = rows.count() > from + 1 + fresh.size();
            if (!restKnown)
                estimateRest(entry);
            if (realStart && (!restKnown || entry.realUntil <= endAt))
                entry.realUntil = endAt;
            else if (realStart)
                entry.seams.insert(std::lower_bound(entry.seams.begin(), entry.seams.end(), endAt),
                                   endAt);
        }
    }
    m_heights.setRows(entry.line, int(rows.count()));
    return compare && !end.stopped && !toTheEnd ? from + fresh.size() : kNoRow;
}

void TextModel::estimateRest(Cached& entry) const
{
    Partitioning& rows = entry.rows;
    const qsizetype length = lineEnd(entry.line) - lineStart(entry.line);
    const qsizetype last = rows.positionOf(rows.count() - 1);
    const qsizetype average =
        std::max<qsizetype>(1, last / std::max<qsizetype>(1, qsizetype(rows.count()) - 1));
    const qsizetype base = lineStart(entry.line);
    // Reserved at once: in a line of 100 MiB that is over a million rows, and growing step
    // by step would copy them again and again into fresh memory.
    if (length > last)
        rows.reserve(size_t((length - last) / average + 1));
    for (qsizetype at = last + average; at < length; at += average) {
        if (m_text->at(base + at).isLowSurrogate() && at + 1 < length)
            ++at;
        rows.insertPartition(rows.count(), at);
    }
}

bool TextModel::prepareEditAt(qsizetype position)
{
    // The rows of its line too, once they are all wrapped: wrapping while idle leaves their
    // gap where it wraps, and bringing it to the cursor between every two steps would move
    // every row in between twice a step (a wrap quadratic in the line's length).
    const int line = lineOf(position);
    for (Cached& entry : m_cache) {
        if (entry.line == line && !entry.pending())
            entry.rows.prepareAt(entry.rows.partitionOf(position - lineStart(line)));
    }
    return m_text->moveGapToward(position, kGapStep, kGapNear);
}

bool TextModel::hasPendingRows() const
{
    return std::any_of(m_cache.begin(), m_cache.end(),
                       [](const Cached& entry) { return entry.pending(); });
}

bool TextModel::wrapPending(qsizetype budget)
{
    for (Cached& entry : m_cache) {
        if (!entry.pending())
            continue;
        const qsizetype from =
            entry.seams.empty() ? entry.realUntil : std::min(entry.seams.front(), entry.realUntil);
        const qsizetype start = lineStart(entry.line) + from;
        ++m_revision;
        wrapAgain(entry, entry.rows.partitionOf(from), start, Limit{start + budget, kNoRow, 0},
                  true);
        break;
    }
    return hasPendingRows();
}

void TextModel::rewrap(int firstLine, int lastLine)
{
    std::vector<qsizetype> starts;
    std::optional<Finders> finders;
    if (firstLine <= lastLine)
        finders.emplace(*m_text, lineEnd(lastLine));
    for (int line = firstLine; line <= lastLine; ++line) {
        const qsizetype base = lineStart(line);
        starts.clear();
        const WrapEnd end =
            wrap(line, base, &starts, *finders, nullptr, Limit{base + kWrapBudget, kNoRow, 0});
        if (!starts.empty()) {
            Cached entry{line, {}, {}, end.stopped ? end.at - base : kNoLimit};
            for (size_t i = 0; i < starts.size(); ++i)
                entry.rows.insertPartition(i + 1, starts[i] - base);
            if (end.stopped)
                estimateRest(entry);
            m_heights.setRows(line, int(entry.rows.count()));
            remember(std::move(entry));
        } else {
            m_heights.setRows(line, 1);
        }
    }
}

TextModel::WrapEnd TextModel::wrap(int line, qsizetype from, std::vector<qsizetype>* starts,
                                   const OldRows* old, Limit limit) const
{
    Finders finders(*m_text, lineEnd(line));
    return wrap(line, from, starts, finders, old, limit);
}

TextModel::WrapEnd TextModel::wrap(int line, qsizetype from, std::vector<qsizetype>* starts,
                                   Finders& finders, const OldRows* old, Limit limit) const
{
    const qsizetype end = lineEnd(line);
    if (!m_advances || m_width <= 0)
        return {end, false};
    const TextStore& text = *m_text;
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
                                   : finders.clusters.next(at);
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
    WrapEnd ended{end, false};
    // Ends the row at `breakAt` (a little earlier when a shaped row is too wide); false when
    // the rest of the line is known from the rows before the edit, or left for later.
    const auto endRow = [&](qsizetype breakAt) {
        if (shaped)
            breakAt = fitted(rowStart, breakAt, finders);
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
        const bool plain =
            next == at + 1 && (standsAlone(text.at(at)) || m_advances->inFont(text.at(at)));
        if (after > m_width && at > rowStart) {
            const qsizetype breakAt = finders.lines.last(rowStart, at);
            if (shaped || !plain) {
                // Joining and stacking scripts take less room shaped than their clusters
                // added up: the row as shaped decides how far it goes, a place to break at
                // a time, and ends there.
                const qsizetype fits =
                    furthestFitting(rowStart, std::max(breakAt, rowStart), end, finders);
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
                shaped = shaped || following != k + 1 || !m_advances->inFont(text.at(k));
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
            return ended;
    }
    return ended;
}

double TextModel::shapedWidth(qsizetype rowStart, qsizetype end) const
{
    QString scratch;
    QStringView row = m_text->view(rowStart, end - rowStart, &scratch);
    while (!row.isEmpty() && hangs(row.back()))
        row.chop(1);
    return m_advances->ofText(row);
}

qsizetype TextModel::furthestFitting(qsizetype rowStart, qsizetype fits, qsizetype end,
                                     Finders& finders) const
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
        while (shown > from && hangs(m_text->at(shown - 1)))
            --shown;
        x += m_advances->of(m_text->view(from, shown - from, &scratch));
        const bool fitting = x <= m_width;
        for (qsizetype space = shown; space < to; ++space)
            x = m_text->at(space) == u'\t' ? (std::floor(x / tab) + 1) * tab
                                           : x + m_advances->of(m_text->at(space));
        return fitting;
    };
    // The row as far as it is known to fit, then a piece at a time while they fit.
    for (qsizetype from = rowStart; from < fits;) {
        const qsizetype next = std::min(fits, finders.lines.next(from));
        add(from, next);
        from = next;
    }
    for (qsizetype from = fits; from < end;) {
        const qsizetype next = std::min(end, finders.lines.next(from));
        if (!add(from, next))
            break;
        fits = next;
        from = next;
    }
    return fits;
}

qsizetype TextModel::fitted(qsizetype rowStart, qsizetype breakAt, Finders& finders) const
{
    const qsizetype first = finders.clusters.next(rowStart);
    while (breakAt > first && shapedWidth(rowStart, breakAt) > m_width) {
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

TextModel::Cached& TextModel::remember(Cached entry) const
{
    const int line = entry.line;
    std::erase_if(m_cache, [line](const Cached& known) { return known.line == line; });
    // Lines with rows still to wrap are kept until they are done.
    if (m_cache.size() >= kCachedLines) {
        const auto oldest = std::find_if(m_cache.begin(), m_cache.end(),
                                         [](const Cached& known) { return !known.pending(); });
        if (oldest != m_cache.end())
            m_cache.erase(oldest);
    }
    m_cache.push_back(std::move(entry));
    return m_cache.back();
}

const Partitioning& TextModel::rowsOf(int line) const
{
    for (auto entry = m_cache.begin(); entry != m_cache.end(); ++entry) {
        if (entry->line == line) {
            // Most recently used last.
            m_cache.splice(m_cache.end(), m_cache, entry);
            return m_cache.back().rows;
        }
    }
    // Only lines whose rows are all known leave the cache: wrapped again, they come out
    // as many as before.
    const qsizetype base = lineStart(line);
    std::vector<qsizetype> starts;
    wrap(line, base, &starts);
    Cached entry{line, {}, {}, kNoLimit};
    for (size_t i = 0; i < starts.size(); ++i)
        entry.rows.insertPartition(i + 1, starts[i] - base);
    return remember(std::move(entry)).rows;
}

qsizetype TextModel::rowStart(int line, int rowInLine) const
{
    const qsizetype base = lineStart(line);
    return rowInLine == 0 ? base : base + rowsOf(line).positionOf(size_t(rowInLine));
}

int TextModel::rowInLineOf(int line, qsizetype position) const
{
    return rowsIn(line) == 1 ? 0 : int(rowsOf(line).partitionOf(position - lineStart(line)));
}

LineRow TextModel::lineRowOf(Place place) const
{
    const int line = lineOf(place.position);
    int row = rowInLineOf(line, place.position);
    if (place.upstream && row > 0 && rowStart(line, row) == place.position)
        --row;
    return {line, row};
}

std::vector<qsizetype> TextModel::rowStarts(int line) const
{
    std::vector<qsizetype> starts;
    for (int row = 0; row < rowsIn(line); ++row)
        starts.push_back(rowStart(line, row));
    return starts;
}

qsizetype TextModel::rowEnd(int line, int rowInLine) const
{
    return rowInLine + 1 < rowsIn(line) ? rowStart(line, rowInLine + 1) : lineEnd(line);
}

} // namespace orvak
