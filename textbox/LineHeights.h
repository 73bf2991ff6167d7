#pragma once

#include "Advances.h"
#include "Partitioning.h"

#include <QtGlobal>

namespace orvak {

// What each line of the text takes on screen: how many rows it wraps into, and how much
// taller than the font's own its rows are (every row of a line as tall as the line's tallest
// character needs). Kept as partitions, so a line's rows or extent change in place and the
// counts before each line follow lazily; the extents only once some line is taller, which
// most texts never are. Heights in pixels are counted in 64 bits, from the font's row height
// given: millions of rows at a big font pass what an int holds.
class LineHeights {
public:
    // One line of one row.
    LineHeights() { m_rowsBefore.insertPartition(1, 1); }

    int lineCount() const { return int(m_rowsBefore.count()) - 1; }
    int rowCount() const { return rowsBefore(lineCount()); }
    // Rows before a line; before lineCount(), all of them.
    int rowsBefore(int line) const { return int(m_rowsBefore.positionOf(size_t(line))); }
    int rowsIn(int line) const { return rowsBefore(line + 1) - rowsBefore(line); }
    // The line holding a row; the last line past the last row.
    int lineOfRow(int row) const
    {
        return std::min(int(m_rowsBefore.partitionOf(row)), lineCount() - 1);
    }
    void setRows(int line, int rows);

    Extent extentOf(int line) const { return m_tall ? m_extents[size_t(line)] : Extent{}; }
    void setExtent(int line, Extent extent);
    // Every line as tall as the font's rows again.
    void forgetExtents() { m_tall = false; }
    // Whether extents are kept: some line was given one since they were last forgotten.
    bool keepsExtents() const { return m_tall; }

    // Removes `removed` lines after `line` and puts `added` new ones there, each of no rows
    // (wrapping gives each its count) and no extent.
    void replaceLines(int line, int removed, int added);

    int rowHeightOf(int line, int fontRowHeight) const
    {
        const Extent extent = extentOf(line);
        return fontRowHeight + extent.above + extent.below;
    }
    // The top of a line's first row, of a row, and the whole height, in pixels.
    qint64 lineTop(int line, int fontRowHeight) const
    {
        return qint64(rowsBefore(line)) * fontRowHeight + extraBefore(line);
    }
    qint64 rowTop(int row, int fontRowHeight) const;
    qint64 height(int fontRowHeight) const { return lineTop(lineCount(), fontRowHeight); }
    // The row at a height; rowCount() past the last.
    int rowAtY(qint64 y, int fontRowHeight) const;

private:
    // Pixels that taller rows add before a line (and all of them last).
    qsizetype extraBefore(int line) const
    {
        return m_tall ? m_extraBefore.positionOf(size_t(line)) : 0;
    }
    // Keeps extents for every line from now on, all of them none so far.
    void keepExtents();
    void setExtra(int line);

    Partitioning m_rowsBefore; // rows before each line, and all of them last
    bool m_tall = false;       // whether extents are kept
    Partitioning m_extraBefore;
    SplitVector<Extent> m_extents;
};

} // namespace orvak
