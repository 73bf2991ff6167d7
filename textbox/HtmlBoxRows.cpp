// The text box's rows on screen: where each row and place shows, how a row is laid out and
// painted, and scrolling that keeps whole rows in view.
#include "HtmlBox.h"
#include "SteadyScrollBar.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace orvak {
namespace {

// Whether text[from, to) reads right to left: its first strong character outside isolates
// is right-to-left (as QString::isRightToLeft decides). Read no further than that character.
bool startsRightToLeft(const TextStore& text, qsizetype from, qsizetype to)
{
    int isolates = 0;
    for (qsizetype at = from; at < to; ++at) {
        char32_t ch = text.at(at).unicode();
        if (QChar::isHighSurrogate(ch) && at + 1 < to && text.at(at + 1).isLowSurrogate())
            ch = QChar::surrogateToUcs4(char16_t(ch), text.at(++at).unicode());
        switch (QChar::direction(ch)) {
        case QChar::DirRLI:
        case QChar::DirLRI:
        case QChar::DirFSI:
            ++isolates;
            break;
        case QChar::DirPDI:
            isolates = std::max(0, isolates - 1);
            break;
        case QChar::DirL:
            if (isolates == 0)
                return false;
            break;
        case QChar::DirR:
        case QChar::DirAL:
            if (isolates == 0)
                return true;
            break;
        default:
            break;
        }
    }
    return false;
}

// Whether Qt draws these characters as it would shape them (with kerning off) when told to
// skip shaping, which lays a row out in three quarters of the time: Latin, Greek, Cyrillic
// and Armenian letters without combining marks, punctuation, currency and letterlike signs,
// number forms, arrows. Qt would also skip shaping some scripts that need it (Arabic letters
// would not join), and marks would not be placed by the font's rules.
bool drawnAloneAsShaped(QStringView text)
{
    static constexpr std::pair<char16_t, char16_t> kRanges[] = {
        {0x0000, 0x02FF}, {0x0370, 0x0482}, {0x048A, 0x058F}, {0x2000, 0x20CF}, {0x2100, 0x21FF}};
    return std::all_of(text.begin(), text.end(), [](QChar ch) {
        return std::any_of(std::begin(kRanges), std::end(kRanges),
                           [unit = ch.unicode()](auto range) {
                               return unit >= range.first && unit <= range.second;
                           });
    });
}

} // namespace

// ---- geometry: rows on screen ---------------------------------------------------------

int HtmlBox::rowY(int row) const
{
    const qint64 beyond = qint64(viewport()->height()) + 2 * rowHeight();
    return int(std::clamp(model().rowTop(row) + compositionPixelsBefore(row) - scrolledTo(),
                          -beyond, beyond));
}

qint64 HtmlBox::scrollPosition() const
{
    return positionOfValue(m_scrollBar->value());
}

void HtmlBox::scrollTo(qint64 position)
{
    m_scrollBar->setValue(valueOfPosition(position));
}

qint64 HtmlBox::positionOfValue(int value) const
{
    if (!m_scrollByRows)
        return value;
    return value <= 0 ? 0 : kMargin + model().rowTop(std::min(value, model().rowCount()));
}

int HtmlBox::valueOfPosition(qint64 position) const
{
    if (!m_scrollByRows)
        return int(std::clamp<qint64>(position, 0, std::numeric_limits<int>::max()));
    return position <= kMargin ? 0 : model().rowAtY(position - kMargin);
}

void HtmlBox::scrollBy(qint64 pixels)
{
    if (!m_scrollByRows) {
        scrollTo(scrollPosition() + pixels);
        return;
    }
    const qint64 rows = pixels / rowHeight();
    const qint64 least = pixels > 0 ? 1 : pixels < 0 ? -1 : 0;
    const qint64 value = qint64(m_scrollBar->value()) + (rows != 0 ? rows : least);
    m_scrollBar->setValue(int(std::clamp<qint64>(value, 0, std::numeric_limits<int>::max())));
}

int HtmlBox::preeditOffset(LineRow row) const
{
    if (m_preedit.text.isEmpty() || model().lineRowOf(cursorPlace()) != row)
        return -1;
    return int(m_document.cursor() - model().rowStart(row.line, row.rowInLine));
}

std::unique_ptr<QTextLayout> HtmlBox::rowLayout(LineRow row) const
{
    const qsizetype start = model().rowStart(row.line, row.rowInLine);
    const qsizetype end = model().rowEnd(row.line, row.rowInLine);
    const QString text = m_document.text().mid(start, end - start);
    const int preedit = preeditOffset(row);
    const bool plain = preedit < 0 && drawnAloneAsShaped(text);
    auto layout = std::make_unique<QTextLayout>(text, plain ? m_plainFont : m_textFont);
    // Every row of a line takes the line's direction: a right-to-left line's rows stand at
    // the right edge, the white space that ends them hanging past the left one.
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(m_advances->tabStop());
    const bool rightToLeft = lineIsRightToLeft(row.line);
    option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    option.setAlignment(rightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    if (preedit >= 0) {
        layout->setPreeditArea(preedit, m_preedit.text);
        QList<QTextLayout::FormatRange> formats = m_preedit.formats;
        for (QTextLayout::FormatRange& range : formats)
            range.start += preedit;
        layout->setFormats(formats);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->setTextOption(option);
    }
    const double width = std::max(1.0, model().width());
    const int height = model().rowHeightOf(row.line);
    layout->beginLayout();
    for (int index = 0;; ++index) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, index * height));
    }
    layout->endLayout();
    return layout;
}

int HtmlBox::compositionRows() const
{
    if (m_preedit.text.isEmpty())
        return 0;
    CompositionRows& known = m_compositionRows;
    if (known.revision != model().revision() || known.cursor != m_document.cursor() ||
        known.preedit != m_preedit.text) {
        known = {model().revision(), m_document.cursor(), m_preedit.text,
                 rowLayout(model().lineRowOf(cursorPlace()))->lineCount() - 1};
    }
    return known.rows;
}

int HtmlBox::compositionPixelsBefore(int row) const
{
    if (m_preedit.text.isEmpty() || row <= cursorRow())
        return 0;
    return compositionRows() * cursorRowHeight();
}

int HtmlBox::inLayout(LineRow row, qsizetype position, bool caret) const
{
    int at = int(position - model().rowStart(row.line, row.rowInLine));
    if (const int preedit = preeditOffset(row); preedit >= 0 && preedit <= at)
        at += caret ? m_preedit.cursor : int(m_preedit.text.size());
    return at;
}

double HtmlBox::xOf(Place place) const
{
    return pointOf(place).x();
}

QPointF HtmlBox::pointOf(Place place) const
{
    const LineRow row = model().lineRowOf(place);
    const auto layout = rowLayout(row);
    const int at = inLayout(row, place.position, place.position == m_document.cursor());
    // Of a row that wraps around a composition, the line that holds the place; at a wrap,
    // the start of the next line, where typing goes on.
    const QTextLine line = layout->lineForTextPosition(at);
    return line.isValid() ? QPointF(line.cursorToX(at), line.y())
                          : QPointF(layout->lineAt(0).cursorToX(at), 0);
}

Place HtmlBox::placeInRow(int index, double x, bool onCharacter) const
{
    const LineRow row = model().lineRowOf(std::clamp(index, 0, model().rowCount() - 1));
    const qsizetype start = model().rowStart(row.line, row.rowInLine);
    const auto layout = rowLayout(row);
    qsizetype at = layout->lineAt(0).xToCursor(std::clamp(x, 0.0, 1e5),
                                               onCharacter ? QTextLine::CursorOnCharacter
                                                           : QTextLine::CursorBetweenCharacters);
    if (const int preedit = preeditOffset(row); preedit >= 0 && at > preedit)
        at = std::max<qsizetype>(preedit, at - m_preedit.text.size());
    const Place end = rowEndPlace(row);
    if (start + at >= end.position)
        return end;
    return {start + at};
}

Place HtmlBox::rowEndPlace(LineRow row) const
{
    const qsizetype end = model().rowEnd(row.line, row.rowInLine);
    if (row.rowInLine + 1 == model().rowsIn(row.line))
        return {end};
    // A row that wraps after white space ends before it, as the space hangs past the edge;
    // one that wraps inside a word ends after its last character, on this row.
    if (m_document.text().at(end - 1).isSpace())
        return {end - 1};
    return {end, true};
}

Place HtmlBox::placeAt(QPoint point, bool onCharacter) const
{
    const int row = model().rowAtY(point.y() + scrolledTo());
    if (row >= model().rowCount())
        return {m_document.size()};
    return placeInRow(row, point.x() - kMargin, onCharacter);
}

QRect HtmlBox::characterRect(qsizetype position) const
{
    if (position < 0 || position >= m_document.size())
        return QRect();
    const Place place{position};
    const LineRow row = model().lineRowOf(place);
    const auto layout = rowLayout(row);
    const int from = inLayout(row, position, false);
    const int to =
        m_document.text().at(position) == u'\n' ? from : layout->nextCursorPosition(from);
    const QTextLine line = layout->lineForTextPosition(from);
    const double left = std::min(line.cursorToX(from), line.cursorToX(to));
    const double right = std::max(line.cursorToX(from), line.cursorToX(to));
    return QRect(kMargin + int(left), rowY(model().rowOf(place)) + int(line.y()),
                 std::max(1, int(std::ceil(right - left))), model().rowHeightOf(row.line));
}

qsizetype HtmlBox::positionAt(QPoint point) const
{
    return viewport()->rect().contains(point) ? placeAt(point, true).position : -1;
}

int HtmlBox::cursorRowHeight() const
{
    return model().rowHeightOf(model().lineOf(m_document.cursor()));
}

QRect HtmlBox::cursorRect() const
{
    const QPointF at = pointOf(cursorPlace());
    return QRect(kMargin + int(at.x()), rowY(cursorRow()) + int(at.y()), 1, cursorRowHeight());
}

void HtmlBox::ensureCursorVisible()
{
    const qint64 top = kMargin + model().rowTop(cursorRow()) + qint64(pointOf(cursorPlace()).y());
    ensureVisible(top, top + cursorRowHeight());
}

void HtmlBox::ensureVisible(qint64 top, qint64 bottom)
{
    const qint64 at = scrollPosition();
    if (top < at)
        scrollTo(wholeRowsNear(top));
    else if (bottom > at + viewport()->height())
        scrollTo(wholeRowsFrom(bottom - viewport()->height()));
}

void HtmlBox::showRange(qsizetype start, qsizetype end)
{
    const qint64 top = kMargin + model().rowTop(model().rowOf(Place{start}));
    const qint64 bottom = kMargin + model().rowTop(model().rowOf(Place{end}) + 1);
    // As much of it as fits, from its start.
    ensureVisible(top, std::min(bottom, top + viewport()->height() - 2 * kMargin));
}

// The box scrolled to a row's top shows it whole at the top. The first row is shown with the
// margin above it.
qint64 HtmlBox::wholeRowsFrom(qint64 position) const
{
    if (position <= 0)
        return 0;
    int row = model().rowAtY(position - kMargin);
    if (row < model().rowCount() && kMargin + model().rowTop(row) < position)
        ++row;
    return row == 0 ? 0 : kMargin + model().rowTop(row);
}

qint64 HtmlBox::wholeRowsNear(qint64 position) const
{
    if (position <= kMargin)
        return 0;
    int row = model().rowAtY(position - kMargin);
    if (row < model().rowCount() &&
        position - kMargin - model().rowTop(row) > model().rowHeightOf(model().lineOfRow(row)) / 2)
        ++row;
    return row == 0 ? 0 : kMargin + model().rowTop(row);
}

bool HtmlBox::lineIsRightToLeft(int line) const
{
    // Asked for every row drawn; a line without a strong character is read to its end.
    if (m_direction.line != line || m_direction.revision != model().revision()) {
        const qsizetype start = model().lineStart(line);
        m_direction = {line, model().revision(),
                       startsRightToLeft(m_document.text(), start, model().lineEnd(line))};
    }
    return m_direction.rightToLeft;
}

std::vector<qsizetype> HtmlBox::shownRows() const
{
    const qint64 scroll = scrolledTo();
    const int first = std::min(model().rowAtY(scroll), model().rowCount() - 1);
    // How far the first row is scrolled, then where each row on screen starts, and the next.
    std::vector<qsizetype> shown{scroll - model().rowTop(first)};
    const qint64 bottom = scroll + viewport()->height();
    for (int row = first; row < model().rowCount(); ++row) {
        const LineRow at = model().lineRowOf(row);
        shown.push_back(model().rowStart(at.line, at.rowInLine));
        if (model().rowTop(row) > bottom)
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
    painter.setFont(m_textFont);

    int first = model().rowAtY(event->rect().top() + scrolledTo());
    // A composition's lines below its row are that row's to draw.
    if (const int caret = cursorRow(); caret < first && compositionRows() > 0 &&
                                       rowY(caret + 1) > event->rect().top())
        first = caret;
    const int last =
        std::min(model().rowCount() - 1, model().rowAtY(event->rect().bottom() + scrolledTo()));
    const qsizetype selectionStart = m_document.selectionStart();
    const qsizetype selectionEnd = m_document.selectionEnd();
    const int caretRow = cursorRow();
    QTextCharFormat selected;
    selected.setBackground(palette().brush(QPalette::Highlight));
    selected.setForeground(palette().brush(QPalette::HighlightedText));

    for (int index = first; index <= last; ++index) {
        const LineRow row = model().lineRowOf(index);
        const qsizetype start = model().rowStart(row.line, row.rowInLine);
        const qsizetype end = model().rowEnd(row.line, row.rowInLine);
        const auto layout = rowLayout(row);
        // Every row of a line has its baseline as far down as the line's tallest character
        // needs: rows of the font's own characters in a taller line too.
        const int top = rowY(index);
        const int height = model().rowHeightOf(row.line);
        const double baseline = m_advances->ascent() + model().extentOfLine(row.line).above;
        const QPointF origin(kMargin, top + std::max(0.0, baseline - layout->lineAt(0).ascent()));
        QList<QTextLayout::FormatRange> selections;
        if (selectionStart < end && selectionEnd > start) {
            const qsizetype from = std::max(selectionStart, start);
            selections.append(
                {int(from - start), int(std::min(selectionEnd, end) - from), selected});
        }
        layout->draw(&painter, origin, selections);
        const bool selectsBreak = selectionStart <= end && selectionEnd > end &&
                                  row.rowInLine + 1 == model().rowsIn(row.line);
        if (selectsBreak) {
            // A selected line break shows as a little block after the line's end: to the
            // left of a right-to-left line.
            const QTextLine text = layout->lineAt(0);
            const double x = kMargin + text.cursorToX(text.textLength());
            const double left = lineIsRightToLeft(row.line) ? x - height / 2.0 : x;
            painter.fillRect(QRectF(left, top, height / 2.0, height),
                             palette().brush(QPalette::Highlight));
        }
        const bool preedit = !m_preedit.text.isEmpty();
        if (m_cursorShown && index == caretRow && (!preedit || m_preedit.cursorShown)) {
            const int at = int(m_document.cursor() - start) + (preedit ? m_preedit.cursor : 0);
            layout->drawCursor(&painter, origin, at, 1);
        }
    }
}

} // namespace orvak
