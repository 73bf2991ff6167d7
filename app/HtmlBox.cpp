/*
 * Draws and edits plain text in a scroll area, wrapping long lines into rows on screen without
 * adding breaks to the text. m_model holds the text and its division into rows; a row is laid out
 * afresh when it is painted or when a position and an x must be converted. User edits go through
 * replace(), which records an Edit for undo, moves the cursor and updates the scroll range.
 * m_cursor and m_anchor bound the selection and are equal when there is none. relayout() must run
 * before rowHeight() is used, since it creates m_advances.
 */
#include "HtmlBox.h"

#include "HtmlBoxAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace orvak {
namespace {

// Gap in pixels around the text. Painting, hit testing and scrolling must share it, or clicks
// would miss the characters drawn.
constexpr int kMargin = 4;

// Shared by word moves and double click: a-b_2 holds the words a and b_2, since the underscore
// counts and the hyphen doesn't.
bool isWordChar(QChar ch)
{
    return ch.isLetterOrNumber() || ch == u'_';
}

// The kind of character a word move skips over together.
int classOf(QChar ch)
{
    // A '\n' is white space too, so target() has to test for it separately to stop at line ends.
    if (ch.isSpace())
        return 0;
    // In "x += 1" the classes run 1, 0, 2, 0, 1, so a word move crosses += in one go.
    return isWordChar(ch) ? 1 : 2;
}

// Every line break of a given text (CR LF, a lone CR, U+2028, U+2029) as the one '\n' the
// box keeps between lines.
QString withLineFeeds(QString text)
{
    // Must come before the lone CR: otherwise "a\r\nb" would turn into "a\n\nb", with an empty
    // line too many.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

} // namespace

HtmlBox::HtmlBox(QWidget* parent) : QAbstractScrollArea(parent)
{
    // A function-local static, so the factory is installed once, with the first box, however many
    // are made.
    static const bool accessible = [] {
        QAccessible::installFactory(&htmlBoxAccessible);
        return true;
    }();
    Q_UNUSED(accessible);
    // With the bar permanently shown, the width for wrapping doesn't change when the text outgrows
    // the view. A bar that came and went would re-wrap the rows that decide whether it is needed.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    // paintEvent() fills the background itself.
    viewport()->setAutoFillBackground(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);

    QPalette colours = palette();
    // The Disabled group is left out, so a disabled box keeps the palette's own colours.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Base, QColor(0, 0, 0));
        colours.setColor(group, QPalette::Text, QColor(255, 255, 0));
    }
    setPalette(colours);
    // Creates m_advances, which rowHeight() and rowLayout() dereference without a check.
    relayout();
}

HtmlBox::~HtmlBox() = default;

int HtmlBox::rowHeight() const
{
    // Rounded up so that rows start on whole pixels without overlapping: a spacing of 14.2 gives
    // 15. The minimum of 1 matters because other methods divide by this height.
    return std::max(1, int(std::ceil(m_advances->lineSpacing())));
}

int HtmlBox::visibleRows() const
{
    // Counts whole rows for a page move. At least 1, so Page Up and Page Down still move in a very
    // low window.
    return std::max(1, (viewport()->height() - kMargin) / rowHeight());
}

void HtmlBox::relayout()
{
    // The model gets a plain pointer to this object, so a new font or width must go through here,
    // where both are replaced together.
    m_advances = std::make_unique<Advances>(font());
    // Takes off both margins and one more pixel, the cursor's width, so the cursor fits after the
    // last character of a full row. A viewport 500 wide leaves 491 for text.
    m_model.setLayout(m_advances.get(), viewport()->width() - 2 * kMargin - 1);
    changed();
}

void HtmlBox::changed()
{
    // With 100 rows of 15 pixels the content is 1508 high; in a viewport of 400 the bar then runs
    // from 0 to 1108. Text that fits gives a range of 0 to 0.
    const int content = m_model.rowCount() * rowHeight() + 2 * kMargin;
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(rowHeight());
    verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
    viewport()->update();
}

void HtmlBox::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A new width moves the wrap points, so the rows are worked out again, not just repainted.
    relayout();
}

void HtmlBox::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    // Tested after the base class has handled the event. Row height and wrapping both depend on
    // the font.
    if (event->type() == QEvent::FontChange)
        relayout();
}

void HtmlBox::scrollContentsBy(int, int)
{
    // Repaints instead of shifting pixels, because paintEvent() reads the scroll value itself.
    viewport()->update();
}

// ---- editing -------------------------------------------------------------------------

void HtmlBox::replace(qsizetype position, qsizetype removed, const QString& inserted, bool typing)
{
    // Must be filled in before the model changes: it saves the text about to be removed and the
    // cursor and anchor that undo() restores. For inserted text the length is enough, as the text
    // can be read back from the model.
    Edit edit{position,        m_model.text().mid(position, removed),
              inserted.size(), QString(),
              m_cursor,        m_anchor,
              typing};
    m_model.replace(position, removed, inserted);
    // Undone edits hold positions in the text as it was, which no longer fit after a new edit.
    m_redo.clear();
    // Typing runs and runs of Backspace or Delete are taken back as one.
    Edit* last = m_undo.empty() || !m_undo.back().typing || !typing ? nullptr : &m_undo.back();
    // Replacing a selection is neither typed nor deleted, so it gets an entry of its own.
    const bool typed = removed == 0 && !inserted.isEmpty();
    const bool deleted = removed > 0 && inserted.isEmpty();
    // Typing joins when it starts where the last run ended: a run at 5 with length 3 is extended
    // by a character at 8, but not by one at 4.
    if (last && typed && last->removed.isEmpty() &&
        last->position + last->insertedLength == position) {
        last->insertedLength += inserted.size();
    } else if (last && deleted && last->insertedLength == 0 &&
               position + removed == last->position) {
        // Backspace works leftwards: after removing position 9 it removes 8, and 8 + 1 == 9. The
        // new character stood before the earlier ones, so it goes in front and the entry's start
        // moves back.
        last->removed.prepend(edit.removed);
        last->position = position;
    } else if (last && deleted && last->insertedLength == 0 && position == last->position) {
        // Delete stays at the same position while the text closes up, so its characters follow in
        // order.
        last->removed.append(edit.removed);
    } else {
        m_undo.push_back(std::move(edit));
    }
    // The cursor lands after the inserted text with nothing selected, and the x remembered for
    // vertical moves is dropped.
    m_cursor = m_anchor = position + inserted.size();
    m_goalX = -1;
    // Comes before ensureCursorVisible(): the scroll bar would refuse a value beyond its old range
    // when the edit has added rows.
    changed();
    ensureCursorVisible();
    restartBlink();
}

void HtmlBox::removeSelection()
{
    if (m_cursor != m_anchor) {
        // The cursor may lie on either side of the anchor, so the lower one is the start.
        const qsizetype from = std::min(m_cursor, m_anchor);
        replace(from, std::abs(m_cursor - m_anchor), QString(), false);
    }
}

void HtmlBox::deleteTowards(Move how)
{
    if (m_cursor != m_anchor)
        return removeSelection();
    // The key's movement decides how much is deleted, so Backspace removes a surrogate pair whole.
    // At the start or end of the text the target is the cursor itself and nothing is recorded.
    const qsizetype to = target(how);
    if (to != m_cursor)
        replace(std::min(to, m_cursor), std::abs(to - m_cursor), QString(), true);
}

void HtmlBox::Clear()
{
    // An empty box is left alone, so that Undo doesn't gain a step that does nothing.
    if (m_model.size() > 0)
        replace(0, m_model.size(), QString(), false);
}

void HtmlBox::setPlainText(const QString& text)
{
    // Keeping the old text for screen readers would copy it: only when one listens.
    const QString old = QAccessible::isActive() ? m_model.text() : QString();
    // Goes to the model directly, not through replace(), so loading a text can't be undone. Both
    // histories are cleared below because their positions belong to the old text.
    m_model.replace(0, m_model.size(), withLineFeeds(text));
    announceEdit(0, old, m_model.text());
    m_undo.clear();
    m_redo.clear();
    m_cursor = m_anchor = 0;
    m_goalX = -1;
    verticalScrollBar()->setValue(0);
    changed();
}

void HtmlBox::insertPlainText(const QString& text)
{
    // Puts the text in place of the selection, or at the cursor if there is none, as one undo step
    // that later typing doesn't join.
    const qsizetype from = std::min(m_cursor, m_anchor);
    replace(from, std::abs(m_cursor - m_anchor), withLineFeeds(text), false);
}

QString HtmlBox::selectedText() const
{
    // Without a selection the length is 0 and the result is empty.
    return m_model.text().mid(std::min(m_cursor, m_anchor), std::abs(m_cursor - m_anchor));
}

void HtmlBox::setCursorPosition(qsizetype position, bool keepAnchor)
{
    // Positions outside the text are brought to its nearest end. With keepAnchor the anchor stays
    // and the selection stretches to the new position.
    m_cursor = std::clamp<qsizetype>(position, 0, m_model.size());
    if (!keepAnchor)
        m_anchor = m_cursor;
    ensureCursorVisible();
    restartBlink();
    announceCursor();
    viewport()->update();
}

// Qt drops these at once unless an assistive technology is listening (on Linux, through
// AT-SPI); Qt's own text widgets send the same two events.
void HtmlBox::announceEdit(qsizetype position, const QString& removed, const QString& inserted)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleTextUpdateEvent event(this, int(position), removed, inserted);
    QAccessible::updateAccessibility(&event);
}

void HtmlBox::announceCursor()
{
    if (!QAccessible::isActive())
        return;
    QAccessibleTextCursorEvent event(this, int(m_cursor));
    QAccessible::updateAccessibility(&event);
}

void HtmlBox::undo()
{
    if (m_undo.empty())
        return;
    Edit edit = std::move(m_undo.back());
    m_undo.pop_back();
    // Read back before the model changes, since the entry kept just the length; redo() needs the
    // characters. For "abc" typed at 5, this takes 3 characters from 5, and the next line puts the
    // removed text, here empty, in their place.
    edit.inserted = m_model.text().mid(edit.position, edit.insertedLength);
    m_model.replace(edit.position, edit.insertedLength, edit.removed);
    announceEdit(edit.position, edit.inserted, edit.removed);
    // Restores the cursor and selection from before the edit, for a merged run those from before
    // its first key.
    m_cursor = std::min(edit.cursorBefore, m_model.size());
    m_anchor = std::min(edit.anchorBefore, m_model.size());
    m_redo.push_back(std::move(edit));
    changed();
    ensureCursorVisible();
}

void HtmlBox::redo()
{
    if (m_redo.empty())
        return;
    Edit edit = std::move(m_redo.back());
    m_redo.pop_back();
    // The mirror of undo(): the removed text is in the document again, so its length is what must
    // be replaced.
    m_model.replace(edit.position, edit.removed.size(), edit.inserted);
    announceEdit(edit.position, edit.removed, edit.inserted);
    // The text is back in the model and insertedLength describes it, so the copy can go.
    edit.inserted.clear();
    // Keeps later typing from being merged into a redone step.
    edit.typing = false;
    m_cursor = m_anchor = edit.position + edit.insertedLength;
    m_undo.push_back(std::move(edit));
    changed();
    ensureCursorVisible();
}

void HtmlBox::copy()
{
    // Without a selection the clipboard keeps what it had.
    if (m_cursor != m_anchor)
        QGuiApplication::clipboard()->setText(selectedText());
}

void HtmlBox::cut()
{
    // Copying must come first, while the text is still there. Without a selection both calls do
    // nothing.
    copy();
    removeSelection();
}

void HtmlBox::paste()
{
    const QString text = QGuiApplication::clipboard()->text();
    if (!text.isEmpty())
        insertPlainText(text);
}

void HtmlBox::selectAll()
{
    // Puts the cursor at the end without calling ensureCursorVisible(), so the view stays where
    // the user was reading.
    m_anchor = 0;
    m_cursor = m_model.size();
    viewport()->update();
}

// ---- rows and positions --------------------------------------------------------------

std::pair<int, int> HtmlBox::rowOf(qsizetype position) const
{
    const int line = m_model.lineOf(position);
    const std::vector<qsizetype>& starts = m_model.rowStarts(line);
    // Finds the last row starting at or before the position. With starts 0, 40 and 80, position 40
    // gives row 1, not row 0: a wrap point belongs to the row it begins. Row starts are positions
    // in the whole text.
    const auto after = std::upper_bound(starts.begin(), starts.end(), position);
    return {line, int(after - starts.begin()) - 1};
}

int HtmlBox::rowIndexOf(qsizetype position) const
{
    const auto [line, row] = rowOf(position);
    // Turns a row within its line into a row of the whole text: row 1 of a line with 3 rows above
    // it is row 4.
    return m_model.rowsBefore(line) + row;
}

std::unique_ptr<QTextLayout> HtmlBox::rowLayout(int line, int rowInLine) const
{
    const qsizetype start = m_model.rowStarts(line)[size_t(rowInLine)];
    const qsizetype end = m_model.rowEnd(line, rowInLine);
    // Holds the text of just this row, so positions in the layout count from the row's start and
    // callers must subtract or add that start.
    auto layout = std::make_unique<QTextLayout>(m_model.text().mid(start, end - start), font());
    QTextOption option;
    // The model has already chosen where rows break. No wrapping and a huge line width keep Qt
    // from breaking the row a second time.
    option.setWrapMode(QTextOption::NoWrap);
    // Uses the tab width from m_advances, so that tabs are drawn in line with the measurements
    // behind the wrapping.
    option.setTabStopDistance(m_advances->tabStop());
    layout->setTextOption(option);
    // Keeps the shaped text after endLayout(), as callers draw it or query it at once.
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine row = layout->createLine();
    if (row.isValid())
        row.setLineWidth(1e6);
    layout->endLayout();
    return layout;
}

double HtmlBox::xOf(qsizetype position) const
{
    const auto [line, row] = rowOf(position);
    const auto layout = rowLayout(line, row);
    // Measured from the start of the text area; cursorRect() adds the margin.
    return layout->lineAt(0).cursorToX(int(position - m_model.rowStarts(line)[size_t(row)]));
}

qsizetype HtmlBox::positionInRow(int row, double x) const
{
    // Needs at least one row, since the upper bound would otherwise lie below the lower one.
    row = std::clamp(row, 0, m_model.rowCount() - 1);
    const int line = m_model.lineOfRow(row);
    const int rowInLine = row - m_model.rowsBefore(line);
    const qsizetype start = m_model.rowStarts(line)[size_t(rowInLine)];
    const auto layout = rowLayout(line, rowInLine);
    // The upper limit stays well below the line width of 1e6 set in rowLayout() and avoids extreme
    // values.
    const qsizetype position = start + layout->lineAt(0).xToCursor(std::clamp(x, 0.0, 1e5));
    // Keeps a click to the right of a wrapped row on that row instead of the start of the next.
    return std::clamp(position, start, rowEndPosition(line, rowInLine));
}

qsizetype HtmlBox::rowEndPosition(int line, int rowInLine) const
{
    // A wrapped row's end is the next row's start, which shows on the next row: the last
    // place on this one is before its last character.
    const qsizetype start = m_model.rowStarts(line)[size_t(rowInLine)];
    const qsizetype end = m_model.rowEnd(line, rowInLine);
    // For a wrapped row from 40 to 80 this gives 79; for the line's last row, from 80 to 95, it
    // gives 95. An empty row gives its start.
    return rowInLine + 1 < m_model.rowsIn(line) && end > start ? end - 1 : end;
}

qsizetype HtmlBox::positionAt(QPoint point) const
{
    // From viewport to content coordinates: y 20 with the bar at 30 is 46, which is row 3 at a
    // height of 15.
    const int y = point.y() + verticalScrollBar()->value() - kMargin;
    const int row = y < 0 ? 0 : y / rowHeight();
    // Below the last row the end of the text is meant, whatever the x.
    if (row >= m_model.rowCount())
        return m_model.size();
    return positionInRow(row, point.x() - kMargin);
}

QRect HtmlBox::cursorRect() const
{
    // In viewport coordinates, so the rectangle can lie outside the view when the cursor is
    // scrolled away.
    const int y = kMargin + rowIndexOf(m_cursor) * rowHeight() - verticalScrollBar()->value();
    return QRect(kMargin + int(xOf(m_cursor)), y, 1, rowHeight());
}

void HtmlBox::ensureCursorVisible()
{
    const int top = kMargin + rowIndexOf(m_cursor) * rowHeight();
    QScrollBar* bar = verticalScrollBar();
    // Scrolls just far enough to show the row. Row 30 at a height of 15 has its top at 454, so a
    // viewport of 400 is scrolled to 454 + 15 + 4 - 400 = 73. For row 0 the result is 0, which
    // shows the upper margin too.
    if (top < bar->value() + kMargin)
        bar->setValue(top - kMargin);
    else if (top + rowHeight() > bar->value() + viewport()->height() - kMargin)
        bar->setValue(top + rowHeight() + kMargin - viewport()->height());
}

// ---- moving ------------------------------------------------------------------------------

qsizetype HtmlBox::target(Move how) const
{
    const QString& text = m_model.text();
    qsizetype at = m_cursor;
    switch (how) {
    case Move::Left:
        // A character beyond U+FFFF is two QChars; stepping over both keeps the cursor from
        // landing inside it.
        if (at > 0)
            at -=
                (at > 1 && text[at - 1].isLowSurrogate() && text[at - 2].isHighSurrogate()) ? 2 : 1;
        return at;
    case Move::Right:
        if (at < text.size())
            at += (text[at].isHighSurrogate() && at + 1 < text.size() &&
                   text[at + 1].isLowSurrogate())
                      ? 2
                      : 1;
        return at;
    case Move::WordLeft: {
        // Blanks before the cursor are skipped first, then one run of a single class: in "foo bar
        // " the move from 9 passes 7 and ends at 4.
        while (at > 0 && text[at - 1].isSpace() && text[at - 1] != u'\n')
            --at;
        // A line break is a stop of its own. If blanks were skipped, the cursor halts at the
        // line's start; if it was already there, it steps over the break.
        if (at > 0 && text[at - 1] == u'\n')
            return at == m_cursor ? at - 1 : at;
        const int kind = at > 0 ? classOf(text[at - 1]) : 0;
        while (at > 0 && classOf(text[at - 1]) == kind && kind != 0)
            --at;
        return at;
    }
    case Move::WordRight: {
        if (at < text.size() && text[at] == u'\n')
            return at + 1;
        // The reverse order of WordLeft: first the run, then the blanks after it, so in "foo  bar"
        // the move from 0 ends at 5, where the next word begins.
        const int kind = at < text.size() ? classOf(text[at]) : 0;
        while (at < text.size() && classOf(text[at]) == kind && kind != 0)
            ++at;
        while (at < text.size() && text[at].isSpace() && text[at] != u'\n')
            ++at;
        return at;
    }
    case Move::Up:
    case Move::Down:
    case Move::PageUp:
    case Move::PageDown: {
        const int steps = how == Move::Up       ? -1
                          : how == Move::Down   ? 1
                          : how == Move::PageUp ? -visibleRows()
                                                : visibleRows();
        // Counts rows on screen, so Down in a wrapped line goes to its next row. Past the first or
        // last row the result is the start or end of the text.
        const int row = rowIndexOf(at) + steps;
        if (row < 0)
            return 0;
        if (row >= m_model.rowCount())
            return text.size();
        // The remembered x wins over the cursor's own; a negative m_goalX means none is set.
        return positionInRow(row, m_goalX >= 0 ? m_goalX : xOf(at));
    }
    case Move::RowStart: {
        const auto [line, row] = rowOf(at);
        return m_model.rowStarts(line)[size_t(row)];
    }
    case Move::RowEnd: {
        const auto [line, row] = rowOf(at);
        return rowEndPosition(line, row);
    }
    case Move::Start:
        return 0;
    case Move::End:
        return text.size();
    }
    return at;
}

void HtmlBox::move(Move how, bool keepAnchor)
{
    const bool vertical =
        how == Move::Up || how == Move::Down || how == Move::PageUp || how == Move::PageDown;
    // Remembered at the first vertical move and kept through those that follow, so going from x
    // 200 through a short row to a long one returns to 200. Other moves drop it below.
    if (vertical && m_goalX < 0)
        m_goalX = xOf(m_cursor);
    if (!keepAnchor && m_cursor != m_anchor && (how == Move::Left || how == Move::Right)) {
        // An arrow first collapses the selection to its side.
        m_cursor = how == Move::Left ? std::min(m_cursor, m_anchor) : std::max(m_cursor, m_anchor);
    } else {
        m_cursor = target(how);
    }
    if (!keepAnchor)
        m_anchor = m_cursor;
    if (!vertical)
        m_goalX = -1;
    ensureCursorVisible();
    restartBlink();
    announceCursor();
    viewport()->update();
}

void HtmlBox::keyPressEvent(QKeyEvent* event)
{
    struct Binding {
        QKeySequence::StandardKey key;
        Move move;
        bool select;
    };
    // StandardKey covers the platform's own key combinations. The table is tried first, so a key
    // found here doesn't reach the editing branches.
    static const Binding bindings[] = {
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
    for (const Binding& binding : bindings) {
        if (event->matches(binding.key)) {
            move(binding.move, binding.select);
            return;
        }
    }
    if (event->matches(QKeySequence::Undo)) {
        undo();
    } else if (event->matches(QKeySequence::Redo)) {
        redo();
    } else if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::Cut)) {
        cut();
    } else if (event->matches(QKeySequence::Paste)) {
        paste();
    } else if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else if (event->matches(QKeySequence::DeleteStartOfWord) ||
               event->matches(QKeySequence::DeleteEndOfWord)) {
        // Tested before plain Backspace below, which looks at the key alone and would otherwise
        // take Ctrl+Backspace as well.
        deleteTowards(event->matches(QKeySequence::DeleteStartOfWord) ? Move::WordLeft
                                                                      : Move::WordRight);
    } else if (event->key() == Qt::Key_Backspace || event->matches(QKeySequence::Delete)) {
        deleteTowards(event->key() == Qt::Key_Backspace ? Move::Left : Move::Right);
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A line break ends a typing run: Undo takes the lines back one at a time.
        const qsizetype from = std::min(m_cursor, m_anchor);
        replace(from, std::abs(m_cursor - m_anchor), QStringLiteral("\n"), false);
    } else if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::ControlModifier) {
        const qsizetype from = std::min(m_cursor, m_anchor);
        // Passed as typing, so the tab joins the run of characters around it for Undo.
        replace(from, std::abs(m_cursor - m_anchor), QStringLiteral("\t"), true);
    } else if (const QString text = event->text();
               !text.isEmpty() && (text.front().isPrint() || text.front().isSurrogate()) &&
               !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        // Half of a surrogate pair isn't printable by itself, hence the separate test above. Ctrl
        // and Alt are excluded so that shortcuts don't type letters.
        const qsizetype from = std::min(m_cursor, m_anchor);
        replace(from, std::abs(m_cursor - m_anchor), text, true);
    } else {
        // Unused keys go on to the parent widget.
        event->ignore();
        return;
    }
    event->accept();
}

void HtmlBox::inputMethodEvent(QInputMethodEvent* event)
{
    // Committed text replaces the selection and forms an undo step of its own.
    if (!event->commitString().isEmpty())
        insertPlainText(event->commitString());
    event->accept();
}

QVariant HtmlBox::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // The input method sees the cursor's line, not the whole text, so the positions below count
    // from that line's start.
    const int line = m_model.lineOf(m_cursor);
    const qsizetype start = m_model.lineStart(line);
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        // cursorRect() is relative to the viewport, while the query is answered for the whole
        // widget.
        return cursorRect().translated(viewport()->pos());
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return int(m_cursor - start);
    case Qt::ImAnchorPosition:
        // An anchor in another line is moved to the nearer end of this one: with a line from 20 to
        // 30, an anchor at 5 is reported as 0 and one at 50 as 10.
        return int(std::clamp(m_anchor, start, m_model.lineEnd(line)) - start);
    case Qt::ImSurroundingText:
        return m_model.text().mid(start, m_model.lineEnd(line) - start);
    case Qt::ImCurrentSelection:
        return selectedText();
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// ---- mouse, focus, menu -------------------------------------------------------------

void HtmlBox::mousePressEvent(QMouseEvent* event)
{
    // Other buttons leave the selection alone, so the context menu can still act on it.
    if (event->button() != Qt::LeftButton)
        return;
    setCursorPosition(positionAt(event->position().toPoint()),
                      event->modifiers() & Qt::ShiftModifier);
    m_goalX = -1;
}

void HtmlBox::mouseMoveEvent(QMouseEvent* event)
{
    // The anchor stays where the button went down. Dragging beyond the edge scrolls, because
    // setCursorPosition() brings the cursor into view.
    if (event->buttons() & Qt::LeftButton)
        setCursorPosition(positionAt(event->position().toPoint()), true);
}

void HtmlBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QString& text = m_model.text();
    qsizetype from = positionAt(event->position().toPoint());
    qsizetype to = from;
    // Grows both ways from the click, so a click just after a word still selects it. With no word
    // character on either side, from and to stay equal and nothing is selected.
    while (from > 0 && isWordChar(text[from - 1]))
        --from;
    while (to < text.size() && isWordChar(text[to]))
        ++to;
    m_anchor = from;
    m_cursor = to;
    viewport()->update();
}

void HtmlBox::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    const bool selected = m_cursor != m_anchor;
    // Entries are enabled by the state at this moment, before exec() shows the menu.
    menu.addAction(tr("&Undo"), this, &HtmlBox::undo)->setEnabled(!m_undo.empty());
    menu.addAction(tr("&Redo"), this, &HtmlBox::redo)->setEnabled(!m_redo.empty());
    menu.addSeparator();
    menu.addAction(tr("Cu&t"), this, &HtmlBox::cut)->setEnabled(selected);
    menu.addAction(tr("&Copy"), this, &HtmlBox::copy)->setEnabled(selected);
    menu.addAction(tr("&Paste"), this, &HtmlBox::paste)
        ->setEnabled(!QGuiApplication::clipboard()->text().isEmpty());
    menu.addAction(tr("Delete"), this, &HtmlBox::removeSelection)->setEnabled(selected);
    menu.addSeparator();
    menu.addAction(tr("Select All"), this, &HtmlBox::selectAll)->setEnabled(m_model.size() > 0);
    menu.exec(event->globalPos());
}

void HtmlBox::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

void HtmlBox::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

void HtmlBox::dropEvent(QDropEvent* event)
{
    // Dropped text goes where it is dropped, like pasted text.
    if (!event->mimeData()->hasText())
        return;
    // Drops the old selection as well, so the insertion below doesn't replace it.
    setCursorPosition(positionAt(event->position().toPoint()));
    insertPlainText(event->mimeData()->text());
    event->acceptProposedAction();
}

void HtmlBox::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    restartBlink();
}

void HtmlBox::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    // Without focus the cursor is hidden and the timer rests until focusInEvent() restarts it.
    m_blink.stop();
    m_cursorShown = false;
    viewport()->update();
}

void HtmlBox::restartBlink()
{
    // Shows the cursor at once, so it stays visible while keys are being pressed.
    m_cursorShown = hasFocus();
    // The flash time covers on and off together: 1000 ms means a change every 500. At 0 or less
    // the timer stays off and the cursor is shown steadily.
    const int period = QApplication::cursorFlashTime() / 2;
    if (hasFocus() && period > 0)
        m_blink.start(period, this);
    else
        m_blink.stop();
    // Repaints a strip slightly wider than the cursor, not the whole view.
    viewport()->update(cursorRect().adjusted(-2, 0, 2, 0));
}

void HtmlBox::timerEvent(QTimerEvent* event)
{
    // Timers that aren't the blink timer belong to the base class.
    if (event->timerId() != m_blink.timerId())
        return QAbstractScrollArea::timerEvent(event);
    m_cursorShown = !m_cursorShown;
    viewport()->update(cursorRect().adjusted(-2, 0, 2, 0));
}

// ---- painting -----------------------------------------------------------------------------

void HtmlBox::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().color(QPalette::Base));
    painter.setPen(palette().color(QPalette::Text));
    painter.setFont(font());

    const int height = rowHeight();
    const int scroll = verticalScrollBar()->value();
    // Limits the work to the rows touching the area to repaint: for y 30 to 59, scrolled by 45
    // with rows of 15, those are rows 4 to 6.
    const int first = std::max(0, (event->rect().top() + scroll - kMargin) / height);
    const int last =
        std::min(m_model.rowCount() - 1, (event->rect().bottom() + scroll - kMargin) / height);
    const qsizetype selectionStart = std::min(m_cursor, m_anchor);
    const qsizetype selectionEnd = std::max(m_cursor, m_anchor);
    QTextCharFormat selected;
    selected.setBackground(palette().brush(QPalette::Highlight));
    selected.setForeground(palette().brush(QPalette::HighlightedText));

    for (int row = first; row <= last; ++row) {
        const int line = m_model.lineOfRow(row);
        const int rowInLine = row - m_model.rowsBefore(line);
        const qsizetype start = m_model.rowStarts(line)[size_t(rowInLine)];
        const qsizetype end = m_model.rowEnd(line, rowInLine);
        const auto layout = rowLayout(line, rowInLine);
        const QPointF origin(kMargin, kMargin + row * height - scroll);
        QList<QTextLayout::FormatRange> selections;
        // The selection is cut to this row and made relative to its start: 5 to 12 on a row from
        // 10 to 20 becomes offset 0, length 2.
        if (selectionStart < end && selectionEnd > start) {
            const qsizetype from = std::max(selectionStart, start);
            selections.append(
                {int(from - start), int(std::min(selectionEnd, end) - from), selected});
        }
        layout->draw(&painter, origin, selections);
        // A selected line break has no glyph, so a block half a row high in width marks it after
        // the text. It applies to the last row of a line, as a wrapped row ends without a break.
        const bool selectsBreak =
            selectionStart <= end && selectionEnd > end && rowInLine + 1 == m_model.rowsIn(line);
        if (selectsBreak) {
            const double x = kMargin + layout->lineAt(0).naturalTextWidth();
            painter.fillRect(QRectF(x, origin.y(), height / 2.0, height),
                             palette().brush(QPalette::Highlight));
        }
        // At a wrap point the cursor belongs to the next row, as in rowOf(). Only a line's last
        // row also takes the position at its end, so the cursor isn't drawn twice.
        const bool cursorHere =
            m_cursor >= start &&
            (m_cursor < end || (m_cursor == end && rowInLine + 1 == m_model.rowsIn(line)));
        if (m_cursorShown && cursorHere)
            layout->drawCursor(&painter, origin, int(m_cursor - start), 1);
    }
}

} // namespace orvak
