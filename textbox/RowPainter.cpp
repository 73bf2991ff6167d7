// The text box's rows as drawn: laid out, measured and painted.
#include "RowPainter.h"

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

RowPainter::RowPainter(const TextDocument& document, TextRows& rows)
    : m_document(document), m_rows(rows)
{
    setFont(QFont());
}

void RowPainter::setFont(const QFont& font)
{
    m_textFont = font;
    m_textFont.setKerning(false);
    m_plainFont = m_textFont;
    m_plainFont.setStyleStrategy(
        QFont::StyleStrategy(m_plainFont.styleStrategy() | QFont::PreferNoShaping));
    m_advances = std::make_unique<Advances>(m_textFont);
    ++m_look;
}

void RowPainter::setPreedit(Preedit preedit)
{
    m_preedit = std::move(preedit);
    ++m_look;
}

bool RowPainter::lineIsRightToLeft(int line) const
{
    // Asked for every row drawn; a line without a strong character is read to its end.
    if (m_direction.line != line || m_direction.revision != m_rows.revision()) {
        const qsizetype start = m_rows.lineStart(line);
        m_direction = {line, m_rows.revision(),
                       startsRightToLeft(m_document.text(), start, m_rows.lineEnd(line))};
    }
    return m_direction.rightToLeft;
}

int RowPainter::preeditOffset(LineRow row)
{
    if (m_preedit.text.isEmpty() || m_rows.lineRowOf(m_document.cursorPlace()) != row)
        return -1;
    return int(m_document.cursor() - m_rows.rowStart(row.line, row.rowInLine));
}

std::shared_ptr<const QTextLayout> RowPainter::layoutOf(LineRow row)
{
    const bool composing = !m_preedit.text.isEmpty();
    const LaidFor now{m_rows.revision(), m_look, composing ? m_document.cursor() : -1,
                      composing && m_document.cursorPlace().upstream};
    if (now != m_laidFor) {
        m_laid.clear();
        m_laidFor = now;
    }
    const auto known = std::find_if(m_laid.rbegin(), m_laid.rend(),
                                    [row](const Laid& laid) { return laid.row == row; });
    if (known != m_laid.rend())
        return known->layout;
    if (m_laid.size() >= m_laidKept)
        m_laid.erase(m_laid.begin(), m_laid.end() - qsizetype(m_laidKept - 1));
    m_laid.push_back({row, layOut(row)});
    return m_laid.back().layout;
}

std::unique_ptr<QTextLayout> RowPainter::layOut(LineRow row)
{
    const qsizetype start = m_rows.rowStart(row.line, row.rowInLine);
    const qsizetype end = m_rows.rowEnd(row.line, row.rowInLine);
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
    const double width = std::max(1.0, m_rows.width());
    const int height = m_rows.rowHeightOf(row.line);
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

int RowPainter::compositionRows()
{
    if (m_preedit.text.isEmpty())
        return 0;
    return layoutOf(m_rows.lineRowOf(m_document.cursorPlace()))->lineCount() - 1;
}

int RowPainter::compositionPixelsBefore(int row)
{
    if (m_preedit.text.isEmpty() || row <= m_rows.rowOf(m_document.cursorPlace()))
        return 0;
    return compositionRows() * m_rows.rowHeightOf(m_rows.lineOf(m_document.cursor()));
}

int RowPainter::inLayout(LineRow row, qsizetype position, bool caret)
{
    int at = int(position - m_rows.rowStart(row.line, row.rowInLine));
    if (const int preedit = preeditOffset(row); preedit >= 0 && preedit <= at)
        at += caret ? m_preedit.cursor : int(m_preedit.text.size());
    return at;
}

QPointF RowPainter::pointOf(Place place)
{
    const LineRow row = m_rows.lineRowOf(place);
    const auto layout = layoutOf(row);
    const int at = inLayout(row, place.position, place.position == m_document.cursor());
    // Of a row that wraps around a composition, the line that holds the place; at a wrap,
    // the start of the next line, where typing goes on.
    const QTextLine line = layout->lineForTextPosition(at);
    return line.isValid() ? QPointF(line.cursorToX(at), line.y())
                          : QPointF(layout->lineAt(0).cursorToX(at), 0);
}

Place RowPainter::placeInRow(int index, double x, bool onCharacter)
{
    const LineRow row = m_rows.lineRowOf(std::clamp(index, 0, m_rows.rowCount() - 1));
    const qsizetype start = m_rows.rowStart(row.line, row.rowInLine);
    const auto layout = layoutOf(row);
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

Place RowPainter::rowEndPlace(LineRow row)
{
    const qsizetype end = m_rows.rowEnd(row.line, row.rowInLine);
    if (row.rowInLine + 1 == m_rows.rowsIn(row.line))
        return {end};
    if (m_document.text().at(end - 1).isSpace())
        return {end - 1};
    return {end, true};
}

QRectF RowPainter::characterBox(qsizetype position)
{
    const LineRow row = m_rows.lineRowOf(Place{position});
    const auto layout = layoutOf(row);
    const int from = inLayout(row, position, false);
    const int to =
        m_document.text().at(position) == u'\n' ? from : layout->nextCursorPosition(from);
    const QTextLine line = layout->lineForTextPosition(from);
    const double left = std::min(line.cursorToX(from), line.cursorToX(to));
    const double right = std::max(line.cursorToX(from), line.cursorToX(to));
    return QRectF(left, line.y(), right - left, m_rows.rowHeightOf(row.line));
}

void RowPainter::paintRow(QPainter& painter, int index, QPointF topLeft, const QPalette& palette,
                          bool caretShown)
{
    const LineRow row = m_rows.lineRowOf(index);
    const qsizetype start = m_rows.rowStart(row.line, row.rowInLine);
    const qsizetype end = m_rows.rowEnd(row.line, row.rowInLine);
    const auto layout = layoutOf(row);
    // Every row of a line has its baseline as far down as the line's tallest character
    // needs: rows of the font's own characters in a taller line too.
    const int height = m_rows.rowHeightOf(row.line);
    const double baseline = m_advances->ascent() + m_rows.extentOfLine(row.line).above;
    const QPointF origin =
        topLeft + QPointF(0, std::max(0.0, baseline - layout->lineAt(0).ascent()));
    const qsizetype selectionStart = m_document.selectionStart();
    const qsizetype selectionEnd = m_document.selectionEnd();
    QList<QTextLayout::FormatRange> selections;
    if (selectionStart < end && selectionEnd > start) {
        QTextCharFormat selected;
        selected.setBackground(palette.brush(QPalette::Highlight));
        selected.setForeground(palette.brush(QPalette::HighlightedText));
        const qsizetype from = std::max(selectionStart, start);
        selections.append({int(from - start), int(std::min(selectionEnd, end) - from), selected});
    }
    layout->draw(&painter, origin, selections);
    const bool selectsBreak =
        selectionStart <= end && selectionEnd > end && row.rowInLine + 1 == m_rows.rowsIn(row.line);
    if (selectsBreak) {
        // A selected line break shows as a little block after the line's end: to the left
        // of a right-to-left line.
        const QTextLine text = layout->lineAt(0);
        const double x = topLeft.x() + text.cursorToX(text.textLength());
        const double left = lineIsRightToLeft(row.line) ? x - height / 2.0 : x;
        painter.fillRect(QRectF(left, topLeft.y(), height / 2.0, height),
                         palette.brush(QPalette::Highlight));
    }
    const bool composing = !m_preedit.text.isEmpty();
    const bool caretRow = m_rows.lineRowOf(m_document.cursorPlace()) == row;
    if (caretShown && caretRow && (!composing || m_preedit.cursorShown)) {
        const int at = int(m_document.cursor() - start) + (composing ? m_preedit.cursor : 0);
        layout->drawCursor(&painter, origin, at, 1);
    }
}

} // namespace orvak
