// Stretches of the text by unit, for screen readers: characters, words, sentences, rows,
// lines.
#include "TextUnits.h"

#include "TextBoundaries.h"

#include <QTextBoundaryFinder>
#include <optional>

namespace orvak {
namespace {

// Unicode's word and sentence rules look a little way past a place to decide about it: a
// boundary found this close to a window's edge inside the text may be the window's doing.
constexpr qsizetype kContext = 64;
constexpr qsizetype kFirstWindow = 256;

} // namespace

TextUnits::Range TextUnits::at(qsizetype offset, Unit unit) const
{
    const qsizetype size = m_model.size();
    offset = std::clamp<qsizetype>(offset, 0, size);
    switch (unit) {
    case Unit::Character:
        return character(offset);
    case Unit::Word:
    case Unit::Sentence:
        // At the end, the unit the text ends with.
        return between(offset == size ? std::max<qsizetype>(0, size - 1) : offset,
                       unit == Unit::Word);
    case Unit::Row:
        return row(offset);
    case Unit::Line:
        return line(offset);
    case Unit::All:
        return {0, size};
    }
    return {offset, offset};
}

TextUnits::Range TextUnits::before(qsizetype offset, Unit unit) const
{
    const Range here = at(offset, unit);
    if (here.start <= 0)
        return {0, 0};
    return at(here.start - 1, unit);
}

TextUnits::Range TextUnits::after(qsizetype offset, Unit unit) const
{
    const qsizetype size = m_model.size();
    const Range here = at(offset, unit);
    if (here.end >= size)
        return {size, size};
    return at(here.end, unit);
}

TextUnits::Range TextUnits::character(qsizetype offset) const
{
    const TextStore& text = m_model.text();
    if (offset >= text.size())
        return {offset, offset};
    if (text.at(offset) == u'\n')
        return {offset, offset + 1};
    const int line = m_model.lineOf(offset);
    const TextBoundaries clusters(text, m_model.lineStart(line), m_model.lineEnd(line));
    const qsizetype end = clusters.nextCluster(offset);
    return {clusters.previousCluster(end), end};
}

TextUnits::Range TextUnits::row(qsizetype offset) const
{
    const int line = m_model.lineOf(offset);
    const int row = m_model.rowInLineOf(line, offset);
    const qsizetype end = row + 1 < m_model.rowsIn(line)
                              ? m_model.rowStart(line, row + 1)
                              : std::min(m_model.lineEnd(line) + 1, m_model.size());
    return {m_model.rowStart(line, row), end};
}

TextUnits::Range TextUnits::line(qsizetype offset) const
{
    const int line = m_model.lineOf(offset);
    return {m_model.lineStart(line), std::min(m_model.lineEnd(line) + 1, m_model.size())};
}

TextUnits::Range TextUnits::between(qsizetype offset, bool words) const
{
    const TextStore& text = m_model.text();
    const qsizetype size = text.size();
    std::optional<qsizetype> start;
    std::optional<qsizetype> end;
    QString scratch;
    for (qsizetype window = kFirstWindow; !start || !end; window *= 4) {
        const qsizetype from = std::max<qsizetype>(0, offset - window);
        const qsizetype to = std::min(size, offset + window);
        const QStringView piece = text.view(from, to - from, &scratch);
        QTextBoundaryFinder finder(words ? QTextBoundaryFinder::Word
                                         : QTextBoundaryFinder::Sentence,
                                   piece.data(), piece.size());
        const qsizetype trustedFrom = from == 0 ? 0 : from + kContext;
        const qsizetype trustedTo = to == size ? size : to - kContext;
        std::optional<qsizetype> last;
        std::optional<qsizetype> next;
        for (qsizetype found = 0; found != -1 && !next; found = finder.toNextBoundary()) {
            const qsizetype at = from + found;
            if (at < trustedFrom || at > trustedTo ||
                (words && !(finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)))
                continue;
            if (at <= offset)
                last = at;
            else
                next = at;
        }
        // A window that reaches the text's edge has found all there is on that side.
        if (!last && from == 0)
            last = 0;
        if (!next && to == size)
            next = size;
        if (window >= kFarthest) {
            last = last.value_or(from);
            next = next.value_or(to);
        }
        start = start ? start : last;
        end = end ? end : next;
    }
    return {*start, *end};
}

} // namespace orvak
