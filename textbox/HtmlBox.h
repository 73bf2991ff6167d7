#pragma once

#include "KeyBindings.h"
#include "RowPainter.h"
#include "ScrollMapping.h"
#include "TextDocument.h"
#include "TextRows.h"
#include "TextUnits.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QClipboard>
#include <memory>
#include <vector>

namespace orvak {

class SteadyScrollBar;

// The main window's text box, the view and controller of its TextDocument: keys, the mouse,
// input methods and drag and drop become edits and moves of the document, and what an edit
// changed is shown, and told to screen readers and the input method, in one place (reflect).
// Long lines are wrapped on screen only, and only the rows on screen are laid out, so a line
// of a million characters stays as quick to edit as a short one. Rows are laid out, measured
// and drawn by a RowPainter; the scroll bar's values map onto the content by a ScrollMapping.
// Tab moves the focus on; Ctrl+Tab types a tab character.
class HtmlBox : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit HtmlBox(QWidget* parent = nullptr);
    ~HtmlBox() override;

    const TextDocument& document() const { return m_document; }
    // The text as typed: no-break spaces kept, each line break a '\n'.
    QString toPlainText() const { return m_document.text().toString(); }
    // Empties the box as one step that Undo can take back.
    void clear();
    // Replaces the whole text; Undo cannot go back past it.
    void setPlainText(const QString& text);
    // Types or pastes text at the cursor, over the selection.
    void insertPlainText(const QString& text);
    QString selectedText() const;
    qsizetype cursorPosition() const { return m_document.cursor(); }
    // The other end of the selection; the cursor position when nothing is selected.
    qsizetype anchorPosition() const { return m_document.anchor(); }
    void setCursorPosition(qsizetype position, bool keepAnchor = false);
    // Where the character at a position shows, in viewport coordinates; empty past the end.
    QRect characterRect(qsizetype position);
    // The position of the character under a point of the viewport, or -1 outside it.
    qsizetype positionAt(QPoint point);
    // Replaces text[start, end) as one step for Undo, the cursor and selection staying with
    // the text around them (a screen reader edits away from the cursor).
    void replaceRange(qsizetype start, qsizetype end, const QString& text);
    // Scrolls the stretch into view, the cursor left where it is.
    void showRange(qsizetype start, qsizetype end);
    // Whether the line holding the position reads right to left.
    bool isRightToLeftAt(qsizetype position) const
    {
        return m_painter.lineIsRightToLeft(textRows().lineOf(position));
    }
    // Rows on screen for the whole text, wrapped lines counted row by row.
    int rowCount() const { return textRows().rowCount(); }
    const TextRows& textRows() const { return m_rows; }
    // Where each row of a line starts on screen (the line wrapped again when its rows are not
    // at hand).
    std::vector<qsizetype> rowStarts(int line) { return m_rows.rowStarts(line); }
    // The characters, words, sentences, rows and lines of the text, as screen readers ask.
    TextUnits textUnits() { return TextUnits(m_rows); }
    // Whether work waits for the box to be idle: rows of long lines to wrap, or the text to
    // ready for edits where the cursor is.
    bool hasIdleWork() const;

public Q_SLOTS:
    void undo();
    void redo();
    void cut();
    void copy();
    void paste();
    void selectAll();

Q_SIGNALS:
    // The clipboard offered text but handed none over (the program holding it did not send
    // it in time, or it is too large to pass between programs): nothing was pasted.
    void clipboardUnreadable();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool event(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    static constexpr int kMargin = 4; // around the text, inside the viewport

    // Where a key takes the cursor. Left, Right and the word moves by them follow the line's
    // direction on screen; the others go by the text's order.
    enum class Move {
        Left,
        Right,
        WordLeft,
        WordRight,
        PreviousWord,
        NextWord,
        Up,
        Down,
        RowStart,
        RowEnd,
        PageUp,
        PageDown,
        Start,
        End,
        PreviousCodePoint,
        NextCluster
    };

    // ---- edits and moves, and showing what they changed
    // Makes an edit of the document (a command returning its Change) and shows what it
    // changed: the rows painted again (those the edits changed and the selection's before
    // and after), the scroll range, the cursor in view and blinking anew, screen readers and
    // the input method told.
    template <typename Command> void perform(Command command)
    {
        const TextRows::Rows before = selectionRows();
        reflect(command(), before);
    }
    void reflect(const TextDocument::Change& change, TextRows::Rows selectedBefore);
    // The same for a move of the cursor or the selection.
    void reflectMove(TextRows::Rows selectedBefore);
    // The rows from the selection's start to its end; the cursor's row when none.
    TextRows::Rows selectionRows()
    {
        return m_rows.rowsBetween(cursorPlace(), Place{m_document.anchor()});
    }
    void removeSelection();
    // Pastes the clipboard's or the X11 selection's text at the cursor.
    void pasteFrom(QClipboard::Mode mode);
    // The selection for the clipboard, the X11 selection or a drag: its pieces, made into
    // one string only when another program asks for it.
    QMimeData* selectionData() const;
    void deleteWordBack();
    void deleteWordForward();
    void deleteForward();
    // Backspace, Delete and their word forms: the selection, else up to where `how` goes.
    void deleteTowards(Move how);
    void move(Move how, bool keepAnchor);
    Place target(Move how);
    void setCursorPlace(Place place, bool keepAnchor);
    void select(qsizetype anchor, Place place);
    // Tells screen readers, when one listens, what changed.
    void announceEdit(const TextDocument::Edited& edit);
    // Tells the input method, and screen readers when one listens, where the cursor and the
    // selection are now.
    void announceCursor();
    // Tells the input method where the cursor and the selection's other end show: worked out
    // here, where laying out their rows may wrap them, and kept for its questions.
    void tellInputMethod();
    // On X11: the selection becomes what a middle click pastes.
    void publishSelection();

    // ---- geometry: rows on screen
    void relayout();
    // After a change of the text or the layout: the scroll range, and these rows painted
    // again.
    void changed(TextRows::Rows rows = TextRows::kAllRows);
    // These rows painted again, where they are on screen.
    void paintRows(TextRows::Rows rows);
    // The text's own y (unscrolled, without the margin) at the viewport's top.
    qint64 scrolledTo() const { return scrollPosition() - kMargin; }
    // Where a row's top is in the text's own y (with the margin, unscrolled), and in the
    // viewport, where rows far off screen are put just beyond it.
    qint64 rowTop(int row);
    int viewportY(qint64 y) const;
    int rowY(int row) { return viewportY(rowTop(row)); }
    int rowHeight() const;
    int visibleRows() const;
    // The row of the cursor and its height, found without laying it out.
    int cursorRow() { return m_rows.rowOf(cursorPlace()); }
    int cursorRowHeight() const;
    // A caret: a place's x in the viewport and its top in the text's own y, the height of
    // its row.
    struct Caret {
        int x = 0;
        qint64 top = 0;
        int height = 0;
        bool operator==(const Caret&) const = default;
    };
    Caret caretOf(Place place);
    QRect caretRect(const Caret& caret) const
    {
        return QRect(caret.x, viewportY(caret.top), 1, caret.height);
    }
    QRect cursorRect() { return caretRect(caretOf(cursorPlace())); }
    // The carets of the cursor and of the selection's other end, as they are now.
    struct InputCarets {
        Caret cursor;
        Caret anchor;
        bool operator==(const InputCarets&) const = default;
    };
    InputCarets inputCarets()
    {
        const Caret cursor = caretOf(cursorPlace());
        const Place anchor{m_document.anchor()};
        const bool same = anchor.position == cursorPlace().position && !cursorPlace().upstream;
        return {cursor, same ? cursor : caretOf(anchor)};
    }
    void ensureCursorVisible();
    // Scrolls the least that shows the text from `top` to `bottom` (its own, unscrolled
    // coordinates with the margin) whole, the top row whole too.
    void ensureVisible(qint64 top, qint64 bottom);

    // ---- scrolling (see ScrollMapping for positions and the bar's values)
    qint64 scrollPosition() const;
    void scrollTo(qint64 position);
    // Scrolls by about that many pixels, by a row at least when the bar counts rows.
    void scrollBy(qint64 pixels);
    // `onCharacter`: the place before the character under the point, rather than the
    // place between two characters nearest to it.
    Place placeAt(QPoint point, bool onCharacter = false);
    double xOf(Place place) { return m_painter.pointOf(place).x(); }
    // What the rows on screen show: the same twice, the same picture.
    std::vector<qsizetype> shownRows();

    // ---- the mouse, input methods, timers
    void restartBlink();
    void extendSelectionTo(QPoint point);
    // The word, or run of spaces or of other characters, around a position.
    std::pair<qsizetype, qsizetype> wordAt(qsizetype position) const;
    qsizetype surroundingStart() const;
    // A position from outside (a screen reader, an input method) on a cluster boundary: the
    // start of the cluster it falls in, or with `up` its end; kept inside the text.
    qsizetype onCluster(qsizetype position, bool up) const;
    // The same on a code point boundary: not between the halves of a surrogate pair.
    qsizetype onCodePoint(qsizetype position, bool up) const;
    // Selects from `anchor` to `cursor`, both given from outside: whole clusters.
    void selectClusters(qsizetype anchor, qsizetype cursor);
    void startDrag();
    // Wraps what is pending, and brings the text to the cursor, a few milliseconds at a time.
    void startIdleWork();
    void idleWork();

    Place cursorPlace() const { return m_document.cursorPlace(); }

    TextDocument m_document;
    TextRows m_rows{m_document.lines()};
    RowPainter m_painter{m_document, m_rows};
    ScrollMapping m_scroll{m_rows, kMargin};
    KeyBindings m_keys;
    std::pair<qsizetype, qsizetype> m_announcedSelection{-1, -1};
    double m_goalX = -1;
    InputCarets m_inputCarets; // as tellInputMethod() last told the input method
    QBasicTimer m_blink;
    bool m_cursorShown = false;

    // The mouse: what a held button selects, a drag of the selection, scrolling while held
    // outside the box.
    enum class SelectBy { Character, Word, Line };
    enum class Drag { None, Pending, Active };
    SelectBy m_selectBy = SelectBy::Character;
    std::pair<qsizetype, qsizetype> m_selectedUnit{0, 0};
    Drag m_dragging = Drag::None;
    std::pair<qsizetype, qsizetype> m_dragSource{-1, -1};
    QPoint m_pressPoint;
    QPoint m_lastMousePoint;
    QBasicTimer m_autoScroll;
    QBasicTimer m_tripleClick;
    QBasicTimer m_idleWork; // rows of long lines still to wrap, the text to bring to the cursor
    SteadyScrollBar* m_scrollBar = nullptr; // the vertical one, owned by the box
    bool m_keepPainted = false;             // scrolled to keep the same text on screen
    QPoint m_tripleClickPoint;
};

} // namespace orvak
