#pragma once

#include "Advances.h"
#include "TextDocument.h"
#include "TextRows.h"

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPalette>
#include <QPointF>
#include <QRectF>
#include <QTextLayout>
#include <algorithm>
#include <memory>
#include <vector>

class QPainter;

namespace orvak {

// The text box's rows as they are drawn: each laid out with the box's font (the rows last laid
// out are kept while the text, its layout and the composition stay as they are), where a place
// shows in its row and which place lies under an x, the input method's text shown at the
// cursor, and the painting of a row with its selection and cursor. It knows the document, not
// the widget: x counts from the text's left edge and y from the top of a place's row. Laying
// a row out asks the rows where it starts, which may wrap its line again: what lays out is
// not const.
class RowPainter {
public:
    // Text an input method is composing: shown at the cursor, not yet part of the text.
    struct Preedit {
        QString text;
        int cursor = 0; // within the text
        bool cursorShown = true;
        QList<QTextLayout::FormatRange> formats; // within the text
    };

    RowPainter(const TextDocument& document, TextRows& rows);

    // The box's font. Its text is measured and drawn without kerning, each character in its
    // own width, as Windows draws a text box and as rows are measured. Rows of scripts that
    // need no shaping are laid out unshaped, which looks the same and costs a quarter less.
    void setFont(const QFont& font);
    const QFont& font() const { return m_textFont; }
    // The widths rows are wrapped with, for the font set.
    const Advances& advances() const { return *m_advances; }

    // How many rows the box shows: the painter keeps as many laid out, and a few more.
    void setRowsShown(int rows)
    {
        m_laidKept = std::max(kLeastKept, size_t(std::max(0, rows)) + 4);
    }

    const Preedit& preedit() const { return m_preedit; }
    void setPreedit(Preedit preedit);

    // Whether the line reads right to left: its first strong character does.
    bool lineIsRightToLeft(int line) const;
    // How many rows more the cursor's row takes while the input method composes: that row
    // wraps as the line would if the text were typed, its lines a row apart, and the rows
    // after it stand lower by as many rows.
    int compositionRows();
    // The pixels those rows add before a row.
    int compositionPixelsBefore(int row);

    // Where a place shows, below its row's top: lower on a row that wraps around a
    // composition. The cursor's place is at the input method's cursor inside its text.
    QPointF pointOf(Place place);
    // The place at x in a row counted over the whole text (kept among the text's rows).
    // `onCharacter`: the place before the character under x, rather than the place between
    // two characters nearest to it.
    Place placeInRow(int row, double x, bool onCharacter = false);
    // Where a row ends: before the space a wrapped row hangs past the edge, after the last
    // character of one wrapped inside a word.
    Place rowEndPlace(LineRow row);
    // The box the character at a position takes, below its row's top.
    QRectF characterBox(qsizetype position);

    // Paints a row counted over the whole text with its top left at `topLeft`: the text, the
    // selection, a selected line break, and the cursor when `caretShown`.
    void paintRow(QPainter& painter, int row, QPointF topLeft, const QPalette& palette,
                  bool caretShown);

private:
    // A row of a line whose characters run both ways, drawn from a stretch of its line laid
    // out as one (the whole line, or for a very long one the text around the row): there
    // each character stands where the levels of the line put it, and the row's characters
    // in the order they stand in there are its order by UAX #9 (the reordering of a row by
    // its levels keeps the order of the line's). The row's glyphs are cut out of the stretch
    // in blocks that stand together there, and set side by side; the white space that ends
    // the row goes to its end, as UAX #9 L1 puts it. Where a single character stands is
    // asked of the stretch when it is needed.
    struct Ordered {
        std::shared_ptr<const QTextLayout> stretch;
        qsizetype stretchStart = 0; // in the text
        qsizetype start = 0;        // the row
        qsizetype textEnd = 0;      // where the white space that ends the row starts
        qsizetype end = 0;
        struct Block {
            double from, to; // in the stretch's line
            double x;        // in the row
        };
        std::vector<Block> blocks;  // left to right
        // The row's glyphs as the stretch draws them, each run with how far it moves to
        // where it stands in the row.
        QList<QGlyphRun> runs;
        std::vector<double> shifts;
        double left = 0, right = 0; // the edges of the row's text in the row
        bool rightToLeft = false;   // the line's direction
    };
    // Where a cluster of an ordered row is drawn in the row, and whether it runs right to
    // left; a character that draws nothing stands where the cursor before it would.
    struct ClusterBox {
        double left, right;
        bool rightToLeft;
    };
    ClusterBox boxOf(const Ordered& ordered, qsizetype cluster) const;
    // The block that stands at x in the stretch, or the nearest; none in a row of no glyphs.
    const Ordered::Block* blockAt(const Ordered& ordered, double x) const;
    // How far what stands at x in the stretch moves to stand in the row.
    double shiftAt(const Ordered& ordered, double x) const;
    qsizetype clusterStart(const Ordered& ordered, qsizetype at) const;
    qsizetype clusterEnd(const Ordered& ordered, qsizetype cluster) const;
    // The width of the white space that ends the row, from its start to `to`.
    double spacesWidth(const Ordered& ordered, qsizetype to) const;
    struct Laid {
        LineRow row;
        std::shared_ptr<const QTextLayout> layout;
        std::shared_ptr<const Ordered> ordered; // for a row of a line that runs both ways
    };
    // The row as laid out, the composition in it: kept for the next use.
    Laid layoutOf(LineRow row);
    std::unique_ptr<QTextLayout> layOut(LineRow row);
    // Whether a line needs its rows in the line's order: it holds right-to-left characters
    // (or numbers that read as Arabic ones, or controls that may turn the direction), and no
    // tab, whose width depends on where it stands in the row.
    bool runsBothWays(int line);
    std::shared_ptr<const Ordered> order(LineRow row);
    // Where a place stands in an ordered row; the place at x in it.
    double xIn(const Ordered& ordered, qsizetype position) const;
    qsizetype positionIn(const Ordered& ordered, double x, bool onCharacter) const;
    void paintOrdered(QPainter& painter, LineRow row, const Ordered& ordered, QPointF topLeft,
                      const QPalette& palette, bool caretShown);
    // Where the input method's text goes in that row, or -1.
    int preeditOffset(LineRow row);
    // Where a position of the row stands in its layout: past the input method's text, or
    // for the `caret`, at the input method's cursor inside it.
    int inLayout(LineRow row, qsizetype position, bool caret);

    const TextDocument& m_document;
    TextRows& m_rows;
    QFont m_textFont;
    QFont m_plainFont;
    std::unique_ptr<Advances> m_advances;
    Preedit m_preedit;
    quint64 m_look = 0; // moves on with the font and the composition

    // Rows laid out, newest last, and what they were laid out for: the text and its layout,
    // the font and the composition, and the cursor where the composition shows.
    struct LaidFor {
        quint64 revision = 0;
        quint64 look = 0;
        qsizetype cursor = -1;
        bool upstream = false;
        bool operator==(const LaidFor&) const = default;
    };
    static constexpr size_t kLeastKept = 64;
    size_t m_laidKept = kLeastKept;
    std::vector<Laid> m_laid;
    LaidFor m_laidFor;
    // The direction of the line last asked about, while the text is as it was.
    struct Direction {
        int line = -1;
        quint64 revision = 0;
        bool rightToLeft = false;
    };
    mutable Direction m_direction;
    // Which line last asked runs both ways, while the text is as it was.
    Direction m_bothWays;
    // The stretches last laid out for ordered rows, newest last, by their text and direction,
    // so that an edit elsewhere, which moves them in the text, lays none out again (none laid
    // out where the stretch reads one way); while the font and the look stay as they are.
    struct Stretch {
        QString text;
        bool rightToLeft = false;
        std::shared_ptr<const QTextLayout> layout;
    };
    static constexpr size_t kStretchesKept = 8;
    std::vector<Stretch> m_stretches;
    quint64 m_stretchesLook = 0;
};

} // namespace orvak
