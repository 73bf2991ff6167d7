// What each line takes on screen: rows and extents, and the pixels before each line.
#include "LineHeights.h"

namespace orvak {

// Keeps running sums of rows and of extra pixels before each line, from which tops and rows at a
// height are worked out. A change of rows or extent is stored first, then setExtra() brings the
// pixel sum in line with it. That sum is built only when a line first gets a non-empty extent.
void LineHeights::setRows(int line, int rows)
{
    // Only the difference is passed on: going from 3 rows to 5 moves the counts of all later lines
    // by 2.
    m_rowsBefore.insertText(size_t(line), rows - rowsIn(line));
    setExtra(line);
}

void LineHeights::setExtent(int line, Extent extent)
{
    if (!m_tall && extent == Extent{})
        return;
    if (!m_tall)
        keepExtents();
    m_extents[size_t(line)] = extent;
    setExtra(line);
}

void LineHeights::setExtra(int line)
{
    if (!m_tall)
        return;
    const Extent extent = m_extents[size_t(line)];
    // Each row of the line takes the extent: 3 rows with 2 above and 1 below add 9 pixels.
    const qsizetype extra = qsizetype(rowsIn(line)) * (extent.above + extent.below);
    const qsizetype had =
        m_extraBefore.positionOf(size_t(line) + 1) - m_extraBefore.positionOf(size_t(line));
    if (extra != had)
        m_extraBefore.insertText(size_t(line), extra - had);
}

void LineHeights::keepExtents()
{
    m_tall = true;
    // forgetExtents() only clears the flag, so old sums and extents may still be here and must go
    // before refilling.
    m_extraBefore = Partitioning();
    m_extents = SplitVector<Extent>();
    m_extraBefore.reserve(size_t(lineCount()));
    m_extents.reserve(size_t(lineCount()));
    for (int line = 0; line < lineCount(); ++line) {
        m_extraBefore.insertPartition(size_t(line) + 1, 0);
        m_extents.insert(size_t(line), Extent{});
    }
}

void LineHeights::replaceLines(int line, int removed, int added)
{
    const size_t first = size_t(line) + 1;
    m_rowsBefore.removePartitions(first, size_t(removed));
    m_rowsBefore.reserve(size_t(added));
    // Read after the removal, so new lines start where the next kept line does and have no rows.
    // With rows of 2, 3 and 1, replacing the middle line leaves starts 0, 5, 5, 6: the first line
    // holds 5 until setRows().
    const qsizetype rowsAfter = m_rowsBefore.positionOf(first);
    for (size_t i = 0; i < size_t(added); ++i)
        m_rowsBefore.insertPartition(first + i, rowsAfter);
    if (!m_tall)
        return;
    m_extraBefore.removePartitions(first, size_t(removed));
    m_extraBefore.reserve(size_t(added));
    const qsizetype extraAfter = m_extraBefore.positionOf(first);
    m_extents.reserve(size_t(added));
    for (size_t i = 0; i < size_t(added); ++i) {
        m_extraBefore.insertPartition(first + i, extraAfter);
        m_extents.insert(first + i, Extent{});
    }
    m_extents.erase(first + size_t(added), size_t(removed));
    // The line's own rows may have taken those of the lines removed.
    setExtra(line);
}

qint64 LineHeights::rowTop(int row, int fontRowHeight) const
{
    // The row count itself is accepted: it falls to the last line and gives the whole height.
    const int line = lineOfRow(row);
    return lineTop(line, fontRowHeight) +
           qint64(row - rowsBefore(line)) * rowHeightOf(line, fontRowHeight);
}

int LineHeights::rowAtY(qint64 y, int fontRowHeight) const
{
    if (y < 0)
        return 0;
    if (y >= height(fontRowHeight))
        return rowCount();
    if (extraBefore(lineCount()) == 0)
        return int(y / fontRowHeight);
    // The last line whose top is at or above y.
    int low = 0;
    int high = lineCount();
    // The top of `low` stays at or above y and that of `high` below it. Lines without rows share
    // the next line's top, so the search passes over them.
    while (high - low > 1) {
        const int middle = low + (high - low) / 2;
        if (lineTop(middle, fontRowHeight) <= y)
            low = middle;
        else
            high = middle;
    }
    return rowsBefore(low) +
           int(std::min<qint64>(rowsIn(low) - 1, (y - lineTop(low, fontRowHeight)) /
                                                     rowHeightOf(low, fontRowHeight)));
}

} // namespace orvak
