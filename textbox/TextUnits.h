#pragma once

#include "TextBoundaries.h"
#include "TextRows.h"

namespace orvak {

// Stretches of the text as screen readers ask for them: a character (what shows as one), a
// word, a sentence, a row on screen, a line, or all of it. Each stretch runs from the start
// of its unit to the start of the next, as AT-SPI's "start" boundaries and ATK have it: a
// word takes the spaces and punctuation after it, a row its hanging spaces, a line its
// line break. Words and sentences follow Unicode's rules (QTextBoundaryFinder), looked for
// in a window around the place asked about, so that no answer walks a long text: a word or
// sentence longer than kFarthest units each way is cut at that distance.
class TextUnits {
public:
    enum class Unit { Character, Word, Sentence, Row, Line, All };
    struct Range {
        qsizetype start;
        qsizetype end;
        bool operator==(const Range&) const = default;
    };
    static constexpr qsizetype kFarthest = UnicodeWindows::kFarthest;

    explicit TextUnits(TextRows& rows) : m_rows(rows) {}

    // The unit that holds `offset`; at the text's end, the one before it (empty for a
    // character, and for a row or line after a final line break). A row's line is wrapped
    // when its rows are not at hand.
    Range at(qsizetype offset, Unit unit);
    // The unit before that one, or after it; empty at the text's start or end.
    Range before(qsizetype offset, Unit unit);
    Range after(qsizetype offset, Unit unit);

private:
    Range character(qsizetype offset) const;
    Range row(qsizetype offset);
    Range line(qsizetype offset) const;
    // The last boundary at or before `offset` and the first after it, of words (those that
    // start one) or of sentences.
    Range between(qsizetype offset, bool words) const;

    TextRows& m_rows;
};

} // namespace orvak
