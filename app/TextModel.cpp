/*
 * Cuts a text into lines at '\n' and each line into rows at a pixel width, looking up character
 * widths in a table kept per font. Line starts, row counts and running row totals are vectors
 * indexed by line and must stay in step: an edit patches the first two around the change, then the
 * touched lines are wrapped and the totals summed again from there. Row starts are held for one
 * line at a time.
 */
#include "TextModel.h"

#include <algorithm>
#include <cmath>

namespace orvak {

Advances::Advances(const QFont& font) : m_metrics(font), m_bmp(65536, -1.0f), m_tabStop(80.0) {}

double Advances::of(const QChar* at, const QChar* end, int* units) const
{
    // The table has one entry per UTF-16 unit, so a surrogate pair is measured on each call; half
    // a pair alone counts as one unit.
    if (at->isHighSurrogate() && at + 1 != end && (at + 1)->isLowSurrogate()) {
        *units = 2;
        return m_metrics.horizontalAdvance(QString(at, 2));
    }
    *units = 1;
    float& known = m_bmp[at->unicode()];
    if (known < 0)
        known = float(m_metrics.horizontalAdvance(*at));
    return known;
}

TextModel::TextModel() = default;

void TextModel::setLayout(const Advances* advances, double width)
{
    // The pointer is kept, so the widths must outlive their use here.
    m_advances = advances;
    m_width = width;
    rewrap(0, lineCount() - 1);
}

qsizetype TextModel::lineEnd(int line) const
{
    return line + 1 < lineCount() ? m_lineStarts[size_t(line) + 1] - 1 : m_text.size();
}

int TextModel::lineOf(qsizetype position) const
{
    const auto after = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), position);
    return int(after - m_lineStarts.begin()) - 1;
}

int TextModel::lineOfRow(int row) const
{
    const auto after = std::upper_bound(m_rowsBefore.begin(), m_rowsBefore.end() - 1, row);
    return std::max(0, int(after - m_rowsBefore.begin()) - 1);
}

void TextModel::replace(qsizetype position, qsizetype removed, QStringView inserted)
{
    // Both lines are looked up before the text changes, while the starts still match it.
    const int first = lineOf(position);
    const int last = lineOf(position + removed);
    m_text.replace(position, removed, inserted.data(), inserted.size());

    // The starts of the lines after the change move; the lines inside it are found again.
    std::vector<qsizetype> starts;
    for (qsizetype i = 0; i < inserted.size(); ++i) {
        if (inserted[i] == u'\n')
            starts.push_back(position + i + 1);
    }
    const qsizetype shift = inserted.size() - removed;
    for (size_t i = size_t(last) + 1; i < m_lineStarts.size(); ++i)
        m_lineStarts[i] += shift;
    // Lines first + 1 to last began after a removed '\n', so their starts give way to those of the
    // insertion.
    m_lineStarts.erase(m_lineStarts.begin() + first + 1, m_lineStarts.begin() + last + 1);
    m_lineStarts.insert(m_lineStarts.begin() + first + 1, starts.begin(), starts.end());

    m_rows.erase(m_rows.begin() + first + 1, m_rows.begin() + last + 1);
    m_rows.insert(m_rows.begin() + first + 1, starts.size(), 1);
    m_cachedLine = -1;
    rewrap(first, first + int(starts.size()));
}

void TextModel::rewrap(int firstLine, int lastLine)
{
    // The row starts of an edited line are kept: it is the one on screen next.
    m_cachedLine = -1;
    for (int line = firstLine; line <= lastLine; ++line)
        m_rows[size_t(line)] = wrap(line, line == lastLine ? &m_cachedStarts : nullptr);
    m_cachedLine = lastLine;
    m_rowsBefore.resize(m_rows.size() + 1);
    // Lines below the change keep their row counts, but their totals shift, so the sum runs to the
    // end.
    for (size_t line = size_t(firstLine); line < m_rows.size(); ++line)
        m_rowsBefore[line + 1] = m_rowsBefore[line] + m_rows[line];
}

int TextModel::wrap(int line, std::vector<qsizetype>* starts) const
{
    const qsizetype begin = lineStart(line);
    const qsizetype end = lineEnd(line);
    if (starts)
        starts->assign(1, begin);
    if (!m_advances || m_width <= 0)
        return 1;

    // Rows break after white space when the row has some, else anywhere. White space never
    // starts a row of its own: at the end of a row it hangs past the edge.
    const QChar* text = m_text.constData();
    const QChar* const textEnd = text + end;
    const double tab = m_advances->tabStop();
    int rows = 1;
    double x = 0;
    qsizetype rowStart = begin;
    qsizetype breakAt = -1; // just after the row's last white space
    for (qsizetype at = begin; at < end;) {
        const QChar ch = text[at];
        int units = 1;
        if (ch == u'\t' || ch == u' ') {
            // A tab goes to the next stop strictly beyond x: with stops every 80, 30 becomes 80
            // and 80 becomes 160.
            x = ch == u'\t' ? (std::floor(x / tab) + 1) * tab
                            : x + m_advances->of(text + at, textEnd, &units);
            breakAt = at + 1;
            ++at;
            continue;
        }
        const double width = m_advances->of(text + at, textEnd, &units);
        // A row takes at least one character, even one wider than the box, so no row is left
        // empty.
        if (x + width > m_width && at > rowStart) {
            const qsizetype next = breakAt > rowStart ? breakAt : at;
            ++rows;
            if (starts)
                starts->push_back(next);
            rowStart = next;
            breakAt = -1;
            // What moved down with the new row holds no white space.
            x = 0;
            // At width 50 and 10 per character, "aaa bbbb" overflows at the second b: the new row
            // starts at 4, and x becomes 10 for the first b.
            for (qsizetype k = next; k < at;) {
                int kUnits = 1;
                x += m_advances->of(text + k, textEnd, &kUnits);
                k += kUnits;
            }
        }
        x += width;
        at += units;
    }
    return rows;
}

// The reference is to the one shared cache: asking for another line or changing the text
// overwrites it.
const std::vector<qsizetype>& TextModel::rowStarts(int line) const
{
    if (m_cachedLine != line) {
        wrap(line, &m_cachedStarts);
        m_cachedLine = line;
    }
    return m_cachedStarts;
}

qsizetype TextModel::rowEnd(int line, int rowInLine) const
{
    const std::vector<qsizetype>& starts = rowStarts(line);
    return size_t(rowInLine) + 1 < starts.size() ? starts[size_t(rowInLine) + 1] : lineEnd(line);
}

} // namespace orvak
