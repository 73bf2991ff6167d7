// The text box's rows on screen: where each row and place shows in the viewport, scrolling
// that keeps whole rows in view, and painting the rows a paint event asks for.
#include "HtmlBox.h"
#include "SteadyScrollBar.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace orvak {

// ---- geometry: rows on screen ---------------------------------------------------------

qint64 HtmlBox::rowTop(int row)
{
    // Counted from the top of the whole content, not the viewport; the pixels of an open
    // composition before the row push it down.
    return kMargin + m_rows.rowTop(row) + m_painter.compositionPixelsBefore(row);
}

int HtmlBox::viewportY(qint64 y) const
{
    // A row can lie farther off than an int holds, so the distance is cut to just past what shows:
    // with a viewport of 600 and rows of 20, to between -640 and 640, still off screen either way.
    const qint64 beyond = qint64(viewport()->height()) + 2 * rowHeight();
    return int(std::clamp(y - scrollPosition(), -beyond, beyond));
}

qint64 HtmlBox::scrollPosition() const
{
    return m_scroll.positionOfValue(m_scrollBar->value());
}

void HtmlBox::scrollTo(qint64 position)
{
    m_scrollBar->setValue(m_scroll.valueOfPosition(position));
}

void HtmlBox::scrollBy(qint64 pixels)
{
    m_scrollBar->setValue(m_scroll.valueScrolledBy(m_scrollBar->value(), pixels));
}

Place HtmlBox::placeAt(QPoint point, bool onCharacter)
{
    const int row = m_rows.rowAtY(point.y() + scrolledTo());
    if (row >= m_rows.rowCount())
        return {m_document.size()};
    return m_painter.placeInRow(row, point.x() - kMargin, onCharacter);
}

QRect HtmlBox::characterRect(qsizetype position)
{
    // The end of the text is a valid caret position but has no character, so it gets a null
    // rectangle too.
    if (position < 0 || position >= m_document.size())
        return QRect();
    const QRectF box = m_painter.characterBox(position);
    return QRect(kMargin + int(box.left()), rowY(m_rows.rowOf(Place{position})) + int(box.top()),
                 std::max(1, int(std::ceil(box.width()))), int(box.height()));
}

qsizetype HtmlBox::positionAt(QPoint point)
{
    // The check comes first because placeAt() also answers for points outside, such as the end of
    // the text for one below the last row.
    return viewport()->rect().contains(point) ? placeAt(point, true).position : -1;
}

int HtmlBox::cursorRowHeight() const
{
    return m_rows.rowHeightOf(m_rows.lineOf(m_document.cursor()));
}

// The top stays in 64-bit content coordinates, so that ensureVisible() can compare it with
// scrollPosition().
HtmlBox::Caret HtmlBox::caretOf(Place place)
{
    const QPointF at = m_painter.pointOf(place);
    return {kMargin + int(at.x()), rowTop(m_rows.rowOf(place)) + qint64(at.y()),
            m_rows.rowHeightOf(m_rows.lineOf(place.position))};
}

void HtmlBox::ensureCursorVisible()
{
    const Caret caret = caretOf(cursorPlace());
    ensureVisible(caret.top, caret.top + caret.height);
}

// Does nothing when the range already shows. Scrolled to 1000 in a viewport of 600, a bottom of
// 1650 asks for whole rows from 1050. The top is tested first, so it wins when both ends are out
// of view.
void HtmlBox::ensureVisible(qint64 top, qint64 bottom)
{
    const qint64 at = scrollPosition();
    if (top < at)
        scrollTo(m_scroll.wholeRowsNear(top));
    else if (bottom > at + viewport()->height())
        scrollTo(m_scroll.wholeRowsFrom(bottom - viewport()->height()));
}

void HtmlBox::showRange(qsizetype start, qsizetype end)
{
    const qint64 top = kMargin + m_rows.rowTop(m_rows.rowOf(Place{start}));
    // The top of the row after the one holding `end` is that row's bottom.
    const qint64 bottom = kMargin + m_rows.rowTop(m_rows.rowOf(Place{end}) + 1);
    // As much of it as fits, from its start.
    ensureVisible(top, std::min(bottom, top + viewport()->height() - 2 * kMargin));
}

std::vector<qsizetype> HtmlBox::shownRows()
{
    const qint64 scroll = scrolledTo();
    // Scrolled past the last row, rowAtY() gives the row count, which is no row to start from.
    const int first = std::min(m_rows.rowAtY(scroll), m_rows.rowCount() - 1);
    // How far the first row is scrolled, then where each row on screen starts, and the next.
    std::vector<qsizetype> shown{scroll - m_rows.rowTop(first)};
    const qint64 bottom = scroll + viewport()->height();
    for (int row = first; row < m_rows.rowCount(); ++row) {
        const LineRow at = m_rows.lineRowOf(row);
        shown.push_back(m_rows.rowStart(at.line, at.rowInLine));
        // Tested after the row is added, so the list takes in the first row starting below the
        // viewport. With rows of 20, scrolled to 50 in a height of 100, it holds 10, then the
        // starts of rows 2 to 8.
        if (m_rows.rowTop(row) > bottom)
            break;
    }
    return shown;
}

// ---- painting -----------------------------------------------------------------------------

void HtmlBox::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().color(QPalette::Base));
    painter.setPen(palette().color(QPalette::Text));
    painter.setFont(m_painter.font());

    int first = m_rows.rowAtY(event->rect().top() + scrolledTo());
    // A composition's lines below its row are that row's to draw.
    if (const int caret = cursorRow();
        caret < first && m_painter.compositionRows() > 0 && rowY(caret + 1) > event->rect().top())
        first = caret;
    // When the area lies wholly below the text, `first` is the row count and `last` one less, so
    // no row is painted.
    const int last =
        std::min(m_rows.rowCount() - 1, m_rows.rowAtY(event->rect().bottom() + scrolledTo()));
    for (int row = first; row <= last; ++row)
        m_painter.paintRow(painter, row, QPointF(kMargin, rowY(row)), palette(), m_cursorShown);
}

} // namespace orvak
