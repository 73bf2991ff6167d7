#pragma once

#include "TextRows.h"

#include <QtGlobal>
#include <limits>

namespace orvak {

// How the text box's content maps onto its scroll bar, whose values are ints. A scroll
// position is the content's y at the viewport's top, the margin included: 0 shows the margin
// above the first row, margin + rowTop(r) row r at the top. Positions are 64-bit; the bar's
// values count pixels, or, where the content is taller than kMostPixels, rows.
class ScrollMapping {
public:
    static constexpr qint64 kMostPixels = std::numeric_limits<int>::max() / 2;

    ScrollMapping(const TextRows& rows, int margin) : m_rows(rows), m_margin(margin) {}

    // The bar's range and steps for the content as it is now, in a viewport that tall with
    // that many whole rows. Settles whether values count rows: true when that changed.
    struct Range {
        int maximum;
        int pageStep;
        int singleStep;
    };
    Range update(int viewportHeight, int visibleRows, bool* switched = nullptr);
    bool countsRows() const { return m_byRows; }

    qint64 positionOfValue(int value) const;
    // The value that shows the row at `position` at the top (the row's own top, when the
    // bar counts rows).
    int valueOfPosition(qint64 position) const;
    // The value scrolled by about that many pixels from `value`: by a row at least when the
    // bar counts rows.
    int valueScrolledBy(int value, qint64 pixels) const;
    // A position with a whole row at the top: at or after `position`, or the nearest. The
    // first row is shown with the margin above it.
    qint64 wholeRowsFrom(qint64 position) const;
    qint64 wholeRowsNear(qint64 position) const;

private:
    const TextRows& m_rows;
    const int m_margin;
    bool m_byRows = false;
};

} // namespace orvak
