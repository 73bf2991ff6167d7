#pragma once

#include "Advances.h"
#include "Partitioning.h"
#include "TextBoundaries.h"
#include "TextStore.h"

#include <QTextBoundaryFinder>
#include <limits>
#include <memory>
#include <vector>

namespace orvak {

// Where the rows of a line start at a width: white space at a row's end hangs past the edge,
// a row breaks at the last place Unicode's line-breaking rules allow, or between two clusters
// inside a word too long for a row. Characters are measured one by one where that gives the
// width Qt draws (most of an HTML text), and rows with shaped scripts or characters the font
// lacks are measured shaped as a whole. One RowBreaks serves lines in order, up to `limit`:
// it reads the rules a piece at a time going forward.
class RowBreaks {
public:
    // How far the Unicode rules may look past a place to decide about it, and so how far
    // around an edit rows are wrapped again.
    static constexpr qsizetype kLookaround = UnicodeWindows::kMargin;
    static constexpr qsizetype kNoLimit = std::numeric_limits<qsizetype>::max();
    static constexpr size_t kNoRow = std::numeric_limits<size_t>::max();

    // Without widths (no font yet), every line is one row.
    RowBreaks(const TextStore& text, const Advances* advances, double width, qsizetype limit);
    ~RowBreaks();
    RowBreaks(const RowBreaks&) = delete;
    RowBreaks& operator=(const RowBreaks&) = delete;

    // A line's rows before it is wrapped again, to stop where the new rows meet them past
    // `settled`; trusted only as far as `realUntil`.
    struct OldRows {
        const Partitioning* rows;
        qsizetype lineStart;
        qsizetype settled;
        qsizetype realUntil;
    };
    // How far wrapping goes: to the first row start past `past`, or until `rows` new rows
    // have started past `rowsAfter`.
    struct Limit {
        qsizetype past;
        size_t rows;
        qsizetype rowsAfter;
    };
    static constexpr Limit kNoEnd{kNoLimit, kNoRow, 0};
    struct End {
        qsizetype at; // where the new rows end: a row start, or the line's end
        bool stopped; // at the limit, not where the old rows resume
    };
    // Where the rows of the line that ends at `end` start, from `from` (a row start) on,
    // added to *starts; stops where they meet `old`, or at the limit.
    End wrap(qsizetype from, qsizetype end, std::vector<qsizetype>* starts,
             const OldRows* old = nullptr, Limit limit = kNoEnd);

private:
    class BoundaryScan;
    // Where a row that would end at `breakAt` ends so that it is no wider than the box, as
    // the row is measured as a whole; one cluster at least.
    qsizetype fitted(qsizetype rowStart, qsizetype breakAt);
    // The width of text[rowStart, end) shaped as a whole, without the white space that hangs
    // at its end.
    double shapedWidth(qsizetype rowStart, qsizetype end) const;
    // The furthest place to break at which the row from `rowStart`, shaped, still fits;
    // `fits` (a place known to fit) when there is none further, `end` at most.
    qsizetype furthestFitting(qsizetype rowStart, qsizetype fits, qsizetype end);
    // Places to break at: those of Unicode's rules, and, as Qt lays out a line, after every
    // run of white space other than the no-break spaces. The last in (from, at], `from` when
    // there is none; the first after `from`.
    qsizetype lastBreak(qsizetype from, qsizetype at);
    qsizetype nextBreak(qsizetype from);
    // A row that ends in a soft hyphen shows a hyphen there: it ends at an earlier place to
    // break at when the hyphen would not fit.
    qsizetype roomForHyphen(qsizetype rowStart, qsizetype breakAt, bool shaped);
    // The width of text[rowStart, end), its characters added up.
    double plainWidth(qsizetype rowStart, qsizetype end);

    const TextStore& m_text;
    const Advances* m_advances;
    const double m_width;
    // Boundaries of clusters and of places to break at, found a piece at a time.
    std::unique_ptr<BoundaryScan> m_clusters;
    std::unique_ptr<BoundaryScan> m_lines;
};

} // namespace orvak
