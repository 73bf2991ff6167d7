// Stretches of the text by unit, for screen readers: characters, words, sentences, rows,
// lines.
#include "TextUnits.h"

#include "TextBoundaries.h"

#include <QTextBoundaryFinder>
#include <optional>

namespace orvak {

// Turns an offset into the half-open range of the character, word, sentence, row or line around
// it, for a caller that steps through the text. A switch on the unit sends the clamped offset to
// one helper per kind: rows and lines come from the row layout, characters from cluster boundaries
// within one line, words and sentences from a boundary search in windows. Stepping back or forward
// finds the current range first, then asks again just outside it, so neighbouring ranges rest on
// the same rules.
TextUnits::Range TextUnits::at(qsizetype offset, Unit unit)
{
    const qsizetype size = m_rows.size();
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

TextUnits::Range TextUnits::before(qsizetype offset, Unit unit)
{
    const Range here = at(offset, unit);
    if (here.start <= 0)
        return {0, 0};
    // The unit before holds the last position ahead of this one's start: from a word at {4, 7},
    // position 3 is looked up.
    return at(here.start - 1, unit);
}

TextUnits::Range TextUnits::after(qsizetype offset, Unit unit)
{
    const qsizetype size = m_rows.size();
    const Range here = at(offset, unit);
    if (here.end >= size)
        return {size, size};
    return at(here.end, unit);
}

TextUnits::Range TextUnits::character(qsizetype offset) const
{
    const TextStore& text = m_rows.text();
    if (offset >= text.size())
        return {offset, offset};
    // A line break is a unit of its own and is handled first, as the clusters below are looked for
    // only up to the line's end, which leaves it out.
    if (text.at(offset) == u'\n')
        return {offset, offset + 1};
    const int line = m_rows.lineOf(offset);
    const TextBoundaries clusters(text, m_rows.lineStart(line), m_rows.lineEnd(line));
    const qsizetype end = clusters.nextCluster(offset);
    // Going forward and then back finds the start even from inside a cluster: for one at 4 to 6,
    // offset 5 gives end 6, then start 4.
    return {clusters.previousCluster(end), end};
}

TextUnits::Range TextUnits::row(qsizetype offset)
{
    const int line = m_rows.lineOf(offset);
    const int row = m_rows.rowInLineOf(line, offset);
    // The last row also takes the line break, hence the + 1; the text's last line has none, so the
    // size caps it.
    const qsizetype end = row + 1 < m_rows.rowsIn(line)
                              ? m_rows.rowStart(line, row + 1)
                              : std::min(m_rows.lineEnd(line) + 1, m_rows.size());
    return {m_rows.rowStart(line, row), end};
}

TextUnits::Range TextUnits::line(qsizetype offset) const
{
    const int line = m_rows.lineOf(offset);
    // In "ab\ncd" the first line is {0, 3}; the second would end at 6 and is capped to 5.
    return {m_rows.lineStart(line), std::min(m_rows.lineEnd(line) + 1, m_rows.size())};
}

TextUnits::Range TextUnits::between(qsizetype offset, bool words) const
{
    const TextStore& text = m_rows.text();
    const qsizetype size = text.size();
    const UnicodeWindows windows(words ? QTextBoundaryFinder::Word : QTextBoundaryFinder::Sentence,
                                 text, 0, size);
    using Window = UnicodeWindows::Window;
    // The boundaries that count: for words, those that start one; the text's ends.
    const auto counts = [&](const Window& window, size_t i) {
        const qsizetype at = window.boundaries[i];
        // The text's ends count even where no word starts, so leading spaces still have a start
        // and the last word an end.
        return window.trusted(at) && (!words || window.startsItem[i] || at == 0 || at == size);
    };
    // Both ends from one window: the last boundary that counts at or before the place, and
    // the first after it.
    return windows.around(offset, [&](const Window& window) -> std::optional<Range> {
        // In "one two", offset 3 is a boundary but starts no word, so the search goes back to 0
        // and on to 4, giving {0, 4}.
        const auto after =
            std::upper_bound(window.boundaries.begin(), window.boundaries.end(), offset);
        std::optional<qsizetype> start;
        for (auto i = after; !start && i != window.boundaries.begin();) {
            --i;
            if (counts(window, size_t(i - window.boundaries.begin())))
                start = *i;
        }
        std::optional<qsizetype> end;
        for (auto i = after; !end && i != window.boundaries.end(); ++i) {
            if (counts(window, size_t(i - window.boundaries.begin())))
                end = *i;
        }
        // With no further window to try, an end not found falls back to the window's edge.
        if (window.last)
            return Range{start.value_or(window.start), end.value_or(window.end)};
        return start && end ? std::optional(Range{*start, *end}) : std::nullopt;
    });
}

} // namespace orvak
