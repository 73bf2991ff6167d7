#pragma once

#include "Document.h"
#include "TextModel.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QTextLayout>
#include <memory>
#include <vector>

namespace orvak {

class SteadyScrollBar;

// The main window's text box: yellow on black, long lines wrapped on screen only. It keeps
// the text in a gap buffer with '\n' between lines and lays out only the rows on screen, so
// a line of a million characters stays as quick to edit as a short one.
// Tab moves the focus on; Ctrl+Tab types a tab character.
class HtmlBox : public QAbstractScrollArea, public Document {
    Q_OBJECT
public:
    explicit HtmlBox(QWidget* parent = nullptr);
    ~HtmlBox() override;

    // The text as typed: no-break spaces kept, each line break a '\n'.
    QString GetText() const override { return m_model.text().toString(); }
    std::vector<QStringView> GetTextPieces() const override;
    // Empties the box as one step that Undo can take back.
    void Clear() override;

    // Replaces the whole text; Undo cannot go back past it.
    void setPlainText(const QString& text);
    // Types or pastes text at the cursor, over the selection.
    void insertPlainText(const QString& text);
    QString selectedText() const;
    qsizetype cursorPosition() const { return m_cursor; }
    // The other end of the selection; the cursor position when nothing is selected.
    qsizetype anchorPosition() const { return m_anchor; }
    void setCursorPosition(qsizetype position, bool keepAnchor = false);
    // Where the character at a position shows, in viewport coordinates; empty past the end.
    QRect characterRect(qsizetype position) const;
    // The position of the character under a point of the viewport, or -1 outside it.
    qsizetype positionAt(QPoint point) const;
    // Replaces text[start, end) as one step for Undo, the cursor and selection staying with
    // the text around them (a screen reader edits away from the cursor).
    void replaceRange(qsizetype start, qsizetype end, const QString& text);
    // Scrolls the stretch into view, the cursor left where it is.
    void showRange(qsizetype start, qsizetype end);
    // Whether the line holding the position reads right to left.
    bool isRightToLeftAt(qsizetype position) const
    {
        return lineIsRightToLeft(m_model.lineOf(position));
    }
    // Rows on screen for the whole text, wrapped lines counted row by row.
    int rowCount() const { return m_model.rowCount(); }
    const TextModel& model() const { return m_model; }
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
    void scrollContentsBy(int dx, int dy) override;

private:
    enum class Move {
        Left,
        Right,
        WordLeft,
        WordRight,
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

    // A place between two characters. Where a line wraps without a space, the end of one
    // row and the start of the next are one position: `upstream` puts it at the row's end.
    struct Place {
        qsizetype position;
        bool upstream = false;
    };

    // One change, as Undo takes it back: what was removed, and how much was put in.
    struct Edit {
        qsizetype position;
        QString removed;
        qsizetype insertedLength;
        QString inserted; // kept only while the edit waits to be redone
        qsizetype cursorBefore;
        qsizetype anchorBefore;
        bool typing;
        bool joined = false;
    };

    // `joined`: Undo takes this edit back together with the one before it. The cursor goes
    // after what was inserted.
    void replace(qsizetype position, qsizetype removed, const QString& inserted, bool typing,
                 bool joined = false);
    // The edit alone, recorded for Undo; the rows that may show differently.
    TextModel::Rows edit(qsizetype position, qsizetype removed, const QString& inserted,
                         bool typing, bool joined);
    // After an edit of these rows: the cursor and anchor where they now are.
    void settle(TextModel::Rows rows, qsizetype anchor, qsizetype cursor);
    void removeSelection();
    void undoOne();
    void redoOne();
    // Backspace, Delete and their word forms: the selection, else up to where `how` goes.
    void deleteTowards(Move how);
    void move(Move how, bool keepAnchor);
    Place target(Move how) const;
    bool lineIsRightToLeft(int line) const;
    void relayout();
    // After a change of the text or the layout: the scroll range, and these rows painted
    // again.
    void changed(TextModel::Rows rows = {});
    // These rows painted again, where they are on screen.
    void paintRows(TextModel::Rows rows);
    // The rows from the selection's start to its end; the cursor's row when none.
    TextModel::Rows selectionRows() const;
    void ensureCursorVisible();
    // Scrolls the least that shows the text from `top` to `bottom` (its own, unscrolled
    // coordinates) whole, the top row whole too.
    void ensureVisible(int top, int bottom);
    // A scroll bar value with a whole row at the top: at or after `value`, or the nearest.
    int wholeRowsFrom(int value) const;
    int wholeRowsNear(int value) const;
    // Tells screen readers, when one listens, what changed.
    void announceEdit(qsizetype position, const QString& removed, const QString& inserted);
    // Tells the input method, and screen readers when one listens, where the cursor and the
    // selection are now.
    void announceCursor();
    void restartBlink();
    void extendSelectionTo(QPoint point);
    // The word, or run of spaces or of other characters, around a position.
    std::pair<qsizetype, qsizetype> wordAt(qsizetype position) const;
    // On X11: the selection becomes what a middle click pastes.
    void publishSelection();
    qsizetype surroundingStart() const;
    void startDrag();

    // The row of a place: its line and its row within the line.
    std::pair<int, int> rowOf(Place place) const;
    int rowIndexOf(Place place) const;
    // Wraps what is pending, and brings the text to the cursor, a few milliseconds at a time.
    void startIdleWork();
    void idleWork();
    Place cursorPlace() const { return {m_cursor, m_upstream}; }
    void setCursorPlace(Place place, bool keepAnchor);
    // The selection from `anchor` to the cursor at `place`; only the rows whose look changes
    // are painted again.
    void select(qsizetype anchor, Place place);
    // The row laid out for drawing and measuring, with the input method's text in the
    // cursor's row.
    std::unique_ptr<QTextLayout> rowLayout(int line, int rowInLine) const;
    // Where the input method's text goes in that row, or -1.
    int preeditOffset(int line, int rowInLine) const;
    // `onCharacter`: the place before the character under the point, rather than the
    // place between two characters nearest to it.
    Place placeAt(QPoint point, bool onCharacter = false) const;
    Place placeInRow(int row, double x, bool onCharacter = false) const;
    // What the rows on screen show: the same twice, the same picture.
    std::vector<qsizetype> shownRows() const;
    Place rowEndPlace(int line, int rowInLine) const;
    double xOf(Place place) const;
    // The top of the cursor's row in the text (not scrolled), found without laying it out.
    int cursorRowTop() const;
    int cursorRowHeight() const;
    // Where a row's top is in the viewport.
    int rowY(int row) const;
    QRect cursorRect() const;
    int rowHeight() const;
    int visibleRows() const;

    // Text an input method is composing: shown at the cursor, not yet part of the text.
    struct Preedit {
        QString text;
        int cursor = 0; // within the text
        bool cursorShown = true;
        QList<QTextLayout::FormatRange> formats; // within the text
    };

    TextModel m_model;
    // The box's font as its text is measured and drawn: without kerning, each character in
    // its own width, as Windows draws a text box and as rows are measured. Rows of scripts
    // that need no shaping are laid out unshaped (m_plainFont), which looks the same and
    // costs a quarter less.
    QFont m_textFont;
    QFont m_plainFont;
    std::unique_ptr<Advances> m_advances;
    Preedit m_preedit;
    qsizetype m_cursor = 0;
    qsizetype m_anchor = 0;
    bool m_upstream = false;
    std::pair<qsizetype, qsizetype> m_announcedSelection{-1, -1};
    // The direction of the line last asked about, while the text is as it was.
    struct Direction {
        int line = -1;
        quint64 revision = 0;
        bool rightToLeft = false;
    };
    mutable Direction m_direction;
    double m_goalX = -1;
    std::vector<Edit> m_undo;
    std::vector<Edit> m_redo;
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
