// The text box widget: keys and input methods made into edits and moves of its document, what
// each edit changed shown in one place, the cursor blinking, and the work left for idle time.
#include "HtmlBox.h"

#include "HtmlBoxAccessible.h"
#include "QtPositions.h"
#include "SteadyScrollBar.h"
#include "TextBoundaries.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <algorithm>
#include <cmath>

namespace orvak {
namespace {

constexpr qsizetype kSurrounding = 1024;

// Whether a key types its text, as in Qt's own text boxes (QInputControl): format characters
// (joiners, direction marks, the soft hyphen), printable and private-use characters, and not
// with Ctrl alone or Ctrl+Shift, which are commands (Ctrl+Alt is AltGr on Windows and types).
bool isTyped(const QKeyEvent& event)
{
    const QString text = event.text();
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    if (first.category() == QChar::Other_Format)
        return true;
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier))
        return false;
    return first.isPrint() || first.category() == QChar::Other_PrivateUse ||
           (first.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate());
}

} // namespace

HtmlBox::HtmlBox(QWidget* parent) : QAbstractScrollArea(parent)
{
    QAccessible::installFactory(&htmlBoxAccessible); // once: Qt keeps a factory only once
    setVerticalScrollBar(m_scrollBar = new SteadyScrollBar(Qt::Vertical, this));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The handle dragged, or a click beside it, leaves a whole row at the top; the wheel
    // scrolls as the system asks, by rows or, from a touchpad, by pixels.
    connect(m_scrollBar, &QAbstractSlider::actionTriggered, this, [this](int action) {
        const bool dragged = action == QAbstractSlider::SliderMove && m_scrollBar->isSliderDown();
        if (dragged || action == QAbstractSlider::SliderPageStepAdd ||
            action == QAbstractSlider::SliderPageStepSub)
            m_scrollBar->setSliderPosition(m_scroll.valueOfPosition(
                m_scroll.wholeRowsNear(m_scroll.positionOfValue(m_scrollBar->sliderPosition()))));
    });
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    relayout();
}

HtmlBox::~HtmlBox() = default;

int HtmlBox::rowHeight() const
{
    return m_painter.advances().rowHeight();
}

int HtmlBox::visibleRows() const
{
    return std::max(1, (viewport()->height() - kMargin) / rowHeight());
}

void HtmlBox::relayout()
{
    m_painter.setFont(font());
    m_rows.setRowsShown(visibleRows() + 1); // the last one perhaps in part
    m_painter.setRowsShown(visibleRows() + 1);
    // As wide as QPlainTextEdit's rows: the viewport less the margin on either side.
    m_rows.setLayout(&m_painter.advances(), viewport()->width() - 2 * kMargin);
    m_rows.takeChanged(); // all of them
    changed();
    tellInputMethod();
}

void HtmlBox::changed(TextRows::Rows rows)
{
    startIdleWork();
    const qint64 shown = scrollPosition();
    bool switched = false;
    const ScrollMapping::Range range =
        m_scroll.update(viewport()->height(), visibleRows(), &switched);
    m_scrollBar->setPageStep(range.pageStep);
    m_scrollBar->setSingleStep(range.singleStep);
    m_scrollBar->setRange(0, range.maximum);
    if (switched)
        scrollTo(shown);
    paintRows(rows);
}

void HtmlBox::paintRows(TextRows::Rows rows)
{
    const int rowCount = m_rows.rowCount();
    const int top = std::max(0, rowY(std::min(rows.first, rowCount)));
    const int bottom = rows.last >= rowCount ? viewport()->height()
                                             : std::min(viewport()->height(), rowY(rows.last + 1));
    if (bottom > top)
        viewport()->update(0, top, viewport()->width(), bottom - top);
}

void HtmlBox::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void HtmlBox::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        relayout();
}

bool HtmlBox::event(QEvent* event)
{
    // The platform's key bindings may differ now.
    if (event->type() == QEvent::KeyboardLayoutChange || event->type() == QEvent::ThemeChange)
        m_keys.forget();
    return QAbstractScrollArea::event(event);
}

void HtmlBox::scrollContentsBy(int dx, int dy)
{
    // What stays on screen is moved, not drawn again: only the rows scrolled in are
    // painted (the viewport is opaque, so Qt knows the rest is covered).
    // Scrolled by rows, dy counts rows: everything is painted again.
    if (!m_keepPainted && m_scroll.countsRows())
        viewport()->update();
    else if (!m_keepPainted)
        viewport()->scroll(dx, dy);
    if (QGuiApplication::focusObject() == this)
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImAnchorRectangle);
}

// ---- edits and moves, and showing what they changed ----------------------------------

void HtmlBox::reflect(const TextDocument::Change& change, TextRows::Rows selectedBefore)
{
    if (change.edits.isEmpty())
        return;
    for (const TextDocument::Edited& edit : change.edits)
        announceEdit(edit);
    m_goalX = -1;
    announceCursor();
    changed(TextRows::spanning(TextRows::spanning(m_rows.takeChanged(), selectedBefore),
                               selectionRows()));
    ensureCursorVisible();
    restartBlink();
}

void HtmlBox::reflectMove(TextRows::Rows selectedBefore)
{
    ensureCursorVisible();
    restartBlink();
    announceCursor();
    paintRows(selectedBefore);
    paintRows(selectionRows());
    startIdleWork();
}

void HtmlBox::replaceRange(qsizetype start, qsizetype end, const QString& text)
{
    // What it replaces takes whole characters; an insertion goes before the one it falls in.
    const qsizetype from = onCluster(std::min(start, end), false);
    perform([&] {
        return m_document.replaceRange(
            from, start == end ? from : onCluster(std::max(start, end), true), text);
    });
}

qsizetype HtmlBox::onCluster(qsizetype position, bool up) const
{
    position = std::clamp<qsizetype>(position, 0, m_document.size());
    const int line = m_rows.lineOf(position);
    return TextBoundaries(m_document.text(), m_rows.lineStart(line), m_rows.lineEnd(line))
        .onCluster(position, up);
}

qsizetype HtmlBox::onCodePoint(qsizetype position, bool up) const
{
    const TextStore& text = m_document.text();
    position = std::clamp<qsizetype>(position, 0, text.size());
    if (position == 0 || position == text.size() || !text.at(position).isLowSurrogate() ||
        !text.at(position - 1).isHighSurrogate())
        return position;
    return up ? position + 1 : position - 1;
}

void HtmlBox::selectClusters(qsizetype anchor, qsizetype cursor)
{
    select(onCluster(anchor, anchor > cursor), {onCluster(cursor, cursor > anchor)});
}

void HtmlBox::removeSelection()
{
    perform([&] { return m_document.replaceSelection(QString(), TextDocument::UndoAs::OwnStep); });
}

void HtmlBox::deleteTowards(Move how)
{
    perform(
        [&] { return m_document.removeTowards(target(how).position); }); // a selection goes whole
}

// Word deletes go by the text's order, as Backspace and Delete do, in a right-to-left line
// too: only the arrows move as the line runs on screen.
void HtmlBox::deleteWordBack()
{
    deleteTowards(Move::PreviousWord);
}

void HtmlBox::deleteWordForward()
{
    deleteTowards(Move::NextWord);
}

// Delete removes what shows as one character; Backspace takes back one character as typed
// (an accent typed after its letter goes alone).
void HtmlBox::deleteForward()
{
    deleteTowards(Move::NextCluster);
}

void HtmlBox::clear()
{
    perform([&] { return m_document.clear(); });
}

void HtmlBox::setPlainText(const QString& text)
{
    // Keeping the old text for screen readers copies it: only when one listens.
    perform([&] {
        return m_document.setText(text, QAccessible::isActive() ? TextDocument::OldText::Kept
                                                                : TextDocument::OldText::Dropped);
    });
}

void HtmlBox::insertPlainText(const QString& text)
{
    perform([&] { return m_document.replaceSelection(text, TextDocument::UndoAs::OwnStep); });
}

QString HtmlBox::selectedText() const
{
    return m_document.selectedText();
}

void HtmlBox::setCursorPosition(qsizetype position, bool keepAnchor)
{
    selectClusters(keepAnchor ? m_document.anchor() : position, position);
}

void HtmlBox::setCursorPlace(Place place, bool keepAnchor)
{
    select(keepAnchor ? m_document.anchor() : place.position, place);
}

void HtmlBox::select(qsizetype anchor, Place place)
{
    const TextRows::Rows before = selectionRows();
    // Up and Down go on from the column the cursor is now at, wherever it was put (by a
    // screen reader, an input method, the program); move() keeps the goal through its own.
    m_goalX = -1;
    m_document.select(anchor, place);
    reflectMove(before);
}

// Qt drops these at once unless an assistive technology is listening (on Linux, through
// AT-SPI), and nothing is copied for them then; Qt's own text widgets send the same events.
void HtmlBox::announceEdit(const TextDocument::Edited& edit)
{
    if (!QAccessible::isActive())
        return;
    const int position = toQtPosition(edit.position);
    const QString removed = edit.removedText();
    const QString inserted = edit.insertedText();
    if (removed.isEmpty()) {
        QAccessibleTextInsertEvent event(this, position, inserted);
        QAccessible::updateAccessibility(&event);
    } else if (inserted.isEmpty()) {
        QAccessibleTextRemoveEvent event(this, position, removed);
        QAccessible::updateAccessibility(&event);
    } else {
        QAccessibleTextUpdateEvent event(this, position, removed, inserted);
        QAccessible::updateAccessibility(&event);
    }
}

void HtmlBox::tellInputMethod()
{
    m_rows.hold(m_document.cursor(), m_document.anchor());
    m_inputCarets = inputCarets();
    updateMicroFocus();
}

void HtmlBox::announceCursor()
{
    tellInputMethod();
    if (!QAccessible::isActive())
        return;
    const qsizetype cursor = m_document.cursor();
    const qsizetype start = m_document.selectionStart();
    const qsizetype end = m_document.selectionEnd();
    // Every empty selection is one: a caret that moves selects nothing new.
    const std::pair selection =
        start == end ? std::pair<qsizetype, qsizetype>(-1, -1) : std::pair(start, end);
    if (selection != m_announcedSelection) {
        m_announcedSelection = selection;
        QAccessibleTextSelectionEvent event(this, toQtPosition(start), toQtPosition(end));
        event.setCursorPosition(toQtPosition(cursor));
        QAccessible::updateAccessibility(&event);
    }
    QAccessibleTextCursorEvent event(this, toQtPosition(cursor));
    QAccessible::updateAccessibility(&event);
}

void HtmlBox::undo()
{
    perform([&] { return m_document.undo(); });
}

void HtmlBox::redo()
{
    perform([&] { return m_document.redo(); });
}

namespace {

// The selection as the clipboard, the X11 selection or a drag hands it over: its pieces as
// they were when it was chosen (shared with the text, which goes on without them), made into
// one string only once another program asks for it. A paste here takes the pieces.
class SelectionData : public QMimeData {
public:
    explicit SelectionData(TextLines::Excerpt excerpt) : m_excerpt(std::move(excerpt)) {}

    const TextLines::Excerpt& excerpt() const { return m_excerpt; }
    QStringList formats() const override { return {QStringLiteral("text/plain")}; }
    bool hasFormat(const QString& type) const override { return type == u"text/plain"; }

protected:
    QVariant retrieveData(const QString& type, QMetaType) const override
    {
        if (type != u"text/plain")
            return {};
        if (m_text.isNull())
            m_text = m_excerpt.toString();
        return m_text;
    }

private:
    TextLines::Excerpt m_excerpt;
    mutable QString m_text; // once asked for
};

} // namespace

QMimeData* HtmlBox::selectionData() const
{
    return new SelectionData(m_document.excerpt(
        m_document.selectionStart(), m_document.selectionEnd() - m_document.selectionStart()));
}

void HtmlBox::copy()
{
    if (m_document.hasSelection())
        QGuiApplication::clipboard()->setMimeData(selectionData());
}

void HtmlBox::cut()
{
    copy();
    removeSelection();
}

void HtmlBox::paste()
{
    pasteFrom(QClipboard::Clipboard);
}

void HtmlBox::pasteFrom(QClipboard::Mode mode)
{
    const QMimeData* offer = QGuiApplication::clipboard()->mimeData(mode);
    if (!offer)
        return;
    // A text this program put there is taken as its pieces, with what is known of them.
    if (const auto* own = dynamic_cast<const SelectionData*>(offer)) {
        if (!own->excerpt().isEmpty())
            perform([&] {
                return m_document.replaceSelection(own->excerpt(), TextDocument::UndoAs::OwnStep);
            });
        return;
    }
    const QString text = offer->text();
    if (!text.isEmpty())
        insertPlainText(text);
    else if (offer->hasText())
        Q_EMIT clipboardUnreadable();
}

void HtmlBox::selectAll()
{
    select(0, {m_document.size()});
    publishSelection();
}

// ---- moving and keys -------------------------------------------------------------------

Place HtmlBox::target(Move how)
{
    const TextStore& text = m_document.text();
    const qsizetype at = m_document.cursor();
    const int line = m_rows.lineOf(at);
    const qsizetype lineStart = m_rows.lineStart(line);
    const qsizetype lineEnd = m_rows.lineEnd(line);
    const TextBoundaries boundaries(text, lineStart, lineEnd);
    // Arrows follow the line's direction, as in other editors: in a line that starts
    // right-to-left, Right goes back in the text.
    if (m_painter.lineIsRightToLeft(line)) {
        switch (how) {
        case Move::Left:
            how = Move::Right;
            break;
        case Move::Right:
            how = Move::Left;
            break;
        case Move::WordLeft:
            how = Move::WordRight;
            break;
        case Move::WordRight:
            how = Move::WordLeft;
            break;
        default:
            break;
        }
    }
    switch (how) {
    case Move::Left:
        return {at == lineStart ? std::max<qsizetype>(0, at - 1) : boundaries.previousCluster(at)};
    case Move::Right:
    case Move::NextCluster:
        return {at == lineEnd ? std::min(text.size(), at + 1) : boundaries.nextCluster(at)};
    case Move::PreviousCodePoint:
        return {at -
                ((at > 1 && text.at(at - 1).isLowSurrogate() && text.at(at - 2).isHighSurrogate())
                     ? 2
                     : std::min<qsizetype>(at, 1))};
    case Move::WordLeft:
    case Move::PreviousWord:
        return {at == lineStart ? std::max<qsizetype>(0, at - 1) : boundaries.previousWord(at)};
    case Move::WordRight:
    case Move::NextWord:
        return {at == lineEnd ? std::min(text.size(), at + 1) : boundaries.nextWord(at)};
    case Move::Up:
    case Move::Down:
    case Move::PageUp:
    case Move::PageDown: {
        const int steps = how == Move::Up       ? -1
                          : how == Move::Down   ? 1
                          : how == Move::PageUp ? -visibleRows()
                                                : visibleRows();
        const int row = cursorRow() + steps;
        if (row < 0)
            return {0};
        if (row >= m_rows.rowCount())
            return {text.size()};
        return m_painter.placeInRow(row, m_goalX >= 0 ? m_goalX : xOf(cursorPlace()));
    }
    case Move::RowStart: {
        const LineRow row = m_rows.lineRowOf(cursorPlace());
        return {m_rows.rowStart(row.line, row.rowInLine)};
    }
    case Move::RowEnd:
        return m_painter.rowEndPlace(m_rows.lineRowOf(cursorPlace()));
    case Move::Start:
        return {0};
    case Move::End:
        return {text.size()};
    }
    return {at};
}

void HtmlBox::move(Move how, bool keepAnchor)
{
    const bool vertical =
        how == Move::Up || how == Move::Down || how == Move::PageUp || how == Move::PageDown;
    if (vertical && m_goalX < 0)
        m_goalX = xOf(cursorPlace());
    Place place = target(how);
    if (!keepAnchor && m_document.hasSelection() && (how == Move::Left || how == Move::Right)) {
        // An arrow first collapses the selection to its side.
        const bool back = (how == Move::Left) != isRightToLeftAt(m_document.cursor());
        place = {back ? m_document.selectionStart() : m_document.selectionEnd()};
    }
    const double goal = m_goalX;
    setCursorPlace(place, keepAnchor);
    m_goalX = vertical ? goal : -1;
    if (keepAnchor)
        publishSelection();
}

void HtmlBox::keyPressEvent(QKeyEvent* event)
{
    struct MoveKey {
        QKeySequence::StandardKey key;
        Move move;
        bool select;
    };
    static constexpr MoveKey kMoves[] = {
        {QKeySequence::MoveToPreviousChar, Move::Left, false},
        {QKeySequence::MoveToNextChar, Move::Right, false},
        {QKeySequence::MoveToPreviousWord, Move::WordLeft, false},
        {QKeySequence::MoveToNextWord, Move::WordRight, false},
        {QKeySequence::MoveToPreviousLine, Move::Up, false},
        {QKeySequence::MoveToNextLine, Move::Down, false},
        {QKeySequence::MoveToStartOfLine, Move::RowStart, false},
        {QKeySequence::MoveToEndOfLine, Move::RowEnd, false},
        {QKeySequence::MoveToPreviousPage, Move::PageUp, false},
        {QKeySequence::MoveToNextPage, Move::PageDown, false},
        {QKeySequence::MoveToStartOfDocument, Move::Start, false},
        {QKeySequence::MoveToEndOfDocument, Move::End, false},
        {QKeySequence::SelectPreviousChar, Move::Left, true},
        {QKeySequence::SelectNextChar, Move::Right, true},
        {QKeySequence::SelectPreviousWord, Move::WordLeft, true},
        {QKeySequence::SelectNextWord, Move::WordRight, true},
        {QKeySequence::SelectPreviousLine, Move::Up, true},
        {QKeySequence::SelectNextLine, Move::Down, true},
        {QKeySequence::SelectStartOfLine, Move::RowStart, true},
        {QKeySequence::SelectEndOfLine, Move::RowEnd, true},
        {QKeySequence::SelectPreviousPage, Move::PageUp, true},
        {QKeySequence::SelectNextPage, Move::PageDown, true},
        {QKeySequence::SelectStartOfDocument, Move::Start, true},
        {QKeySequence::SelectEndOfDocument, Move::End, true},
    };
    struct CommandKey {
        QKeySequence::StandardKey key;
        void (HtmlBox::*command)();
    };
    static constexpr CommandKey kCommands[] = {
        {QKeySequence::Undo, &HtmlBox::undo},
        {QKeySequence::Redo, &HtmlBox::redo},
        {QKeySequence::Copy, &HtmlBox::copy},
        {QKeySequence::Cut, &HtmlBox::cut},
        {QKeySequence::Paste, &HtmlBox::paste},
        {QKeySequence::SelectAll, &HtmlBox::selectAll},
        {QKeySequence::DeleteStartOfWord, &HtmlBox::deleteWordBack},
        {QKeySequence::DeleteEndOfWord, &HtmlBox::deleteWordForward},
        {QKeySequence::Delete, &HtmlBox::deleteForward},
    };
    event->accept();
    const KeyBindings::Matches& matching = m_keys.of(*event);
    for (const MoveKey& binding : kMoves) {
        if (matching[size_t(binding.key)])
            return move(binding.move, binding.select);
    }
    for (const CommandKey& binding : kCommands) {
        if (matching[size_t(binding.key)])
            return (this->*binding.command)();
    }
    if (event->key() == Qt::Key_Backspace) {
        deleteTowards(Move::PreviousCodePoint);
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A line break ends a typing run: Undo takes the lines back one at a time.
        perform([&] {
            return m_document.replaceSelection(QStringLiteral("\n"), TextDocument::UndoAs::OwnStep);
        });
    } else if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::ControlModifier) {
        perform([&] {
            return m_document.replaceSelection(QStringLiteral("\t"), TextDocument::UndoAs::Typing);
        });
    } else if (isTyped(*event)) {
        perform([&] {
            return m_document.replaceSelection(event->text(), TextDocument::UndoAs::Typing);
        });
    } else {
        event->ignore();
    }
}

void HtmlBox::inputMethodEvent(QInputMethodEvent* event)
{
    const bool composing = event->preeditString() != m_painter.preedit().text;
    if (!event->commitString().isEmpty() || event->replacementLength() > 0 ||
        (composing && m_document.hasSelection())) {
        // What the input method gives replaces the selection, or the text it names around
        // the cursor: whole code points, though parts of a cluster (a Thai engine puts
        // right the tone mark it just gave). What ends a composition, or changes text
        // already there, is a step of its own for Undo; a plain commit is typing.
        const bool converted =
            !m_painter.preedit().text.isEmpty() || event->replacementLength() > 0;
        removeSelection();
        const qsizetype begin = m_document.cursor() + event->replacementStart();
        const qsizetype from = onCodePoint(begin, false);
        const qsizetype to = std::max(from, onCodePoint(begin + event->replacementLength(), true));
        perform([&] {
            return m_document.replace(from, to - from, event->commitString(),
                                      converted ? TextDocument::UndoAs::OwnStep
                                                : TextDocument::UndoAs::Typing);
        });
    }

    // Every range the input method gives is kept inside what it composes: QTextLayout
    // trusts them.
    const qint64 preeditSize = event->preeditString().size();
    RowPainter::Preedit preedit{event->preeditString(), int(preeditSize), true, {}};
    for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
        const qint64 start = std::clamp<qint64>(attribute.start, 0, preeditSize);
        const qint64 end =
            std::clamp<qint64>(qint64(attribute.start) + attribute.length, start, preeditSize);
        if (attribute.type == QInputMethodEvent::Cursor) {
            preedit.cursor = int(start);
            preedit.cursorShown = attribute.length != 0;
        } else if (attribute.type == QInputMethodEvent::TextFormat) {
            const QTextCharFormat format =
                qvariant_cast<QTextFormat>(attribute.value).toCharFormat();
            if (format.isValid() && end > start)
                preedit.formats.append({int(start), int(end - start), format});
        }
    }
    m_painter.setPreedit(std::move(preedit));
    for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Selection) {
            // Counted from the start of the surrounding text this box gave.
            const qsizetype base = surroundingStart();
            selectClusters(base + attribute.start, base + attribute.start + attribute.length);
        }
    }
    changed();
    ensureCursorVisible();
    tellInputMethod();
    event->accept();
}

qsizetype HtmlBox::surroundingStart() const
{
    // A window of the line around the cursor, not the whole line: input methods ask for it
    // on every key, and a line may be a hundred megabytes long.
    const qsizetype lineStart = m_rows.lineStart(m_rows.lineOf(m_document.cursor()));
    return std::max(lineStart, m_document.selectionStart() - kSurrounding);
}

QVariant HtmlBox::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const qsizetype start = surroundingStart();
    const qsizetype cursor = m_document.cursor();
    const qsizetype anchor = m_document.anchor();
    const qsizetype end =
        std::min(m_rows.lineEnd(m_rows.lineOf(cursor)), m_document.selectionEnd() + kSurrounding);
    const TextStore& text = m_document.text();
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    // As last told: working them out may lay out and wrap rows, which a question does not.
    case Qt::ImCursorRectangle:
        return caretRect(m_inputCarets.cursor).translated(viewport()->pos());
    case Qt::ImAnchorRectangle:
        return caretRect(m_inputCarets.anchor).translated(viewport()->pos());
    case Qt::ImFont:
        return font();
    case Qt::ImAbsolutePosition:
        return toQtPosition(cursor);
    case Qt::ImCursorPosition:
        return int(cursor - start);
    case Qt::ImAnchorPosition:
        return int(std::clamp(anchor, start, end) - start);
    case Qt::ImSurroundingText:
        return text.mid(start, end - start);
    case Qt::ImTextBeforeCursor:
        return text.mid(start, cursor - start);
    case Qt::ImTextAfterCursor:
        return text.mid(cursor, end - cursor);
    case Qt::ImCurrentSelection:
        return selectedText();
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void HtmlBox::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    restartBlink();
}

void HtmlBox::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    m_blink.stop();
    m_cursorShown = false;
    viewport()->update();
}

void HtmlBox::restartBlink()
{
    m_cursorShown = hasFocus();
    const int period = QApplication::cursorFlashTime() / 2;
    if (hasFocus() && period > 0)
        m_blink.start(period, this);
    else
        m_blink.stop();
    // The cursor's row: found without laying it out, which painting does anyway.
    viewport()->update(0, rowY(cursorRow()), viewport()->width(), cursorRowHeight());
}

void HtmlBox::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_autoScroll.timerId()) {
        const int y = m_lastMousePoint.y();
        const int step = y < 0 ? y : y - viewport()->height();
        scrollBy(std::clamp(step, -3 * rowHeight(), 3 * rowHeight()));
        const QPoint inside(m_lastMousePoint.x(), std::clamp(y, 0, viewport()->height() - 1));
        extendSelectionTo(inside);
        return;
    }
    if (event->timerId() == m_tripleClick.timerId()) {
        m_tripleClick.stop();
        return;
    }
    if (event->timerId() == m_idleWork.timerId())
        return idleWork();
    if (event->timerId() != m_blink.timerId())
        return QAbstractScrollArea::timerEvent(event);
    m_cursorShown = !m_cursorShown;
    viewport()->update(cursorRect().adjusted(-2, 0, 2, 0));
}

bool HtmlBox::hasIdleWork() const
{
    return m_rows.hasPendingRows() || !m_rows.editIsPrepared(m_document.cursor());
}

void HtmlBox::startIdleWork()
{
    if (!m_idleWork.isActive() && hasIdleWork())
        m_idleWork.start(0, this);
}

void HtmlBox::idleWork()
{
    // The text at the top of the box stays where it is while rows above it change.
    const qint64 scroll = scrolledTo();
    const int topRow = std::min(m_rows.rowAtY(scroll), m_rows.rowCount() - 1);
    const Place top = m_painter.placeInRow(topRow, 0);
    const qint64 offset = scroll - m_rows.rowTop(topRow);
    QElapsedTimer spent;
    spent.start();
    // A key waits no longer than this. The text comes to the cursor first, a step at a
    // time, so that the first key there is quick; and is ready there again after wrapping.
    m_rows.prepareEditAt(m_document.cursor());
    const std::vector<qsizetype> shownBefore = shownRows();
    bool more = true;
    while (more && spent.elapsed() < 4)
        more = m_rows.wrapPending(TextRows::kWrapBudget);
    m_rows.prepareEditAt(m_document.cursor());
    if (!hasIdleWork())
        m_idleWork.stop();
    // Rows wrapped above the cursor or around it move it in the text; the input method is
    // told where it is before the box scrolls to keep the screen as it was.
    const InputCarets carets = inputCarets();
    const bool caretsMoved = carets != m_inputCarets;
    m_inputCarets = carets;
    // The rows above the screen may change in number: the scroll range follows, the text
    // at the top stays, and the box is painted again only when the rows on screen changed.
    m_keepPainted = true;
    {
        const SteadyScrollBar::Batch once(m_scrollBar);
        changed(TextRows::Rows{}); // none painted here
        if (scroll > 0)
            scrollTo(m_rows.rowTop(m_rows.rowOf(top)) + offset + kMargin);
    }
    m_keepPainted = false;
    if (shownRows() != shownBefore)
        viewport()->update();
    if (caretsMoved)
        updateMicroFocus();
}

} // namespace orvak
