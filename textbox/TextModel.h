#pragma once

#include "Advances.h"
#include "LineHeights.h"
#include "LineRows.h"
#include "Partitioning.h"
#include "RowBreaks.h"
#include "TextStore.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <list>
#include <memory>
#include <vector>

namespace orvak {

// A place between two characters. Where a line wraps without a space, the end of one row and
// the start of the next are one position: `upstream` puts it at the row's end.
struct Place {
    qsizetype position = 0;
    bool upstream = false;
};

// A row named by its line and its place among the line's rows.
struct LineRow {
    int line = 0;
    int rowInLine = 0;
    bool operator==(const LineRow&) const = default;
};

// The text of the box, its logical lines, and how each line wraps into rows at a width.
// The text holds '\n' between lines and nothing else marks them.
class TextModel {
public:
    TextModel();

    const TextStore& text() const { return *m_text; }
    qsizetype size() const { return m_text->size(); }

    // Wraps at this width with these character widths; every line is wrapped again.
    void setLayout(const Advances* advances, double width);
    // How many rows the box shows: an edit wraps its line no further than that past where
    // the cursor lands (the rest waits for wrapPending()); no more of it can be on screen.
    void setRowsShown(int rows) { m_rowsShown = std::max(1, rows); }

    // Rows by their index over the whole text, `last` included.
    struct Rows {
        int first = 0;
        int last = std::numeric_limits<int>::max(); // the maximum: to the end
    };
    // The rows of both and those between.
    static Rows spanning(Rows a, Rows b)
    {
        return {std::min(a.first, b.first), std::max(a.last, b.last)};
    }
    // A stretch of the text with what the model knew of it: its units (shared pieces, see
    // TextSlice), where its line breaks stand, and whether any of its characters makes a row
    // taller than the font's. What Undo, Redo and the clipboard keep: put in again, it needs
    // no pass over its units.
    class Excerpt;
    // Replaces `removed` units at `position` with `inserted`; returns the rows that may
    // show differently. A string given whole may be kept as it is (see TextStore).
    Rows replace(qsizetype position, qsizetype removed, QStringView inserted);
    Rows replace(qsizetype position, qsizetype removed, const QString& inserted);
    Rows replace(qsizetype position, qsizetype removed, const Excerpt& inserted);
    // The stretch [position, position + length), shared.
    Excerpt excerpt(qsizetype position, qsizetype length) const;

    // A text with its lines and rows as the model held it, taken out whole: put back, it
    // needs neither a copy nor a pass over the text (rows are wrapped again only where the
    // layout changed meanwhile). What Undo keeps of a text that was replaced whole.
    class Whole;
    // Replaces all of the text with `inserted`; the text that was there goes to *replaced,
    // whole. Returns the rows that may show differently: all.
    Rows replaceWhole(const Excerpt& inserted, std::unique_ptr<Whole>* replaced);
    // Puts a whole text back in place of the one there, which is returned whole.
    std::unique_ptr<Whole> swapWhole(std::unique_ptr<Whole> whole);

    // Moves on with every change of the text or of the layout.
    quint64 revision() const { return m_revision; }
    // The width rows are wrapped at.
    double width() const { return m_width; }

    int lineCount() const { return int(m_lineStarts.count()); }
    qsizetype lineStart(int line) const { return m_lineStarts.positionOf(size_t(line)); }
    // Where the line ends, before its '\n'.
    qsizetype lineEnd(int line) const;
    int lineOf(qsizetype position) const;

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
    // Where a row of the line starts; row 0 at the line's start.
    qsizetype rowStart(int line, int rowInLine) const;
    // The row of the line that holds a position of it.
    int rowInLineOf(int line, qsizetype position) const;
    // Where each row of the line starts, all of them.
    std::vector<qsizetype> rowStarts(int line) const;
    // Where the row ends (excluding the '\n', including hanging spaces).
    qsizetype rowEnd(int line, int rowInLine) const;
    // A row counted over the whole text, by its line.
    LineRow lineRowOf(int row) const
    {
        const int line = lineOfRow(row);
        return {line, row - rowsBefore(line)};
    }
    // The row that shows a place.
    LineRow lineRowOf(Place place) const;
    int rowOf(Place place) const
    {
        const LineRow row = lineRowOf(place);
        return rowsBefore(row.line) + row.rowInLine;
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
    // Readies the rows of the line at `position` for edits there: wrapping while idle leaves
    // their gap where it wraps, and after a jump it is far from the cursor.
    void prepareEditAt(qsizetype position);
    bool editIsPrepared(qsizetype position) const;
    // How far into a new long line, or into pending rows while idle, rows are wrapped at
    // once; and how far past an edit at most, however many rows are shown.
    static constexpr qsizetype kWrapBudget = 32 * 1024;

private:
    // What an edit puts in: one of a view (copied), a string (taken as it is when large) and
    // an excerpt (its pieces, and what is known of them).
    struct Inserted {
        qsizetype size;
        QStringView view;
        const QString* string = nullptr;
        const Excerpt* excerpt = nullptr;
    };
    Rows replace(qsizetype position, qsizetype removed, const Inserted& inserted);
    // Where the line breaks of text[from, from + length) stand, from `from`.
    std::vector<qsizetype> breaksIn(qsizetype from, qsizetype length) const;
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
    std::pair<Cached*, size_t> settledRowsAt(qsizetype position) const;
    void rewrap(int firstLine, int lastLine);
    // Wraps the cached line again from its row `from` on, as far as `limit`: against its
    // rows (already moved with the text), or, without `compare`, replacing them all.
    // Returns the row where the old rows resumed, or kNoRow when none did.
    size_t wrapAgain(Cached& entry, size_t from, qsizetype settled, RowBreaks::Limit limit,
                     bool compare);
    // Rows broken at the box's width, for lines up to `limit`.
    RowBreaks breaksUpTo(qsizetype limit) const
    {
        return RowBreaks(*m_text, m_advances, m_width, limit);
    }
    // Rows of the average length after the last row, to the line's end.
    void estimateRest(Cached& entry) const;
    // Where a row stored at `stored` starts: after a surrogate pair it falls inside.
    qsizetype startOfRow(qsizetype stored) const;
    // The extents of the characters of text[from, to).
    Extent extentOf(qsizetype from, qsizetype to) const;
    // The rows of a line of several; wrapped now when not remembered.
    const LineRows& rowsOf(int line) const;
    Cached& remember(Cached entry) const;

    // Lays out every line anew at the current layout: its extents when the font changed, and
    // its rows.
    void layOutAll();

    // m_text to m_extentsFont, and m_cache, are the text's own: swapWhole exchanges each with
    // a Whole's, so a member added among them goes into Whole too.
    std::unique_ptr<TextStore> m_text; // on the heap: a store copying a text in keeps its place
    Partitioning m_lineStarts;         // where each line starts
    LineHeights m_heights;
    QFont m_extentsFont; // the font the extents are for
    const Advances* m_advances = nullptr;
    double m_width = 0;
    int m_rowsShown = 64;
    quint64 m_revision = 0;
    quint64 m_layoutRevision = 0; // moves on with every setLayout
    // The rows of the lines last asked about, newest last.
    mutable std::list<Cached> m_cache;
};

class TextModel::Excerpt {
public:
    Excerpt() = default;
    // A text given, as it is: nothing known of it yet.
    explicit Excerpt(const QString& text) : m_text(text) {}

    const TextSlice& text() const { return m_text; }
    qsizetype size() const { return m_text.size(); }
    bool isEmpty() const { return m_text.isEmpty(); }
    QString toString() const { return m_text.toString(); }
    // Joined with another excerpt: what was known of either is found again when needed.
    void append(const Excerpt& other)
    {
        forget();
        m_text.append(other.m_text);
    }
    void prepend(const Excerpt& other)
    {
        forget();
        m_text.prepend(other.m_text);
    }

private:
    friend class TextModel;
    void forget()
    {
        m_breaks.reset();
        m_plain = false;
    }

    TextSlice m_text;
    // Where its line breaks stand, from its start, where known.
    std::shared_ptr<const std::vector<qsizetype>> m_breaks;
    // Whether every character is as tall as the rows of m_plainIn, the font the model's
    // extents were for.
    bool m_plain = false;
    QFont m_plainIn;
};

class TextModel::Whole {
public:
    const TextStore& text() const { return *m_text; }

private:
    friend class TextModel;
    std::unique_ptr<TextStore> m_text = std::make_unique<TextStore>();
    Partitioning m_lineStarts;
    LineHeights m_heights;
    QFont m_extentsFont;
    std::list<Cached> m_cache;
    quint64 m_layoutRevision = 0; // the model's when the text was taken out
};

} // namespace orvak
