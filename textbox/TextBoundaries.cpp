// Clusters and words of a line, found with Qt's Unicode rules in a window around the place.
#include "TextBoundaries.h"

#include <algorithm>

namespace orvak {
namespace {

using Kind = TextBoundaries::Kind;
using Window = UnicodeWindows::Window;

// Whether a character's rules look past it, back or ahead over a whole run: a mark, a format
// character or a joiner (which join what is before them), a regional indicator (paired from
// the start of its run), an emoji modifier.
bool joins(char32_t code)
{
    if ((code >= 0x1F1E6 && code <= 0x1F1FF) || (code >= 0x1F3FB && code <= 0x1F3FF))
        return true;
    switch (QChar::category(code)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
        return true;
    default:
        return false;
    }
}

} // namespace

bool UnicodeWindows::standsApart(qsizetype at) const
{
    const QChar after = m_text.at(at);
    const QChar before = m_text.at(at - 1);
    if (after.isLowSurrogate() && before.isHighSurrogate())
        return false; // inside a character
    const char32_t afterCode =
        after.isHighSurrogate() && at + 1 < m_to && m_text.at(at + 1).isLowSurrogate()
            ? QChar::surrogateToUcs4(after, m_text.at(at + 1))
            : after.unicode();
    const char32_t beforeCode =
        before.isLowSurrogate() && at - 2 >= m_from && m_text.at(at - 2).isHighSurrogate()
            ? QChar::surrogateToUcs4(m_text.at(at - 2), before)
            : before.unicode();
    return !joins(afterCode) && !joins(beforeCode);
}

UnicodeWindows::Window UnicodeWindows::window(qsizetype at, qsizetype reach) const
{
    Window window;
    window.last = reach >= kFarthest;
    window.start = std::max(m_from, at - reach);
    window.end = std::min(m_to, at + reach);
    // Each edge inside the stretch moved out to where the rules need nothing across it.
    const qsizetype lowest = std::max(m_from, at - kFarthest);
    const qsizetype highest = std::min(m_to, at + kFarthest);
    while (window.start > lowest && !standsApart(window.start))
        --window.start;
    while (window.end < highest && !standsApart(window.end))
        ++window.end;

    QString scratch;
    const QStringView piece = m_text.view(window.start, window.end - window.start, &scratch);
    QTextBoundaryFinder finder(m_type, piece.data(), piece.size());
    // Only words are told apart by whether a boundary starts one.
    const bool items = m_type == QTextBoundaryFinder::Word;
    for (qsizetype found = 0; found != -1; found = finder.toNextBoundary()) {
        window.boundaries.push_back(window.start + found);
        window.startsItem.push_back(items &&
                                    (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem));
    }
    // Clusters are decided by the two characters around a place; words by a character or
    // two more (a letter after a full stop); sentences and line breaks further.
    const qsizetype margin = m_type == QTextBoundaryFinder::Grapheme ? 1
                             : m_type == QTextBoundaryFinder::Word   ? 8
                                                                     : kMargin;
    window.trustedFrom = window.start == m_from ? m_from : window.start + margin;
    window.trustedTo = window.end == m_to ? m_to : window.end - margin;
    return window;
}

qsizetype TextBoundaries::nextCluster(qsizetype at) const
{
    if (at >= m_to)
        return m_to;
    return m_clusters.around(at, [&](const Window& window) -> std::optional<qsizetype> {
        const qsizetype next =
            *std::upper_bound(window.boundaries.begin(), window.boundaries.end(), at);
        return window.trusted(next) ? std::optional(next) : std::nullopt;
    });
}

qsizetype TextBoundaries::onCluster(qsizetype at, bool up) const
{
    if (at <= m_from || at >= m_to)
        return std::clamp(at, m_from, m_to);
    const qsizetype next = nextCluster(at);
    const qsizetype start = previousCluster(next);
    return start == at || !up ? start : next;
}

qsizetype TextBoundaries::previousCluster(qsizetype at) const
{
    if (at <= m_from)
        return m_from;
    return m_clusters.around(at, [&](const Window& window) -> std::optional<qsizetype> {
        const qsizetype previous =
            *(std::lower_bound(window.boundaries.begin(), window.boundaries.end(), at) - 1);
        return window.trusted(previous) ? std::optional(previous) : std::nullopt;
    });
}

TextBoundaries::Run TextBoundaries::runAround(qsizetype at, bool before) const
{
    return m_words.around(at, [&](const Window& window) -> std::optional<Run> {
        const std::vector<qsizetype>& found = window.boundaries;
        // Invisible format characters (the bidirectional isolates, embeddings and marks, a
        // zero-width space) count for nothing: a segment of them alone goes with the run
        // beside it, and white space with them is white space.
        enum class Segment { Word, Space, Other, Format };
        // A segment with a letter or a digit is a word, though the rules may not mark it as
        // one: one that a narrow no-break space begins, which joins words as an underscore
        // does ("\u00AB\u202Fbonjour\u202F\u00BB" is three runs, not one).
        const auto segmentKind = [&](size_t segment) {
            if (window.startsItem[segment])
                return Segment::Word;
            bool space = false;
            bool other = false;
            for (qsizetype i = found[segment]; i < found[segment + 1]; ++i) {
                const QChar unit = m_text.at(i);
                if (unit.isLetterOrNumber())
                    return Segment::Word;
                if (unit.isSpace())
                    space = true;
                else if (unit.category() != QChar::Other_Format)
                    other = true;
            }
            return other ? Segment::Other : space ? Segment::Space : Segment::Format;
        };
        const size_t count = found.size() - 1;
        // The segment that holds the place asked about; a format segment's neighbour on the
        // side asked about, where it has one.
        const qsizetype probe = before ? at - 1 : at;
        size_t segment =
            size_t(std::upper_bound(found.begin(), found.end(), probe) - found.begin()) - 1;
        segment = std::min(segment, count - 1);
        if (segmentKind(segment) == Segment::Format) {
            if (before && segment > 0)
                --segment;
            else if (!before && segment + 1 < count)
                ++segment;
        }
        const Segment kind = segmentKind(segment);
        // Runs of white space and of other characters are taken together, words one by one,
        // each with the format characters at its edges.
        const auto joins = [&](size_t other) {
            const Segment otherKind = segmentKind(other);
            return otherKind == Segment::Format || (kind != Segment::Word && otherKind == kind);
        };
        size_t first = segment;
        size_t last = segment;
        while (first > 0 && joins(first - 1))
            --first;
        while (last + 1 < count && joins(last + 1))
            ++last;
        const Kind runKind = kind == Segment::Word    ? Kind::Word
                             : kind == Segment::Space ? Kind::Space
                                                      : Kind::Other;
        const Run run{found[first], found[last + 1], runKind};
        // A run whose ends the window's edges may have decided may go on past them.
        if (window.trusted(run.start) && window.trusted(run.end))
            return run;
        return std::nullopt;
    });
}

TextBoundaries::Run TextBoundaries::runAt(qsizetype at) const
{
    if (m_from == m_to)
        return {at, at, Kind::Space};
    return at >= m_to ? runAround(m_to, true) : runAround(at, false);
}

TextBoundaries::Run TextBoundaries::runBefore(qsizetype at) const
{
    if (m_from == m_to)
        return {at, at, Kind::Space};
    return at <= m_from ? runAround(m_from, false) : runAround(at, true);
}

qsizetype TextBoundaries::nextWord(qsizetype at) const
{
    if (at >= m_to)
        return m_to;
    Run run = runAt(at);
    if (run.kind != Kind::Space) {
        at = run.end;
        if (at >= m_to)
            return m_to;
        run = runAt(at);
    }
    return run.kind == Kind::Space ? run.end : at;
}

qsizetype TextBoundaries::previousWord(qsizetype at) const
{
    if (at <= m_from)
        return m_from;
    Run run = runBefore(at);
    if (run.kind == Kind::Space) {
        at = run.start;
        if (at <= m_from)
            return m_from;
        run = runBefore(at);
    }
    return run.start;
}

} // namespace orvak
