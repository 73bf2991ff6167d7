// The text box and the mouse: clicks, selecting by character, word or line, the X11
// selection, dragging the selection and dropping text, the context menu.
#include "HtmlBox.h"
#include "SteadyScrollBar.h"
#include "TextBoundaries.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>

namespace orvak {

// ---- mouse, focus, menu -------------------------------------------------------------

void HtmlBox::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::MiddleButton) {
        // The X11 selection: what was last selected anywhere goes where the click is.
        if (QGuiApplication::clipboard()->supportsSelection()) {
            setCursorPlace(placeAt(point), false);
            pasteFrom(QClipboard::Selection);
        }
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const Place place = placeAt(point);
    m_pressPoint = point;
    m_dragging = Drag::None;
    if (m_tripleClick.isActive() &&
        (point - m_tripleClickPoint).manhattanLength() < QApplication::startDragDistance()) {
        // A third click selects the whole line and its line break.
        const int line = m_rows.lineOf(place.position);
        select(m_rows.lineStart(line), {std::min(m_rows.lineEnd(line) + 1, m_document.size())});
        m_selectBy = SelectBy::Line;
        m_selectedUnit = {m_document.anchor(), m_document.cursor()};
        m_tripleClick.stop();
        publishSelection();
        return;
    }
    const qsizetype from = m_document.selectionStart();
    const qsizetype to = m_document.selectionEnd();
    if (!(event->modifiers() & Qt::ShiftModifier) && from != to && place.position >= from &&
        place.position < to) {
        // Pressed on the selection: it may be dragged away.
        m_dragging = Drag::Pending;
        return;
    }
    m_selectBy = SelectBy::Character;
    setCursorPlace(place, event->modifiers() & Qt::ShiftModifier);
    m_goalX = -1;
}

void HtmlBox::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint point = event->position().toPoint();
    if (m_dragging == Drag::Pending) {
        if ((point - m_pressPoint).manhattanLength() >= QApplication::startDragDistance())
            startDrag();
        return;
    }
    if (m_dragging != Drag::None)
        return;
    extendSelectionTo(point);
    // Held above or below the text, the selection goes on growing as the text scrolls.
    if (viewport()->rect().contains(point))
        m_autoScroll.stop();
    else if (!m_autoScroll.isActive())
        m_autoScroll.start(50, this);
    m_lastMousePoint = point;
}

void HtmlBox::mouseReleaseEvent(QMouseEvent* event)
{
    m_autoScroll.stop();
    if (event->button() != Qt::LeftButton)
        return;
    if (m_dragging == Drag::Pending) // a click on the selection, not a drag
        setCursorPlace(placeAt(event->position().toPoint()), false);
    m_dragging = Drag::None;
    publishSelection();
}

void HtmlBox::extendSelectionTo(QPoint point)
{
    const Place place = placeAt(point);
    if (m_selectBy == SelectBy::Character)
        return setCursorPlace(place, true);
    // Selecting by words or lines keeps the unit first clicked and adds whole units.
    qsizetype from = m_selectedUnit.first;
    qsizetype to = m_selectedUnit.second;
    if (m_selectBy == SelectBy::Line) {
        const int line = m_rows.lineOf(place.position);
        from = std::min(from, m_rows.lineStart(line));
        to = std::max(to, std::min(m_rows.lineEnd(line) + 1, m_document.size()));
    } else {
        const auto [start, end] = wordAt(place.position);
        from = std::min(from, start);
        to = std::max(to, end);
    }
    const bool backwards = place.position < m_selectedUnit.first;
    select(backwards ? m_selectedUnit.second : m_selectedUnit.first, {backwards ? from : to});
}

std::pair<qsizetype, qsizetype> HtmlBox::wordAt(qsizetype position) const
{
    const int line = m_rows.lineOf(position);
    const TextBoundaries boundaries(m_document.text(), m_rows.lineStart(line),
                                    m_rows.lineEnd(line));
    const TextBoundaries::Run run = boundaries.runAt(position);
    return {run.start, run.end};
}

void HtmlBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    // The word of the character under the pointer, not of the caret place nearest to it,
    // which on a word's last letter is the word's end.
    const auto [from, to] = wordAt(placeAt(point, true).position);
    select(from, {to});
    m_selectBy = SelectBy::Word;
    m_selectedUnit = {from, to};
    m_dragging = Drag::None;
    m_tripleClick.start(QApplication::doubleClickInterval(), this);
    m_tripleClickPoint = point;
    publishSelection();
}

void HtmlBox::publishSelection()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (m_document.hasSelection() && clipboard->supportsSelection())
        clipboard->setMimeData(selectionData(), QClipboard::Selection);
}

void HtmlBox::startDrag()
{
    const qsizetype from = m_document.selectionStart();
    const qsizetype to = m_document.selectionEnd();
    m_dragging = Drag::Active;
    auto* drag = new QDrag(this);
    drag->setMimeData(selectionData());
    m_dragSource = {from, to};
    const Qt::DropAction action = drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    // Moved to another program: the text leaves this box. Moves within it are done by the drop.
    if (action == Qt::MoveAction && m_dragSource.first >= 0 && drag->target() != viewport()) {
        perform([&] {
            return m_document.replace(m_dragSource.first, m_dragSource.second - m_dragSource.first,
                                      QString(), TextDocument::UndoAs::OwnStep);
        });
    }
    m_dragSource = {-1, -1};
    m_dragging = Drag::None;
}

void HtmlBox::contextMenuEvent(QContextMenuEvent* event)
{
    // The standard entries of a text box, each with its shortcut shown.
    QMenu menu(this);
    const bool selected = m_document.hasSelection();
    const auto add = [&](const QString& text, QKeySequence::StandardKey key, auto slot,
                         bool enabled) {
        QAction* action = menu.addAction(text, this, slot);
        action->setShortcut(key);
        action->setEnabled(enabled);
    };
    add(tr("&Undo"), QKeySequence::Undo, &HtmlBox::undo, m_document.canUndo());
    add(tr("&Redo"), QKeySequence::Redo, &HtmlBox::redo, m_document.canRedo());
    menu.addSeparator();
    add(tr("Cu&t"), QKeySequence::Cut, &HtmlBox::cut, selected);
    add(tr("&Copy"), QKeySequence::Copy, &HtmlBox::copy, selected);
    add(tr("&Paste"), QKeySequence::Paste, &HtmlBox::paste,
        !QGuiApplication::clipboard()->text().isEmpty());
    add(tr("Delete"), QKeySequence::Delete, &HtmlBox::removeSelection, selected);
    menu.addSeparator();
    add(tr("Select All"), QKeySequence::SelectAll, &HtmlBox::selectAll, m_document.size() > 0);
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
    // Dropped text goes where it is dropped, like pasted text. A selection dragged within
    // the box moves there (Ctrl copies it), as one step for Undo.
    if (!event->mimeData()->hasText())
        return;
    const Place place = placeAt(event->position().toPoint());
    const auto [from, to] = m_dragSource;
    const bool ours = event->source() == this && from >= 0;
    if (ours && place.position >= from && place.position <= to) {
        m_dragSource = {-1, -1}; // dropped onto itself: nothing moves
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    const bool moving = ours && event->proposedAction() == Qt::MoveAction &&
                        !(event->modifiers() & Qt::ControlModifier);
    perform([&] {
        return m_document.drop(place.position, event->mimeData()->text(),
                               moving ? m_dragSource : std::pair<qsizetype, qsizetype>(-1, -1));
    });
    if (moving)
        m_dragSource = {-1, -1};
    event->setDropAction(moving ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
}

} // namespace orvak
