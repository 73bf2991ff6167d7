#pragma once

#include "Advances.h"
#include "LineHeights.h"
#include "LineRows.h"
#include "Partitioning.h"
#include "RowBreaks.h"
#include "TextLines.h"
#include "TextStore.h"

#include <QFont>
#include <QString>
#include <algorithm>
#include <any>
#include <cmath>
#include <cstdint>
#include <limits>
#include <list>
#include <memory>
#include <utility>
#include <vector>

namespace orvak {

// A row named by its line and its place among the line's rows.
struct LineRow {
    int line = 0;
    int rowInLine = 0;
    bool operator==(const LineRow&) const = default;
};

// How each line of the text wraps into rows at the box's width with the box's font: the
// rows of the lines last asked about, wrapped again only around an edit, the rest of a long
// line while idle; and what each line takes on screen (LineHeights). The view's own: it
// watches the text's lines (TextLines::Watcher) and follows every edit as it is made.
class TextRows : public TextLines::Watcher {
public:
    explicit TextRows(const TextLines& lines);
    ~TextRows() override;
    TextRows(const TextRows&) = delete;
    TextRows& operator=(const TextRows&) = delete;

    const TextStore& text() const { return m_lines.text(); }
    qsizetype size() const { return m_lines.size(); }
    int lineCount() const { return m_lines.lineCount(); }
    qsizetype lineStart(int line) const { return m_lines.lineStart(line); }
    qsizetype lineEnd(int line) const { return m_lines.lineEnd(line); }
    int lineOf(qsizetype position) const { return m_lines.lineOf(position); }

    // Wraps at this width with these character widths; every line is wrapped again.
    void setLayout(const Advances* advances, double width);
    // How many rows the box shows: an edit wraps its line no further than that past where
    // the cursor lands (the rest waits for wrapPending()); no more of it can be on screen.
    void setRowsShown(int rows) { m_rowsShown = std::max(1, rows); }

    // Rows by their index over the whole text, `last` included.
    struct Rows {
        int first = std::numeric_limits<int>::max();
        int last = -1; // none
    };
    static constexpr Rows kAllRows{0, std::numeric_limits<int>::max()};
    // The rows of both and those between.
    static Rows spanning(Rows a, Rows b)
    {
        return {std::min(a.first, b.first), std::max(a.last, b.last)};
    }
    // The rows that may show differently after the edits since this was last asked.
    Rows takeChanged() { return std::exchange(m_changed, Rows{}); }

    // Moves on with every change of the text or of the layout.
    quint64 revision() const { return m_revision; }
    // The width rows are wrapped at.
    double width() const { return m_width; }

    int rowCount() const { return m_heights.rowCount(); }

    // Rows in pixels, from the top of the first (no margins), counted in 64 bits: millions
    // of rows at a big font pass what an int holds. Every row of a line is as tall as the
    // line's tallest character needs: the font's own rows are rowHeight() tall.
    int rowHeight() const { return m_advances ? m_advances->rowHeight() : 1; }
    Extent extentOfLine(int line) const { return m_heights.extentOf(line); }
    int rowHeightOf(int line) const { return m_heights.rowHeightOf(line, rowHeight()); }
    qint64 rowTop(int row) const { return m_heights.rowTop(row, rowHeight()); }
    // The row at a height; rowCount() past the last.
    int rowAtY(qint64 y) const { return m_heights.rowAtY(y, rowHeight()); }
    qint64 height() const { return m_heights.height(rowHeight()); }
    // Rows before a line; before lineCount(), all of them.
    int rowsBefore(int line) const { return m_heights.rowsBefore(line); }
    int rowsIn(int line) const { return m_heights.rowsIn(line); }
    // The line holding that row (counted over the whole text).
    int lineOfRow(int row) const { return m_heights.lineOfRow(row); }
    // Where rows start and end within lines, and which row holds a place: answered from the
    // rows of the lines last asked about, and a line not among them is wrapped again first.
    // Not const for that reason: they may do wrap work, a paint or a key's.
    //
    // Where a row of the line starts; row 0 at the line's start.
    qsizetype rowStart(int line, int rowInLine);
    // The row of the line that holds a position of it.
    int rowInLineOf(int line, qsizetype position);
    // Where each row of the line starts, all of them.
    std::vector<qsizetype> rowStarts(int line);
    // Where the row ends (excluding the '\n', including hanging spaces).
    qsizetype rowEnd(int line, int rowInLine);
    // A row counted over the whole text, by its line.
    LineRow lineRowOf(int row) const
    {
        const int line = lineOfRow(row);
        return {line, row - rowsBefore(line)};
    }
    // The row that shows a place.
    LineRow lineRowOf(Place place);
    int rowOf(Place place)
    {
        const LineRow row = lineRowOf(place);
        return rowsBefore(row.line) + row.rowInLine;
    }
    // The rows from one place to another, both included.
    Rows rowsBetween(Place a, Place b)
    {
        const int first = rowOf(a);
        const int second = rowOf(b);
        return {std::min(first, second), std::max(first, second)};
    }

    // An edit or a new layout wraps a long line only so far past its place; the rows after
    // that are the line's old rows (moved with the text) or, where it had none, rows of the
    // average length, until wrapPending() has wrapped them too.
    bool hasPendingRows() const;
    // Wraps about `budget` more units of what is pending; true while some is left.
    bool wrapPending(qsizetype budget);
    void wrapAllPending()
    {
        while (wrapPending(kWrapBudget)) {
        }
    }
    // The rows of the lines holding these positions stay among those remembered, whatever
    // else is asked about: the cursor's and the anchor's, asked about on every key, are not
    // wrapped again for it.
    void hold(qsizetype cursor, qsizetype anchor) { m_held = {lineOf(cursor), lineOf(anchor)}; }
    // Readies the rows of the line at `position` for edits there: wrapping while idle leaves
    // their gap where it wraps, and after a jump it is far from the cursor.
    void prepareEditAt(qsizetype position);
    bool editIsPrepared(qsizetype position) const;
    // How far into a new long line, or into pending rows while idle, rows are wrapped at
    // once; and how far past an edit at most, however many rows are shown.
    static constexpr qsizetype kWrapBudget = 32 * 1024;

    // TextLines::Watcher
    void edited(const TextLines::Edit& edit, const TextSlice& removed,
                quint64 insertedMark) override;
    void swapped(std::any& kept) override;
    quint64 markOf(qsizetype position, qsizetype length) const override;

private:
    static constexpr qsizetype kNoLimit = RowBreaks::kNoLimit;
    static constexpr size_t kNoRow = RowBreaks::kNoRow;
    // The rows of a long line, counted from the line's start. Rows after a seam may not be
    // the ones wrapping gives (an edit stopped wrapping there), nor rows after `realUntil`
    // (rows an edit wrapped from a row that stood in, and those standing in); both are
    // wrapped while idle.
    struct Cached {
        int line;
        LineRows rows;
        std::vector<qsizetype> seams;
        qsizetype realUntil = kNoLimit;
        bool pending() const { return !seams.empty() || realUntil != kNoLimit; }
    };
    // The rows of the line at `position` when they are all wrapped (none are pending), and
    // the row holding it; null where the line has no rows kept.
    // (Of a TextRows or a const one: the rows found are as const as it is.)
    template <typename Self>
    static auto settledRowsAt(Self& self, qsizetype position)
        -> std::pair<decltype(&self.m_cache.front()), size_t>;
    // What each line the edit left takes on screen: its count of rows for now, how tall.
    void updateExtents(const TextLines::Edit& edit, const TextSlice& removed, quint64 insertedMark);
    // The rows of the edit's first line, from `before`, its rows before the edit: moved with
    // the text and wrapped again around it, `changed` widened to them. Returns the row where
    // the old rows resumed, or kNoRow.
    size_t rewrapEdited(Cached before, const TextLines::Edit& edit, Rows* changed);
    void rewrap(int firstLine, int lastLine);
    // Wraps the cached line again from its row `from` on, as far as `limit`: against its
    // rows (already moved with the text), or, without `compare`, replacing them all.
    // Returns the row where the old rows resumed, or kNoRow when none did.
    size_t wrapAgain(Cached& entry, size_t from, qsizetype settled, RowBreaks::Limit limit,
                     bool compare);
    // Rows broken at the box's width, for lines up to `limit`. Not const: what wraps is
    // not a question.
    RowBreaks breaksUpTo(qsizetype limit) { return RowBreaks(text(), m_advances, m_width, limit); }
    // Rows of the average length after the last row, to the line's end.
    void estimateRest(Cached& entry) const;
    // Where a row stored at `stored` starts: after a surrogate pair it falls inside.
    qsizetype startOfRow(qsizetype stored) const;
    // The extents of the characters of text[from, to), of the text or of another.
    Extent extentOf(qsizetype from, qsizetype to) const { return extentOf(text(), from, to); }
    Extent extentOf(const TextStore& text, qsizetype from, qsizetype to) const;
    // The rows of a line of several; wrapped now when not remembered.
    const LineRows& rowsOf(int line);
    Cached& remember(Cached entry);

    // Lays out every line anew at the current layout: its extents when the font changed, and
    // its rows.
    void layOutAll();

    // What is laid out of one text: a text put away whole (TextLines::Whole) keeps it, so
    // that put back its rows need no wrapping again.
    struct Kept {
        LineHeights heights;
        QFont extentsFont; // the font the extents are for
        std::list<Cached> cache;
        quint64 layoutRevision = 0; // moves on with every setLayout
    };
    // Whether every character of text[from, from + length) is as tall as the font's rows.
    bool plain(qsizetype position, qsizetype length) const;
    // A mark for a font, the same for the same font in every box.
    static quint64 markFor(const QFont& font);

    const TextLines& m_lines;
    LineHeights m_heights;
    QFont m_extentsFont;
    quint64 m_fontMark; // markFor(m_extentsFont)
    // The rows of the lines last asked about, newest last: a cache the view's questions
    // fill, as a layout cache is filled by painting.
    std::list<Cached> m_cache;
    std::pair<int, int> m_held{-1, -1}; // lines; moved with the text
    quint64 m_layoutRevision = 0;
    const Advances* m_advances = nullptr;
    double m_width = 0;
    int m_rowsShown = 64;
    quint64 m_revision = 0;
    Rows m_changed;
};

} // namespace orvak
