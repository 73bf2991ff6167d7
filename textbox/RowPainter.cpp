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
        m_stretch = {};
        m_laidFor = now;
    }
    const auto known = std::find_if(m_laid.rbegin(), m_laid.rend(),
                                    [row](const Laid& laid) { return laid.row == row; });
    if (known != m_laid.rend())
        return *known;
    if (m_laid.size() >= m_laidKept)
        m_laid.erase(m_laid.begin(), m_laid.end() - qsizetype(m_laidKept - 1));
    // While the input method composes in a row, the row is laid out on its own, the
    // composition in it.
    m_laid.push_back({row, layOut(row), preeditOffset(row) < 0 ? order(row) : nullptr});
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
    // The stretch laid out: the whole line, or for a very long one the parts of kAround
    // units around the row's, so that the rows near one another share one.
    constexpr qsizetype kWholeLine = 16384;
    constexpr qsizetype kAround = 4096;
    qsizetype from = lineStart;
    qsizetype to = lineEnd;
    if (lineEnd - lineStart > kWholeLine) {
        const qsizetype part = (start - lineStart) / kAround;
        from = lineStart + std::max<qsizetype>(0, part - 1) * kAround;
        to = std::max(end, std::min(lineEnd, lineStart + (part + 2) * kAround));
    }
    if (m_stretch.start != from || m_stretch.end != to) {
        QString scratch;
        const QStringView text = m_document.text().view(from, to - from, &scratch);
        m_stretch = {from, to, nullptr};
        if (mayRunBothWays(text)) {
            auto layout = std::make_shared<QTextLayout>(text.toString(), m_textFont);
            QTextOption option;
            option.setWrapMode(QTextOption::NoWrap);
            option.setTabStopDistance(m_advances->tabStop());
            option.setTextDirection(lineIsRightToLeft(row.line) ? Qt::RightToLeft
                                                                : Qt::LeftToRight);
            option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
            layout->setTextOption(option);
            layout->setCacheEnabled(true);
            layout->beginLayout();
            layout->createLine().setLineWidth(1e6);
            layout->endLayout();
            m_stretch.layout = std::move(layout);
        }
    }
    if (!m_stretch.layout)
        return nullptr;

    auto ordered = std::make_shared<Ordered>();
    ordered->stretch = m_stretch.layout;
    ordered->stretchStart = from;
    ordered->rightToLeft = lineIsRightToLeft(row.line);
    const QTextLayout& stretch = *m_stretch.layout;
    const QTextLine line = stretch.lineAt(0);
    const TextStore& text = m_document.text();
    qsizetype textEnd = end;
    while (textEnd > start && hangs(text.at(textEnd - 1)))
        --textEnd;
    ordered->textEnd = textEnd;
    // Each cluster's box in the stretch, from the glyphs drawn for it; one that draws none
    // (a format character) stands where the cursor before it would.
    for (qsizetype at = start; at < end;) {
        const int inStretch = int(at - from);
        const qsizetype next =
            std::min(end, from + stretch.nextCursorPosition(inStretch, QTextLayout::SkipCharacters));
        double low = std::numeric_limits<double>::max();
        double high = -low;
        bool back = ordered->rightToLeft;
        for (const QGlyphRun& run : line.glyphRuns(inStretch, int(next - at))) {
            back = run.isRightToLeft();
            const QList<QPointF> positions = run.positions();
            const QList<QPointF> advances = run.rawFont().advancesForGlyphIndexes(run.glyphIndexes());
            for (qsizetype k = 0; k < positions.size(); ++k) {
                low = std::min(low, positions[k].x());
                high = std::max(high, positions[k].x() + advances.value(k).x());
            }
        }
        if (low > high)
            low = high = line.cursorToX(inStretch);
        ordered->clusters.push_back({at, low, high, 0, back});
        at = next;
    }
    // The text's clusters left to right as they stand in the stretch, in blocks of those
    // that stand side by side there; the row right-aligned when it reads right to left.
    std::vector<size_t> byX;
    for (size_t i = 0; i < ordered->clusters.size(); ++i) {
        if (ordered->clusters[i].start < textEnd)
            byX.push_back(i);
    }
    std::stable_sort(byX.begin(), byX.end(), [&](size_t a, size_t b) {
        return ordered->clusters[a].from < ordered->clusters[b].from;
    });
    double width = 0;
    for (const size_t i : byX) {
        const Ordered::Cluster& cluster = ordered->clusters[i];
        if (ordered->blocks.empty() || cluster.from > ordered->blocks.back().to + 0.01) {
            if (!ordered->blocks.empty())
                width += ordered->blocks.back().to - ordered->blocks.back().from;
            ordered->blocks.push_back({cluster.from, cluster.to, 0});
        } else {
            ordered->blocks.back().to = std::max(ordered->blocks.back().to, cluster.to);
        }
    }
    if (!ordered->blocks.empty())
        width += ordered->blocks.back().to - ordered->blocks.back().from;
    ordered->left = ordered->rightToLeft ? std::max(0.0, m_rows.width() - width) : 0.0;
    ordered->right = ordered->left + width;
    double x = ordered->left;
    for (Ordered::Block& block : ordered->blocks) {
        block.x = x;
        x += block.to - block.from;
    }
    for (const size_t i : byX) {
        Ordered::Cluster& cluster = ordered->clusters[i];
        const auto block = std::find_if(ordered->blocks.begin(), ordered->blocks.end(),
                                        [&](const Ordered::Block& b) {
                                            return cluster.from >= b.from - 0.01 &&
                                                   cluster.from <= b.to + 0.01;
                                        });
        cluster.x = block->x + (cluster.from - block->from);
    }
    // The white space that ends the row, past its end in the line's direction.
    double spaces = 0;
    for (Ordered::Cluster& cluster : ordered->clusters) {
        if (cluster.start < textEnd)
            continue;
        const double w = cluster.to - cluster.from;
        cluster.x = ordered->rightToLeft ? ordered->left - spaces - w : ordered->right + spaces;
        spaces += w;
    }
    return ordered;
}

double RowPainter::xIn(const Ordered& ordered, qsizetype position, qsizetype rowEnd) const
{
    const std::vector<Ordered::Cluster>& clusters = ordered.clusters;
    if (clusters.empty() || position <= clusters.front().start)
        return ordered.rightToLeft ? ordered.right : ordered.left;
    if (position >= ordered.textEnd) {
        // Into the white space that ends the row, in the line's direction.
        double spaces = 0;
        for (const Ordered::Cluster& cluster : clusters) {
            if (cluster.start >= ordered.textEnd && cluster.start < std::min(position, rowEnd))
                spaces += cluster.to - cluster.from;
        }
        return ordered.rightToLeft ? ordered.left - spaces : ordered.right + spaces;
    }
    // Between two clusters: where they meet, or, where the direction turns, at the edge of
    // the one that runs the line's way (as Qt puts a cursor between two runs).
    const auto after = std::lower_bound(
        clusters.begin(), clusters.end(), position,
        [](const Ordered::Cluster& cluster, qsizetype at) { return cluster.start < at; });
    const Ordered::Cluster& next = *after;
    const Ordered::Cluster& before = *(after - 1);
    const bool nextBack = next.rightToLeft;
    const bool beforeBack = before.rightToLeft;
    const double nextLeading = next.x + (nextBack ? next.to - next.from : 0.0);
    const double beforeTrailing = before.x + (beforeBack ? 0.0 : before.to - before.from);
    if (std::abs(nextLeading - beforeTrailing) < 0.01 || nextBack == ordered.rightToLeft)
        return nextLeading;
    return beforeTrailing;
}

qsizetype RowPainter::positionIn(const Ordered& ordered, double x, qsizetype rowStart,
                                 qsizetype rowEnd, bool onCharacter) const
{
    const std::vector<Ordered::Cluster>& clusters = ordered.clusters;
    // On a cluster: the place at the edge of it nearer x, its start on its leading side (as
    // Qt's xToCursor answers), or with `onCharacter` its start.
    for (size_t i = 0; i < clusters.size(); ++i) {
        const Ordered::Cluster& cluster = clusters[i];
        const double width = cluster.to - cluster.from;
        if (x < cluster.x || x >= cluster.x + width || cluster.start >= ordered.textEnd)
            continue;
        if (onCharacter)
            return cluster.start;
        const bool leftHalf = x < cluster.x + width / 2;
        const qsizetype end = i + 1 < clusters.size() ? clusters[i + 1].start : rowEnd;
        return leftHalf != cluster.rightToLeft ? cluster.start : end;
    }
    // Elsewhere (past the text, in the white space that ends the row): the place between
    // clusters whose x is nearest.
    qsizetype best = rowStart;
    double distance = std::numeric_limits<double>::max();
    for (size_t i = 0; i <= clusters.size(); ++i) {
        const qsizetype at = i < clusters.size() ? clusters[i].start : rowEnd;
        const double away = std::abs(xIn(ordered, at, rowEnd) - x);
        if (away < distance - 0.01) {
            distance = away;
            best = at;
        }
    }
    if (onCharacter && best == rowEnd && best > rowStart) {
        // Past the text: the character at that end.
        best = clusters.back().start;
    }
    return best;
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
        return QPointF(xIn(*laid.ordered, place.position, m_rows.rowEnd(row.line, row.rowInLine)),
                       0);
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
        const qsizetype at =
            positionIn(*laid.ordered, x, start, m_rows.rowEnd(row.line, row.rowInLine), onCharacter);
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
        const std::vector<Ordered::Cluster>& clusters = laid.ordered->clusters;
        const auto cluster = std::upper_bound(
            clusters.begin(), clusters.end(), position,
            [](qsizetype at, const Ordered::Cluster& c) { return at < c.start; });
        if (cluster == clusters.begin())
            return QRectF(xIn(*laid.ordered, position, position), 0, 0, m_rows.rowHeightOf(row.line));
        const Ordered::Cluster& c = *(cluster - 1);
        return QRectF(c.x, 0, c.to - c.from, m_rows.rowHeightOf(row.line));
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
    const qsizetype start = m_rows.rowStart(row.line, row.rowInLine);
    const qsizetype end = m_rows.rowEnd(row.line, row.rowInLine);
    const QTextLine line = ordered.stretch->lineAt(0);
    const int height = m_rows.rowHeightOf(row.line);
    const double baseline = m_advances->ascent() + m_rows.extentOfLine(row.line).above;
    const double top = topLeft.y() + std::max(0.0, baseline - line.ascent());
    const qsizetype selectionStart = m_document.selectionStart();
    const qsizetype selectionEnd = m_document.selectionEnd();
    QList<QTextLayout::FormatRange> selections;
    if (selectionStart < end && selectionEnd > start) {
        QTextCharFormat selected;
        selected.setBackground(palette.brush(QPalette::Highlight));
        selected.setForeground(palette.brush(QPalette::HighlightedText));
        const qsizetype from = std::max(selectionStart, start);
        selections.append({int(from - ordered.stretchStart), int(std::min(selectionEnd, end) - from),
                           selected});
    }
    // Each block cut out of the stretch where it stands there, and drawn where it stands in
    // the row.
    for (const Ordered::Block& block : ordered.blocks) {
        painter.save();
        painter.setClipRect(QRectF(topLeft.x() + block.x, topLeft.y(), block.to - block.from, height),
                            Qt::IntersectClip);
        ordered.stretch->draw(&painter, QPointF(topLeft.x() + block.x - block.from, top),
                              selections);
        painter.restore();
    }
    for (const Ordered::Cluster& cluster : ordered.clusters) {
        if (cluster.start >= ordered.textEnd && cluster.start >= selectionStart &&
            cluster.start < selectionEnd) {
            painter.fillRect(QRectF(topLeft.x() + cluster.x, topLeft.y(), cluster.to - cluster.from,
                                    height),
                             palette.brush(QPalette::Highlight));
        }
    }
    if (selectionStart <= end && selectionEnd > end && row.rowInLine + 1 == m_rows.rowsIn(row.line)) {
        const double x = topLeft.x() + xIn(ordered, end, end);
        const double left = ordered.rightToLeft ? x - height / 2.0 : x;
        painter.fillRect(QRectF(left, topLeft.y(), height / 2.0, height),
                         palette.brush(QPalette::Highlight));
    }
    if (caretShown && m_rows.lineRowOf(m_document.cursorPlace()) == row) {
        // As QTextLayout draws a cursor: the pixels under it inverted where the painter can.
        const double x = topLeft.x() + xIn(ordered, m_document.cursor(), end);
        const QPainter::CompositionMode mode = painter.compositionMode();
        if (painter.paintEngine()->hasFeature(QPaintEngine::RasterOpModes))
            painter.setCompositionMode(QPainter::RasterOp_NotDestination);
        painter.fillRect(QRectF(x, top, 1, line.height()), painter.pen().brush());
        painter.setCompositionMode(mode);
    }
}

} // namespace orvak
