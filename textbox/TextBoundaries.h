#pragma once

#include "TextStore.h"

namespace orvak {

// Grapheme clusters and words of one line of the text, found with Qt's Unicode rules
// (QTextBoundaryFinder) in a window around the place asked about, so that the cost does not
// grow with the line. The window grows until the answer lies inside it.
class TextBoundaries {
public:
    // The line is text[from, to).
    TextBoundaries(const TextStore& text, qsizetype from, qsizetype to)
        : m_text(text), m_from(from), m_to(to)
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
};

} // namespace orvak
