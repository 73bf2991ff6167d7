#pragma once

#include "Advances.h"
#include "KeyBindings.h"
#include "TextDocument.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QClipboard>
#include <QTextLayout>
#include <memory>
#include <vector>

namespace orvak {

class SteadyScrollBar;

// The main window's text box, the view and controller of its TextDocument: keys, the mouse,
// input methods and drag and drop become edits and moves of the document, and what an edit
// changed is shown, and told to screen readers and the input method, in one place (reflect).
// Long lines are wrapped on screen only, and only the rows on screen are laid out, so a line
// of a million characters stays as quick to edit as a short one.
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
        return lineIsRightToLeft(model().lineOf(position));
    }
    // Rows on screen for the whole text, wrapped lines counted row by row.
    int rowCount() const { return model().rowCount(); }
    const TextModel& model() const { return m_document.model(); }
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

    // ---- edits and moves, and showing what they changed
    // Shows what an edit changed: the rows painted again, the scroll range, the cursor in
    // view and blinking anew, screen readers and the input method told.
    void reflect(const TextDocument::Change& change);
    // The same for a move of the cursor or the selection.
    void reflect(const TextDocument::Moved& moved);
    void removeSelection();
    // Pastes the clipboard's or the X11 selection's text at the cursor.
    void pasteFrom(QClipboard::Mode mode);
    // The selection for the clipboard, the X11 selection or a drag, copied while the box
    // goes on (see TextCopy).
    QMimeData* selectionData() const;
    void deleteWordBack();
    void deleteWordForward();
    void deleteForward();
    // Backspace, Delete and their word forms: the selection, else up to where `how` goes.
    void deleteTowards(Move how);
    void move(Move how, bool keepAnchor);
    Place target(Move how) const;
    void setCursorPlace(Place place, bool keepAnchor);
    void select(qsizetype anchor, Place place);
    // Tells screen readers, when one listens, what changed.
    void announceEdit(const TextDocument::Edited& edit);
    // Tells the input method, and screen readers when one listens, where the cursor and the
    // selection are now.
    void announceCursor();
    // On X11: the selection becomes what a middle click pastes.
    void publishSelection();

    // ---- geometry: rows on screen
    void relayout();
    // After a change of the text or the layout: the scroll range, and these rows painted
    // again.
    void changed(TextModel::Rows rows = {});
    // These rows painted again, where they are on screen.
    void paintRows(TextModel::Rows rows);
    // The text's own y (unscrolled, without the margin) at the viewport's top.
    qint64 scrolledTo() const { return scrollPosition() - kMargin; }
    // Where a row's top is in the viewport; rows far off screen are put just beyond it.
    int rowY(int row) const;
    int rowHeight() const;
    int visibleRows() const;
    // The row of the cursor and its height, found without laying it out.
    int cursorRow() const { return model().rowOf(cursorPlace()); }
    int cursorRowHeight() const;
    QRect cursorRect() const;
    void ensureCursorVisible();
    // Scrolls the least that shows the text from `top` to `bottom` (its own, unscrolled
    // coordinates with the margin) whole, the top row whole too.
    void ensureVisible(qint64 top, qint64 bottom);
    // A scroll position with a whole row at the top: at or after `position`, or the nearest.
    qint64 wholeRowsFrom(qint64 position) const;
    qint64 wholeRowsNear(qint64 position) const;

    // ---- scrolling. A scroll position is the content's y at the viewport's top, margin
    // included: 0 shows the margin above the first row, kMargin + rowTop(r) row r at the
    // top. Positions are 64-bit; the scroll bar's int values count pixels, or, where the
    // content is taller than kMostPixels, rows.
    static constexpr qint64 kMostPixels = std::numeric_limits<int>::max() / 2;
    qint64 scrollPosition() const;
    void scrollTo(qint64 position);
    // Scrolls by about that many pixels, by a row at least when the bar counts rows.
    void scrollBy(qint64 pixels);
    qint64 positionOfValue(int value) const;
    // The value that shows the row at `position` at the top (the row's own top, when the
    // bar counts rows).
    int valueOfPosition(qint64 position) const;
    bool lineIsRightToLeft(int line) const;
    // The row laid out for drawing and measuring, with the input method's text in the
    // cursor's row: that row wraps as the line would if the text were typed, its lines
    // a row apart, and the rows after it stand lower by as many rows (compositionRows).
    std::unique_ptr<QTextLayout> rowLayout(LineRow row) const;
    // How many rows more the cursor's row takes while the input method composes.
    int compositionRows() const;
    // The pixels those rows add before a row.
    int compositionPixelsBefore(int row) const;
    // Where the input method's text goes in that row, or -1.
    int preeditOffset(LineRow row) const;
    // Where a position of the row stands in its layout: past the input method's text, or
    // for the `caret`, at the input method's cursor inside it.
    int inLayout(LineRow row, qsizetype position, bool caret) const;
    // `onCharacter`: the place before the character under the point, rather than the
    // place between two characters nearest to it.
    Place placeAt(QPoint point, bool onCharacter = false) const;
    Place placeInRow(int row, double x, bool onCharacter = false) const;
    Place rowEndPlace(LineRow row) const;
    double xOf(Place place) const;
    // Where a place shows in its row's layout (below the row's top on a row that wraps
    // around a composition).
    QPointF pointOf(Place place) const;
    // What the rows on screen show: the same twice, the same picture.
    std::vector<qsizetype> shownRows() const;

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

    // Text an input method is composing: shown at the cursor, not yet part of the text.
    struct Preedit {
        QString text;
        int cursor = 0; // within the text
        bool cursorShown = true;
        QList<QTextLayout::FormatRange> formats; // within the text
    };

    TextDocument m_document;
    KeyBindings m_keys;
    // The box's font as its text is measured and drawn: without kerning, each character in
    // its own width, as Windows draws a text box and as rows are measured. Rows of scripts
    // that need no shaping are laid out unshaped (m_plainFont), which looks the same and
    // costs a quarter less.
    QFont m_textFont;
    QFont m_plainFont;
    std::unique_ptr<Advances> m_advances;
    Preedit m_preedit;
    std::pair<qsizetype, qsizetype> m_announcedSelection{-1, -1};
    // The direction of the line last asked about, while the text is as it was.
    struct Direction {
        int line = -1;
        quint64 revision = 0;
        bool rightToLeft = false;
    };
    mutable Direction m_direction;
    // The rows a composition adds, for the text, layout and composition they were found for.
    struct CompositionRows {
        quint64 revision = 0;
        qsizetype cursor = -1;
        QString preedit;
        int rows = 0;
    };
    mutable CompositionRows m_compositionRows;
    double m_goalX = -1;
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
    bool m_scrollByRows = false;            // the scroll bar counts rows, not pixels
    QPoint m_tripleClickPoint;
};

} // namespace orvak
