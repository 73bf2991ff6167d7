#pragma once

#include "TextStore.h"

#include <QTextBoundaryFinder>
#include <optional>
#include <vector>

namespace orvak {

// The boundaries of one kind in a window of a stretch of the text (UnicodeWindows).
struct BoundaryWindow {
    qsizetype start = 0;
    qsizetype end = 0;
    // Every boundary in [start, end], both included, and, for word boundaries, whether each
    // starts a word.
    std::vector<qsizetype> boundaries;
    std::vector<bool> startsItem;
    // Boundaries in [trustedFrom, trustedTo] are those the rules find over the stretch.
    qsizetype trustedFrom = 0;
    qsizetype trustedTo = 0;
    // The last window: the answer is to be taken from it, trusted or not.
    bool last = false;
    bool trusted(qsizetype at) const { return last || (at >= trustedFrom && at <= trustedTo); }
};

// Qt's Unicode rules (QTextBoundaryFinder) over a window of the stretch text[from, to) around
// the place asked about, so that the cost does not grow with the stretch. Each window edge
// inside the stretch stands where the rules need nothing across it: not beside a mark, a
// format character, a joiner or a regional indicator, whose rules look back or ahead over
// whole runs of them. Boundaries closer to an edge than the kind's margin are not trusted,
// for the rules may look that far past a place to decide about it: none for clusters, a few
// characters for words, kMargin for sentences and line breaks. A window grows fourfold
// until the answer is trusted, to kFarthest each way at most; there an answer is cut.
class UnicodeWindows {
public:
    static constexpr qsizetype kFirstWindow = 256;
    static constexpr qsizetype kFarthest = qsizetype(1) << 16;
    static constexpr qsizetype kMargin = 64;
    using Window = BoundaryWindow;

    UnicodeWindows(QTextBoundaryFinder::BoundaryType type, const TextStore& text, qsizetype from,
                   qsizetype to)
        : m_type(type), m_text(text), m_from(from), m_to(to)
    {}

    // The first answer `look` gives for the windows around `at`, each larger than the last.
    template <typename Look>
    auto around(qsizetype at, Look look) const -> typename decltype(look(Window{}))::value_type
    {
        for (qsizetype reach = kFirstWindow;; reach *= 4) {
            const auto answer = look(window(at, reach));
            if (answer)
                return *answer;
        }
    }

private:
    Window window(qsizetype at, qsizetype reach) const;
    // Whether the rules decide about places on either side of `at` each by what lies on its
    // own side, as far as the margin.
    bool standsApart(qsizetype at) const;

    QTextBoundaryFinder::BoundaryType m_type;
    const TextStore& m_text;
    qsizetype m_from;
    qsizetype m_to;
};

// Grapheme clusters and words of one line of the text, found in windows around the place
// asked about (UnicodeWindows).
class TextBoundaries {
public:
    // The line is text[from, to).
    TextBoundaries(const TextStore& text, qsizetype from, qsizetype to)
        : m_text(text), m_from(from), m_to(to),
          m_clusters(QTextBoundaryFinder::Grapheme, text, from, to),
          m_words(QTextBoundaryFinder::Word, text, from, to)
    {}

    // The cluster boundary after `at`, or before it; the line's end or start at most.
    qsizetype nextCluster(qsizetype at) const;
    qsizetype previousCluster(qsizetype at) const;
    // `at` where it is a cluster boundary; else the start of the cluster it falls in, or with
    // `up`, its end.
    qsizetype onCluster(qsizetype at, bool up) const;

    // What a word move treats as one: a word, a run of white space, or a run of other
    // characters (punctuation, symbols).
    enum class Kind { Space, Word, Other };
    struct Run {
        qsizetype start;
        qsizetype end;
        Kind kind;
    };
    // The run that starts at or holds `at`; at the line's end, the run before it.
    Run runAt(qsizetype at) const;
    // The run that ends at or holds the place just before `at`.
    Run runBefore(qsizetype at) const;

    // Ctrl+Right: past the run at `at`, then past white space. Ctrl+Left: back over white
    // space, then to the start of the run before.
    qsizetype nextWord(qsizetype at) const;
    qsizetype previousWord(qsizetype at) const;

private:
    Run runAround(qsizetype at, bool before) const;

    const TextStore& m_text;
    qsizetype m_from;
    qsizetype m_to;
    UnicodeWindows m_clusters;
    UnicodeWindows m_words;
};

} // namespace orvak
