// The text box's rows as drawn: laid out, measured and painted.
#include "RowPainter.h"

#include <QGlyphRun>
#include <QPaintEngine>
#include <QPainter>
#include <QRawFont>
#include <algorithm>
#include <cmath>
#include <limits>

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

// Whether a stretch of text may put characters in another order than the text's: it holds
// a right-to-left letter, a number read as an Arabic one, or a control that may open a
// right-to-left run. Without one, every row reads left to right as it stands. A tab's width
// depends on where it stands in its row: text with one is drawn row by row.
bool mayRunBothWays(QStringView text)
{
    bool both = false;
    for (qsizetype at = 0; at < text.size(); ++at) {
        char32_t ch = text[at].unicode();
        if (ch == u'\t')
            return false;
        if (ch < 0x0590)
            continue;
        if (QChar::isHighSurrogate(ch) && at + 1 < text.size() && text[at + 1].isLowSurrogate())
            ch = QChar::surrogateToUcs4(char16_t(ch), text[++at].unicode());
        switch (QChar::direction(ch)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
        case QChar::DirFSI:
            both = true;
            break;
        default:
            break;
        }
    }
    return both;
}

bool hangs(QChar ch)
{
    return ch == u' ';
}

// Each glyph of a run, from where it starts to where its advance ends in its line.
std::vector<std::pair<double, double>> glyphSpans(const QGlyphRun& run)
{
    const QList<QPointF> positions = run.positions();
    const QList<QPointF> advances = run.rawFont().advancesForGlyphIndexes(run.glyphIndexes());
    std::vector<std::pair<double, double>> spans;
    for (qsizetype k = 0; k < positions.size(); ++k)
        spans.push_back({positions[k].x(), positions[k].x() + advances.value(k).x()});
    return spans;
}

// What glyph runs cover in their line, from the leftmost glyph to the rightmost; the first
// beyond the second where they hold none.
std::pair<double, double> extentOf(const QList<QGlyphRun>& runs)
{
    double low = std::numeric_limits<double>::max();
    double high = -low;
    for (const QGlyphRun& run : runs) {
        for (const auto& [left, right] : glyphSpans(run)) {
            low = std::min(low, left);
            high = std::max(high, right);
        }
    }
    return {low, high};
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

RowPainter::Laid RowPainter::layoutOf(LineRow row)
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
        return *known;
    if (m_laid.size() >= m_laidKept)
        m_laid.erase(m_laid.begin(), m_laid.end() - qsizetype(m_laidKept - 1));
    // While the input method composes in a row, the row is laid out on its own, the
    // composition in it; so is a row of a line that reads one way.
    std::shared_ptr<const Ordered> ordered = preeditOffset(row) < 0 ? order(row) : nullptr;
    m_laid.push_back({row, ordered ? nullptr : layOut(row), std::move(ordered)});
    return m_laid.back();
}

std::shared_ptr<const RowPainter::Ordered> RowPainter::order(LineRow row)
{
    const qsizetype start = m_rows.rowStart(row.line, row.rowInLine);
    const qsizetype end = m_rows.rowEnd(row.line, row.rowInLine);
    const qsizetype lineStart = m_rows.lineStart(row.line);
    const qsizetype lineEnd = m_rows.lineEnd(row.line);
    if (start == end)
        return nullptr;
    // In a line that reads left to right, a row without a character that could turn the
    // direction reads left to right as it stands (its levels are even): most rows of HTML.
    QString rowScratch;
    if (!lineIsRightToLeft(row.line) &&
        !mayRunBothWays(m_document.text().view(start, end - start, &rowScratch)))
        return nullptr;
    // The stretch laid out: the whole line, or for a longer one its rows in groups of
    // kGroup with kContext rows on either side, so that the rows of a group share one and
    // an edit leaves the groups after it as they were, only moved.
    constexpr qsizetype kWholeLine = 4096;
    constexpr int kGroup = 8;
    constexpr int kContext = 4;
    qsizetype from = lineStart;
    qsizetype to = lineEnd;
    if (lineEnd - lineStart > kWholeLine) {
        const int group = row.rowInLine / kGroup;
        const int first = std::max(0, group * kGroup - kContext);
        const int last = std::min(m_rows.rowsIn(row.line) - 1, (group + 1) * kGroup - 1 + kContext);
        from = m_rows.rowStart(row.line, first);
        to = std::max(end, m_rows.rowEnd(row.line, last));
    }
    if (m_stretchesLook != m_look) {
        m_stretches.clear();
        m_stretchesLook = m_look;
    }
    QString scratch;
    const QStringView text = m_document.text().view(from, to - from, &scratch);
    const bool rightToLeft = lineIsRightToLeft(row.line);
    auto known = std::find_if(m_stretches.rbegin(), m_stretches.rend(), [&](const Stretch& stretch) {
        return stretch.rightToLeft == rightToLeft && QStringView(stretch.text) == text;
    });
    std::shared_ptr<const QTextLayout> layout;
    if (known != m_stretches.rend()) {
        layout = known->layout;
    } else {
        if (m_stretches.size() >= kStretchesKept)
            m_stretches.erase(m_stretches.begin());
        if (mayRunBothWays(text)) {
            auto made = std::make_shared<QTextLayout>(text.toString(), m_textFont);
            QTextOption option;
            option.setWrapMode(QTextOption::NoWrap);
            option.setTabStopDistance(m_advances->tabStop());
            option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
            option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
            made->setTextOption(option);
            made->setCacheEnabled(true);
            made->beginLayout();
            made->createLine().setLineWidth(1e6);
            made->endLayout();
            layout = std::move(made);
        }
        m_stretches.push_back({text.toString(), rightToLeft, layout});
    }
    if (!layout)
        return nullptr;

    auto ordered = std::make_shared<Ordered>();
    ordered->stretch = layout;
    ordered->stretchStart = from;
    ordered->start = start;
    ordered->end = end;
    ordered->rightToLeft = rightToLeft;
    const TextStore& store = m_document.text();
    qsizetype textEnd = end;
    while (textEnd > start && hangs(store.at(textEnd - 1)))
        --textEnd;
    ordered->textEnd = textEnd;
    // The row's glyphs as they stand in the stretch, in the runs Qt draws them in, gathered
    // into blocks of those that stand side by side.
    std::vector<std::pair<double, double>> spans;
    if (textEnd > start) {
        ordered->runs = layout->lineAt(0).glyphRuns(int(start - from), int(textEnd - start));
        for (const QGlyphRun& run : ordered->runs) {
            const std::vector<std::pair<double, double>> glyphs = glyphSpans(run);
            spans.insert(spans.end(), glyphs.begin(), glyphs.end());
        }
    }
    std::sort(spans.begin(), spans.end());
    double width = 0;
    for (const auto& [left, right] : spans) {
        if (!ordered->blocks.empty() && left <= ordered->blocks.back().to + 0.01) {
            ordered->blocks.back().to = std::max(ordered->blocks.back().to, right);
            continue;
        }
        ordered->blocks.push_back({left, right, 0});
    }
    for (const Ordered::Block& block : ordered->blocks)
        width += block.to - block.from;
    ordered->left = ordered->rightToLeft ? std::max(0.0, m_rows.width() - width) : 0.0;
    ordered->right = ordered->left + width;
    double x = ordered->left;
    for (Ordered::Block& block : ordered->blocks) {
        block.x = x;
        x += block.to - block.from;
    }
    // A run of glyphs stands together in the stretch: within one block.
    for (const QGlyphRun& run : ordered->runs)
        ordered->shifts.push_back(shiftAt(*ordered, extentOf({run}).first));
    return ordered;
}

qsizetype RowPainter::clusterStart(const Ordered& ordered, qsizetype at) const
{
    const int inStretch = int(at - ordered.stretchStart);
    if (ordered.stretch->isValidCursorPosition(inStretch))
        return at;
    return std::max(ordered.start,
                    ordered.stretchStart + ordered.stretch->previousCursorPosition(inStretch));
}

qsizetype RowPainter::clusterEnd(const Ordered& ordered, qsizetype cluster) const
{
    return std::min(ordered.end, ordered.stretchStart +
                                     ordered.stretch->nextCursorPosition(
                                         int(cluster - ordered.stretchStart)));
}

RowPainter::ClusterBox RowPainter::boxOf(const Ordered& ordered, qsizetype cluster) const
{
    const QTextLine line = ordered.stretch->lineAt(0);
    const int inStretch = int(cluster - ordered.stretchStart);
    const QList<QGlyphRun> runs =
        line.glyphRuns(inStretch, int(clusterEnd(ordered, cluster) - cluster));
    const bool back = runs.isEmpty() ? ordered.rightToLeft : runs.back().isRightToLeft();
    auto [low, high] = extentOf(runs);
    if (low > high)
        low = high = line.cursorToX(inStretch);
    // Into the row, through the block it stands in (or the nearest one).
    const Ordered::Block* block = blockAt(ordered, low);
    if (!block)
        return {ordered.left, ordered.left, back};
    const double left = block->x + std::clamp(low, block->from, block->to) - block->from;
    return {left, left + (high - low), back};
}

const RowPainter::Ordered::Block* RowPainter::blockAt(const Ordered& ordered, double x) const
{
    const Ordered::Block* nearest = nullptr;
    double distance = std::numeric_limits<double>::max();
    for (const Ordered::Block& block : ordered.blocks) {
        const double away = x < block.from ? block.from - x : x > block.to ? x - block.to : 0;
        if (away < distance) {
            distance = away;
            nearest = &block;
        }
    }
    return nearest;
}

double RowPainter::shiftAt(const Ordered& ordered, double x) const
{
    const Ordered::Block* block = blockAt(ordered, x);
    return block ? block->x - block->from : 0;
}

double RowPainter::spacesWidth(const Ordered& ordered, qsizetype to) const
{
    double width = 0;
    for (qsizetype at = ordered.textEnd; at < std::min(to, ordered.end);) {
        const qsizetype next = clusterEnd(ordered, at);
        const auto [low, high] = extentOf(
            ordered.stretch->lineAt(0).glyphRuns(int(at - ordered.stretchStart), int(next - at)));
        width += std::max(0.0, high - low);
        at = next;
    }
    return width;
}

double RowPainter::xIn(const Ordered& ordered, qsizetype position) const
{
    if (position <= ordered.start)
        return ordered.rightToLeft ? ordered.right : ordered.left;
    if (position >= ordered.textEnd) {
        // Into the white space that ends the row, in the line's direction.
        const double spaces = spacesWidth(ordered, position);
        return ordered.rightToLeft ? ordered.left - spaces : ordered.right + spaces;
    }
    // Between two clusters: where they meet, or, where the direction turns, at the edge of
    // the one that runs the line's way (as Qt puts a cursor between two runs).
    const ClusterBox next = boxOf(ordered, position);
    const ClusterBox before = boxOf(ordered, clusterStart(ordered, position - 1));
    const double nextLeading = next.rightToLeft ? next.right : next.left;
    const double beforeTrailing = before.rightToLeft ? before.left : before.right;
    if (std::abs(nextLeading - beforeTrailing) < 0.01 || next.rightToLeft == ordered.rightToLeft)
        return nextLeading;
    return beforeTrailing;
}

qsizetype RowPainter::positionIn(const Ordered& ordered, double x, bool onCharacter) const
{
    // On a block: the cluster under x, and of it the place at its edge nearer x, its start
    // on its leading side (as Qt's xToCursor answers), or with `onCharacter` its start.
    for (const Ordered::Block& block : ordered.blocks) {
        if (x < block.x || x >= block.x + (block.to - block.from))
            continue;
        const QTextLine line = ordered.stretch->lineAt(0);
        const qsizetype under =
            ordered.stretchStart +
            line.xToCursor(block.from + (x - block.x), QTextLine::CursorOnCharacter);
        const qsizetype cluster =
            clusterStart(ordered, std::clamp(under, ordered.start, ordered.textEnd - 1));
        if (onCharacter)
            return cluster;
        const ClusterBox box = boxOf(ordered, cluster);
        const bool leftHalf = x < (box.left + box.right) / 2;
        return leftHalf != box.rightToLeft ? cluster : clusterEnd(ordered, cluster);
    }
    // Off the text: its start on its start side, else the place in the white space that
    // ends the row nearest x.
    const bool startSide = ordered.rightToLeft ? x >= ordered.right : x < ordered.left;
    if (startSide || ordered.textEnd == ordered.end)
        return startSide ? ordered.start : ordered.textEnd;
    const double into = ordered.rightToLeft ? ordered.left - x : x - ordered.right;
    qsizetype best = ordered.textEnd;
    double spaces = 0;
    for (qsizetype at = ordered.textEnd; at < ordered.end;) {
        const qsizetype next = clusterEnd(ordered, at);
        const double width = spacesWidth(ordered, next) - spaces;
        if (into < spaces + width / 2)
            break;
        spaces += width;
        best = next;
        at = next;
    }
    return onCharacter && best == ordered.end ? clusterStart(ordered, ordered.end - 1) : best;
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
    return layoutOf(m_rows.lineRowOf(m_document.cursorPlace())).layout->lineCount() - 1;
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
    const Laid laid = layoutOf(row);
    if (laid.ordered)
        return QPointF(xIn(*laid.ordered, place.position), 0);
    const auto& layout = laid.layout;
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
    const Laid laid = layoutOf(row);
    if (laid.ordered) {
        const Place end = rowEndPlace(row);
        const qsizetype at = positionIn(*laid.ordered, x, onCharacter);
        return at >= end.position ? end : Place{at};
    }
    const auto& layout = laid.layout;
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
    const Laid laid = layoutOf(row);
    if (laid.ordered) {
        const Ordered& ordered = *laid.ordered;
        const int height = m_rows.rowHeightOf(row.line);
        const qsizetype cluster = clusterStart(ordered, position);
        if (cluster >= ordered.textEnd) {
            const double a = xIn(ordered, cluster);
            const double b = xIn(ordered, clusterEnd(ordered, cluster));
            return QRectF(std::min(a, b), 0, std::abs(b - a), height);
        }
        const ClusterBox box = boxOf(ordered, cluster);
        return QRectF(box.left, 0, box.right - box.left, height);
    }
    const auto& layout = laid.layout;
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
    const Laid laid = layoutOf(row);
    if (laid.ordered)
        return paintOrdered(painter, row, *laid.ordered, topLeft, palette, caretShown);
    const auto& layout = laid.layout;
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

void RowPainter::paintOrdered(QPainter& painter, LineRow row, const Ordered& ordered,
                              QPointF topLeft, const QPalette& palette, bool caretShown)
{
    const qsizetype start = ordered.start;
    const qsizetype end = ordered.end;
    const QTextLine line = ordered.stretch->lineAt(0);
    const int height = m_rows.rowHeightOf(row.line);
    const double baseline = m_advances->ascent() + m_rows.extentOfLine(row.line).above;
    const double top = topLeft.y() + std::max(0.0, baseline - line.ascent());
    const qsizetype selectionStart = m_document.selectionStart();
    const qsizetype selectionEnd = m_document.selectionEnd();
    // The row's glyphs, each run moved from where it stands in the stretch to where it stands
    // in the row.
    painter.save();
    painter.setPen(palette.color(QPalette::Text));
    for (qsizetype i = 0; i < ordered.runs.size(); ++i)
        painter.drawGlyphRun(QPointF(topLeft.x() + ordered.shifts[size_t(i)], top),
                             ordered.runs[i]);
    // The selection over them: its background, and its glyphs again in their colour.
    const qsizetype selectedFrom = std::max(selectionStart, start);
    const qsizetype selectedTo = std::min(selectionEnd, ordered.textEnd);
    if (selectedFrom < selectedTo) {
        const QList<QGlyphRun> selected =
            line.glyphRuns(int(selectedFrom - ordered.stretchStart), int(selectedTo - selectedFrom));
        painter.setPen(palette.color(QPalette::HighlightedText));
        for (const QGlyphRun& run : selected) {
            const auto [low, high] = extentOf({run});
            if (low > high)
                continue;
            const double shift = shiftAt(ordered, low);
            painter.fillRect(QRectF(topLeft.x() + shift + low, topLeft.y(), high - low, height),
                             palette.brush(QPalette::Highlight));
            painter.drawGlyphRun(QPointF(topLeft.x() + shift, top), run);
        }
    }
    painter.restore();
    // The white space that ends the row, where it is selected.
    const qsizetype spacesFrom = std::max(selectionStart, ordered.textEnd);
    const qsizetype spacesTo = std::min(selectionEnd, end);
    if (spacesFrom < spacesTo) {
        const double a = xIn(ordered, spacesFrom);
        const double b = xIn(ordered, spacesTo);
        painter.fillRect(QRectF(topLeft.x() + std::min(a, b), topLeft.y(), std::abs(b - a), height),
                         palette.brush(QPalette::Highlight));
    }
    if (selectionStart <= end && selectionEnd > end && row.rowInLine + 1 == m_rows.rowsIn(row.line)) {
        const double x = topLeft.x() + xIn(ordered, end);
        const double left = ordered.rightToLeft ? x - height / 2.0 : x;
        painter.fillRect(QRectF(left, topLeft.y(), height / 2.0, height),
                         palette.brush(QPalette::Highlight));
    }
    if (caretShown && m_rows.lineRowOf(m_document.cursorPlace()) == row) {
        // As QTextLayout draws a cursor: the pixels under it inverted where the painter can.
        const double x = topLeft.x() + xIn(ordered, m_document.cursor());
        const QPainter::CompositionMode mode = painter.compositionMode();
        if (painter.paintEngine()->hasFeature(QPaintEngine::RasterOpModes))
            painter.setCompositionMode(QPainter::RasterOp_NotDestination);
        painter.fillRect(QRectF(x, top, 1, line.height()), painter.pen().brush());
        painter.setCompositionMode(mode);
    }
}

} // namespace orvak
