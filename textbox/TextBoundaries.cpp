// Clusters and words of a line, found with Qt's Unicode rules in a window around the place.
#include "TextBoundaries.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <vector>

namespace orvak {
namespace {

constexpr qsizetype kWindow = 256;

using Kind = TextBoundaries::Kind;

// The boundaries of one kind inside text[from, to), both ends included.
std::vector<qsizetype> boundariesIn(QTextBoundaryFinder::BoundaryType type, const TextStore& text,
                                    qsizetype from, qsizetype to,
                                    std::vector<bool>* wordStarts = nullptr)
{
    QString scratch;
    const QStringView window = text.view(from, to - from, &scratch);
    QTextBoundaryFinder finder(type, window.data(), window.size());
    std::vector<qsizetype> found;
    for (qsizetype at = 0; at != -1; at = finder.toNextBoundary()) {
        found.push_back(from + at);
        if (wordStarts)
            wordStarts->push_back(finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem);
    }
    return found;
}

} // namespace

qsizetype TextBoundaries::nextCluster(qsizetype at) const
{
    if (at >= m_to)
        return m_to;
    for (qsizetype window = kWindow;; window *= 4) {
        const qsizetype start = std::max(m_from, at - window);
        const qsizetype end = std::min(m_to, at + window);
        const auto found = boundariesIn(QTextBoundaryFinder::Grapheme, m_text, start, end);
        const auto next = std::upper_bound(found.begin(), found.end(), at);
        if (*next < end || end == m_to)
            return *next;
    }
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
    for (qsizetype window = kWindow;; window *= 4) {
        const qsizetype start = std::max(m_from, at - window);
        const qsizetype end = std::min(m_to, at + window);
        const auto found = boundariesIn(QTextBoundaryFinder::Grapheme, m_text, start, end);
        const auto previous = std::lower_bound(found.begin(), found.end(), at) - 1;
        if (*previous > start || start == m_from)
            return *previous;
    }
}

TextBoundaries::Run TextBoundaries::runAround(qsizetype at, bool before) const
{
    for (qsizetype window = kWindow;; window *= 4) {
        const qsizetype start = std::max(m_from, at - window);
        const qsizetype end = std::min(m_to, at + window);
        std::vector<bool> wordStarts;
        const auto found = boundariesIn(QTextBoundaryFinder::Word, m_text, start, end, &wordStarts);
        const auto kindOf = [&](size_t segment) {
            if (wordStarts[segment])
                return Kind::Word;
            for (qsizetype i = found[segment]; i < found[segment + 1]; ++i) {
                if (!m_text.at(i).isSpace())
                    return Kind::Other;
            }
            return Kind::Space;
        };
        // The segment that holds the place asked about.
        const qsizetype probe = before ? at - 1 : at;
        size_t segment =
            size_t(std::upper_bound(found.begin(), found.end(), probe) - found.begin()) - 1;
        segment = std::min(segment, found.size() - 2);
        const Kind kind = kindOf(segment);
        // Runs of white space and of other characters are taken together; words one by one.
        size_t first = segment;
        size_t last = segment;
        if (kind != Kind::Word) {
            while (first > 0 && kindOf(first - 1) == kind)
                --first;
            while (last + 2 < found.size() && kindOf(last + 1) == kind)
                ++last;
        }
        const Run run{found[first], found[last + 1], kind};
        // A run that touches the window's edge may go on past it.
        if ((run.start > start || start == m_from) && (run.end < end || end == m_to))
            return run;
    }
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
