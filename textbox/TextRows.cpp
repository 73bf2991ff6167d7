// How each line wraps into rows at the box's width (RowBreaks), kept up edit by edit as the
// text's lines are edited.
#include "TextRows.h"

#include <algorithm>
#include <optional>
#include <span>

namespace orvak {
namespace {

constexpr size_t kCachedLines = 8;
} // namespace

TextRows::TextRows(const TextLines& lines) : m_lines(lines), m_fontMark(markFor(m_extentsFont))
{
    m_lines.setWatcher(this);
}

TextRows::~TextRows()
{
    m_lines.setWatcher(nullptr);
}

void TextRows::swapped(std::any& kept)
{
    // What was laid out of the text that came in, if it was laid out here before; an empty
    // text of one line and one row otherwise, its extents those of the font in use.
    ++m_revision;
    m_changed = kAllRows;
    Kept* const back = std::any_cast<Kept>(&kept);
    Kept came = back ? std::move(*back) : Kept{{}, m_extentsFont, {}, m_layoutRevision};
    kept =
        Kept{std::move(m_heights), std::move(m_extentsFont), std::move(m_cache), m_layoutRevision};
    m_heights = std::move(came.heights);
    m_extentsFont = std::move(came.extentsFont);
    m_fontMark = markFor(m_extentsFont);
    m_cache = std::move(came.cache);
    if (came.layoutRevision != m_layoutRevision)
        layOutAll();
}

Extent TextRows::extentOf(const TextStore& text, qsizetype from, qsizetype to) const
{
    Extent extent;
    if (!m_advances)
        return extent;
    for (qsizetype at = from; at < to;) {
        const QStringView run = text.runFrom(at, to);
        // A surrogate pair split by the gap is looked at whole.
        qsizetype length = run.size();
        if (QChar::isHighSurrogate(run.back().unicode()) && at + length < to)
            ++length;
        QString scratch;
        extent = extent |
                 m_advances->extentOf(length == run.size() ? run : text.view(at, length, &scratch));
        at += length;
    }
    return extent;
}

void TextRows::setLayout(const Advances* advances, double width)
{
    m_advances = advances;
    m_width = width;
    ++m_layoutRevision;
    layOutAll();
}

void TextRows::layOutAll()
{
    ++m_revision;
    m_changed = kAllRows;
    m_cache.clear();
    // Extents are the font's: found again for another.
    if (m_advances && m_advances->font() != m_extentsFont) {
        m_extentsFont = m_advances->font();
        m_fontMark = markFor(m_extentsFont);
        m_heights.forgetExtents();
        for (int line = 0; line < lineCount(); ++line)
            m_heights.setExtent(line, extentOf(lineStart(line), lineEnd(line)));
    }
    rewrap(0, lineCount() - 1);
}

quint64 TextRows::markFor(const QFont& font)
{
    // Each font the extents were found for, by its description, in the order first seen.
    static std::vector<QString> seen;
    const QString key = font.key();
    const auto known = std::find(seen.begin(), seen.end(), key);
    if (known != seen.end())
        return quint64(known - seen.begin()) + 1;
    seen.push_back(key);
    return seen.size();
}

bool TextRows::plain(qsizetype position, qsizetype length) const
{
    if (!m_heights.keepsExtents())
        return true;
    const int last = lineOf(position + length);
    for (int line = lineOf(position); line <= last; ++line) {
        if (m_heights.extentOf(line) != Extent{})
            return false;
    }
    return true;
}

quint64 TextRows::markOf(qsizetype position, qsizetype length) const
{
    // Its characters are as tall as the font's where no line it touches is taller.
    return plain(position, length) ? m_fontMark : 0;
}

void TextRows::edited(const TextLines::Edit& edit, const TextSlice& removedText,
                      quint64 insertedMark)
{
    ++m_revision;
    const int first = edit.first;
    const int last = edit.last;
    const int rowsAbove = rowsBefore(first);
    const int rowsThen = rowCount();
    const Extent extentBefore = extentOfLine(first);
    // The rows of the first line before the edit stay as they were.
    std::optional<Cached> before;
    for (auto entry = m_cache.begin(); entry != m_cache.end(); ++entry) {
        if (entry->line == first) {
            before = std::move(*entry);
            m_cache.erase(entry);
            break;
        }
    }
    updateExtents(edit, removedText, insertedMark);
    // Remembered rows of later lines keep their places in their lines; those of lines the
    // edit took are gone.
    std::erase_if(m_cache,
                  [&](const Cached& entry) { return entry.line >= first && entry.line <= last; });
    for (Cached& entry : m_cache) {
        if (entry.line > last)
            entry.line += edit.added - (last - first);
    }
    for (int* held : {&m_held.first, &m_held.second}) {
        if (*held > last)
            *held += edit.added - (last - first);
        else if (*held > first)
            *held = first;
    }

    Rows changed{rowsAbove, std::numeric_limits<int>::max()};
    size_t resumed = kNoRow;
    if (before && m_advances && m_width > 0) {
        resumed = rewrapEdited(std::move(*before), edit, &changed);
        rewrap(first + 1, first + edit.added);
    } else {
        rewrap(first, first + edit.added);
    }
    // Within one line that keeps its rows and their height, the rows after it stay as they
    // were, and so do those from where the old rows resumed.
    if (first == last && edit.added == 0 && rowCount() == rowsThen &&
        extentOfLine(first) == extentBefore) {
        changed.last = rowsAbove + int(std::min(resumed, size_t(rowsIn(first) - 1)));
    }
    m_changed = spanning(m_changed, changed);
}

void TextRows::updateExtents(const TextLines::Edit& edit, const TextSlice& removedText,
                             quint64 insertedMark)
{
    const qsizetype position = edit.position;
    const int first = edit.first;
    const int last = edit.last;
    // The extents of the lines the edit leaves: what stays of the first and last lines keeps
    // theirs unless a character that made them taller goes. A text replaced whole starts
    // anew with none.
    if (position == 0 && edit.removed == edit.sizeBefore)
        m_heights.forgetExtents();
    bool tallRemoved = false;
    if (m_heights.keepsExtents() && edit.removed > 0) {
        TextStore gone;
        gone.replace(0, 0, removedText);
        tallRemoved = extentOf(gone, 0, edit.removed) != Extent{};
    }
    Extent head = extentOfLine(first);
    Extent tail = extentOfLine(last);
    const qsizetype end = position + edit.inserted;
    const int added = edit.added;
    if (first == last && !tallRemoved && head != Extent{} && added > 0) {
        // A taller line split in two: which part holds what made it taller is looked up.
        head = extentOf(lineStart(first), position);
        tail = extentOf(end, lineEnd(first + added));
    }
    // The rows of the lines the edit took go to the first line for now, and the new lines
    // start with none; wrapping gives each its count.
    m_heights.replaceLines(first, last - first, added);
    // Most text is drawn in the box's font alone: then no line needs a look.
    const bool plain = !m_advances || (insertedMark != 0 && insertedMark == m_fontMark &&
                                       m_extentsFont == m_advances->font());
    const bool tallInserted = !plain && extentOf(position, end) != Extent{};
    const bool lookAtExtents = tallInserted || m_heights.keepsExtents();
    for (int i = 0; lookAtExtents && i <= added; ++i) {
        const int line = first + i;
        Extent extent;
        if (tallRemoved) {
            extent = extentOf(lineStart(line), lineEnd(line));
        } else {
            // The inserted piece of this line, with what was there before it and after.
            const qsizetype from = i == 0 ? position : lineStart(line);
            const qsizetype to = i == added ? end : lineEnd(line);
            extent = tallInserted ? extentOf(from, to) : Extent{};
            if (i == 0)
                extent = extent | head;
            if (i == added)
                extent = extent | tail;
        }
        m_heights.setExtent(line, extent);
    }
}

size_t TextRows::rewrapEdited(Cached before, const TextLines::Edit& edit, Rows* changed)
{
    const int first = edit.first;
    const qsizetype position = edit.position;
    const qsizetype removed = edit.removed;
    const qsizetype end = position + edit.inserted;
    const qsizetype at = position - lineStart(first);
    LineRows& rows = before.rows;
    before.line = first;
    if (rows.hasStandIns() && at >= rows.standInStart()) {
        // Among the rows that stand in for those not wrapped yet: they stay so, as many as
        // the line's new length takes, until wrapping while idle reaches them.
        changed->first += int(rows.partitionOf(at));
        rows.endStandInsAt(lineEnd(first) - lineStart(first));
        m_heights.setRows(first, int(rows.count()));
        remember(std::move(before));
        return kNoRow;
    }
    // The rows inside what was taken are gone and later ones move with the text. When the
    // edit ends the line there, or brings more than is wrapped at once, all after it are
    // gone: wrapped anew, a part now and the rest while idle.
    const qsizetype shift = edit.inserted - removed;
    const bool compare = edit.added == 0 && first == edit.last && edit.inserted <= kWrapBudget;
    const size_t holding = rows.partitionOf(at);
    if (compare) {
        rows.removeRows(holding, rows.partitionOf(at + removed));
        rows.insertText(holding, shift);
    } else {
        rows.removeRows(holding, rows.count() - 1);
    }
    const auto moved = [&](qsizetype place) {
        if (place == kNoLimit || place <= at)
            return place;
        return place >= at + removed ? place + shift : at;
    };
    std::vector<qsizetype> seams;
    for (const qsizetype seam : before.seams) {
        if (compare || seam < at)
            seams.push_back(moved(seam));
    }
    before.seams = std::move(seams);
    before.realUntil = compare || before.realUntil < at ? moved(before.realUntil) : kNoLimit;
    // Wrapped again from the row before the one a little before the edit; in one line,
    // until the rows fall as before, or a screen past where the cursor lands.
    const size_t from = rows.partitionOf(std::max<qsizetype>(0, at - RowBreaks::kLookaround));
    const qsizetype settled = end + RowBreaks::kLookaround;
    changed->first += int(from > 0 ? from - 1 : 0);
    const RowBreaks::Limit limit{(compare ? settled : position + RowBreaks::kLookaround) +
                                     kWrapBudget,
                                 size_t(m_rowsShown) + 1, end};
    return wrapAgain(remember(std::move(before)), from > 0 ? from - 1 : 0, settled, limit, compare);
}

size_t TextRows::wrapAgain(Cached& entry, size_t from, qsizetype settled, RowBreaks::Limit limit,
                           bool compare)
{
    const qsizetype base = lineStart(entry.line);
    const qsizetype lineEnd = this->lineEnd(entry.line);
    LineRows& rows = entry.rows;
    const qsizetype start = startOfRow(base + rows.positionOf(from));
    std::vector<qsizetype> fresh;
    // Old rows are trusted only before realUntil, where none stands in.
    const RowBreaks::OldRows old{&rows.wrapped(), base, settled,
                                 entry.realUntil == kNoLimit ? kNoLimit : base + entry.realUntil};
    const RowBreaks::End end =
        breaksUpTo(lineEnd).wrap(start, lineEnd, &fresh, compare ? &old : nullptr, limit);
    const bool toTheEnd = !end.stopped && end.at == lineEnd;

    // The new rows take the place of the old ones up to where they end: written over as many
    // of them where they are (far from the rows' gap, nothing else moves), the rest removed
    // or inserted. Where they reach rows standing in, those after them stand in anew.
    Partitioning& wrapped = rows.wrapped();
    const size_t replaced =
        !compare || toTheEnd ? rows.count() - from - 1 : rows.partitionOf(end.at - base) - from;
    if (rows.hasStandIns() && from + replaced >= rows.wrappedCount()) {
        rows.removeRows(from, from + replaced);
        wrapped.appendEach(fresh, base);
    } else {
        const size_t kept = std::min(replaced, fresh.size());
        for (size_t i = 0; i < kept; ++i)
            wrapped.setPosition(from + 1 + i, fresh[i] - base);
        wrapped.removePartitions(from + 1 + kept, replaced - kept);
        if (from + 1 + kept == wrapped.count()) {
            // After the last: appended where they go, the gap left where the cursor was.
            wrapped.appendEach(std::span(fresh).subspan(kept), base);
        } else {
            for (size_t i = kept; i < fresh.size(); ++i)
                wrapped.insertPartition(from + 1 + i, fresh[i] - base);
        }
    }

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

void TextRows::estimateRest(Cached& entry) const
{
    LineRows& rows = entry.rows;
    const qsizetype length = lineEnd(entry.line) - lineStart(entry.line);
    const qsizetype last = rows.positionOf(rows.count() - 1);
    // Two units at least, so that a row moved off a low surrogate (rowStart) still ends
    // before the next begins. The text is not read here: in a line of hundreds of megabytes
    // that would be millions of cache misses on the key that pasted it.
    const qsizetype average =
        std::max<qsizetype>(2, last / std::max<qsizetype>(1, qsizetype(rows.count()) - 1));
    rows.standIn(last + average, average, length);
}

namespace {
// How far the rows' gap may be from the cursor's row for an edit there to move little.
constexpr size_t kRowsNear = 4096;
} // namespace

template <typename Self>
auto TextRows::settledRowsAt(Self& self, qsizetype position)
    -> std::pair<decltype(&self.m_cache.front()), size_t>
{
    // Only once the rows are all wrapped: bringing their gap to the cursor between every two
    // steps of wrapping would move every row in between twice a step.
    const int line = self.lineOf(position);
    for (auto& entry : self.m_cache) {
        if (entry.line == line && !entry.pending())
            return {&entry, entry.rows.partitionOf(position - self.lineStart(line))};
    }
    return {nullptr, 0};
}

void TextRows::prepareEditAt(qsizetype position)
{
    if (const auto [entry, row] = settledRowsAt(*this, position); entry)
        entry->rows.wrapped().prepareAt(row);
}

bool TextRows::editIsPrepared(qsizetype position) const
{
    const auto [entry, row] = settledRowsAt(*this, position);
    return !entry || entry->rows.wrapped().isPreparedNear(row, kRowsNear);
}

bool TextRows::hasPendingRows() const
{
    return std::any_of(m_cache.begin(), m_cache.end(),
                       [](const Cached& entry) { return entry.pending(); });
}

bool TextRows::wrapPending(qsizetype budget)
{
    for (Cached& entry : m_cache) {
        if (!entry.pending())
            continue;
        const qsizetype from =
            entry.seams.empty() ? entry.realUntil : std::min(entry.seams.front(), entry.realUntil);
        const qsizetype start = lineStart(entry.line) + from;
        ++m_revision;
        wrapAgain(entry, entry.rows.partitionOf(from), start,
                  RowBreaks::Limit{start + budget, kNoRow, 0}, true);
        break;
    }
    return hasPendingRows();
}

void TextRows::rewrap(int firstLine, int lastLine)
{
    std::vector<qsizetype> starts;
    if (firstLine > lastLine)
        return;
    RowBreaks breaks = breaksUpTo(lineEnd(lastLine));
    for (int line = firstLine; line <= lastLine; ++line) {
        const qsizetype base = lineStart(line);
        starts.clear();
        const RowBreaks::End end = breaks.wrap(base, lineEnd(line), &starts, nullptr,
                                               RowBreaks::Limit{base + kWrapBudget, kNoRow, 0});
        if (!starts.empty()) {
            Cached entry{line, {}, {}, end.stopped ? end.at - base : kNoLimit};
            entry.rows.wrapped().appendEach(starts, base);
            if (end.stopped)
                estimateRest(entry);
            m_heights.setRows(line, int(entry.rows.count()));
            remember(std::move(entry));
        } else {
            m_heights.setRows(line, 1);
        }
    }
}

TextRows::Cached& TextRows::remember(Cached entry)
{
    const int line = entry.line;
    std::erase_if(m_cache, [line](const Cached& known) { return known.line == line; });
    // Lines with rows still to wrap are kept until they are done, and the lines held.
    if (m_cache.size() >= kCachedLines) {
        const auto oldest = std::find_if(m_cache.begin(), m_cache.end(), [&](const Cached& known) {
            return !known.pending() && known.line != m_held.first && known.line != m_held.second;
        });
        if (oldest != m_cache.end())
            m_cache.erase(oldest);
    }
    m_cache.push_back(std::move(entry));
    return m_cache.back();
}

const LineRows& TextRows::rowsOf(int line)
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
    breaksUpTo(lineEnd(line)).wrap(base, lineEnd(line), &starts);
    Cached entry{line, {}, {}, kNoLimit};
    entry.rows.wrapped().appendEach(starts, base);
    return remember(std::move(entry)).rows;
}

qsizetype TextRows::rowStart(int line, int rowInLine)
{
    const qsizetype base = lineStart(line);
    if (rowInLine == 0)
        return base;
    return startOfRow(base + rowsOf(line).positionOf(size_t(rowInLine)));
}

qsizetype TextRows::startOfRow(qsizetype stored) const
{
    // A row of the average length (see estimateRest) may start inside a surrogate pair: it
    // starts after it.
    const TextStore& text = this->text();
    return stored > 0 && stored < text.size() && text.at(stored).isLowSurrogate() &&
                   text.at(stored - 1).isHighSurrogate()
               ? stored + 1
               : stored;
}

int TextRows::rowInLineOf(int line, qsizetype position)
{
    return rowsIn(line) == 1 ? 0 : int(rowsOf(line).partitionOf(position - lineStart(line)));
}

LineRow TextRows::lineRowOf(Place place)
{
    const int line = lineOf(place.position);
    int row = rowInLineOf(line, place.position);
    if (place.upstream && row > 0 && rowStart(line, row) == place.position)
        --row;
    return {line, row};
}

std::vector<qsizetype> TextRows::rowStarts(int line)
{
    std::vector<qsizetype> starts;
    for (int row = 0; row < rowsIn(line); ++row)
        starts.push_back(rowStart(line, row));
    return starts;
}

qsizetype TextRows::rowEnd(int line, int rowInLine)
{
    return rowInLine + 1 < rowsIn(line) ? rowStart(line, rowInLine + 1) : lineEnd(line);
}

} // namespace orvak
