// The text box's content onto its int scroll bar.
#include "ScrollMapping.h"

#include <algorithm>

namespace orvak {

ScrollMapping::Range ScrollMapping::update(int viewportHeight, int visibleRows, bool* switched)
{
    const qint64 content = m_rows.height() + 2 * m_margin;
    const bool byRows = content > kMostPixels;
    if (switched)
        *switched = byRows != m_byRows;
    m_byRows = byRows;
    const int rowHeight = m_rows.rowHeight();
    // A page is the rows wholly on screen: from a whole row at the top to the next. The end
    // of the range, too, has a whole row at the top.
    return {valueOfPosition(wholeRowsFrom(std::max<qint64>(0, content - viewportHeight))),
            byRows ? visibleRows : visibleRows * rowHeight, byRows ? 1 : rowHeight};
}

qint64 ScrollMapping::positionOfValue(int value) const
{
    if (!m_byRows)
        return value;
    return value <= 0 ? 0 : m_margin + m_rows.rowTop(std::min(value, m_rows.rowCount()));
}

int ScrollMapping::valueOfPosition(qint64 position) const
{
    if (!m_byRows)
        return int(std::clamp<qint64>(position, 0, std::numeric_limits<int>::max()));
    return position <= m_margin ? 0 : m_rows.rowAtY(position - m_margin);
}

int ScrollMapping::valueScrolledBy(int value, qint64 pixels) const
{
    if (!m_byRows)
        return valueOfPosition(positionOfValue(value) + pixels);
    const qint64 rows = pixels / m_rows.rowHeight();
    const qint64 least = pixels > 0 ? 1 : pixels < 0 ? -1 : 0;
    return int(std::clamp<qint64>(qint64(value) + (rows != 0 ? rows : least), 0,
                                  std::numeric_limits<int>::max()));
}

qint64 ScrollMapping::wholeRowsFrom(qint64 position) const
{
    if (position <= 0)
        return 0;
    int row = m_rows.rowAtY(position - m_margin);
    if (row < m_rows.rowCount() && m_margin + m_rows.rowTop(row) < position)
        ++row;
    return row == 0 ? 0 : m_margin + m_rows.rowTop(row);
}

qint64 ScrollMapping::wholeRowsNear(qint64 position) const
{
    if (position <= m_margin)
        return 0;
    int row = m_rows.rowAtY(position - m_margin);
    if (row < m_rows.rowCount() &&
        position - m_margin - m_rows.rowTop(row) > m_rows.rowHeightOf(m_rows.lineOfRow(row)) / 2)
        ++row;
    return row == 0 ? 0 : m_margin + m_rows.rowTop(row);
}

} // namespace orvak
