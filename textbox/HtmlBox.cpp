// The text box widget: keys, mouse, input methods and drag and drop made into edits of its
// document; rows laid out and painted.
#include "HtmlBox.h"

#include "HtmlBoxAccessible.h"
#include "SteadyScrollBar.h"
#include "TextBoundaries.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>
#include <bitset>
#include <cmath>
#include <unordered_map>

namespace orvak {
namespace {

constexpr int kMargin = 4;
constexpr qsizetype kSurrounding = 1024;

// Whether text[from, to) reads right to left: its first strong character outside isolates
// is right-to-left (as QString::isRightToLeft decides). Read no further than that character.
bool startsRightToLeft(const TextStore& text, qsizetype from, qsizetype to)
{
    int isolates = 0;
    for (qsizetype at = from; at < to; ++at) {
        char32_t ch = text.at(at).unicode();
        if (QChar::isHighSurrogate(ch) && at + 1 < to && text.at(at + 1).isLowSurrogate())
            ch = QChar::surrogateToUcs4(char16_t(ch), text.at(++at).unicode());
        switch (QChar::direction(ch)) {
        case QChar::DirRLI:
        case QChar::DirLRI:
        case QChar::DirFSI:
            ++isolates;
            break;
        case QChar::DirPDI:
            isolates = std::max(0, isolates - 1);
            break;
        case QChar::DirL:
            if (isolates == 0)
                return false;
            break;
        case QChar::DirR:
        case QChar::DirAL:
            if (isolates == 0)
                return true;
            break;
        default:
            break;
        }
    }
    return false;
}

// Whether Qt draws these characters as it would shape them (with kerning off) when told to
// skip shaping, which lays a row out in three quarters of the time: Latin, Greek, Cyrillic
// and Armenian letters without combining marks, punctuation, currency and letterlike signs,
// number forms, arrows. Qt would also skip shaping some scripts that need it (Arabic letters
// would not join), and marks would not be placed by the font's rules.
bool drawnAloneAsShaped(QStringView text)
{
    static constexpr std::pair<char16_t, char16_t> kRanges[] = {
        {0x0000, 0x02FF}, {0x0370, 0x0482}, {0x048A, 0x058F}, {0x2000, 0x20CF}, {0x2100, 0x21FF}};
    return std::all_of(text.begin(), text.end(), [](QChar ch) {
        return std::any_of(std::begin(kRanges), std::end(kRanges),
                           [unit = ch.unicode()](auto range) {
                               return unit >= range.first && unit <= range.second;
                           });
    });
}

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
            m_scrollBar->setSliderPosition(wholeRowsNear(m_scrollBar->sliderPosition()));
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
    return m_advances->rowHeight();
}

int HtmlBox::visibleRows() const
{
    return std::max(1, (viewport()->height() - kMargin) / rowHeight());
}

void HtmlBox::relayout()
{
    m_textFont = font();
    m_textFont.setKerning(false);
    m_plainFont = m_textFont;
    m_plainFont.setStyleStrategy(
        QFont::StyleStrategy(m_plainFont.styleStrategy() | QFont::PreferNoShaping));
    m_advances = std::make_unique<Advances>(m_textFont);
    TextModel& model = m_document.model();
    model.setRowsShown(visibleRows() + 1); // the last one perhaps in part
    model.setLayout(m_advances.get(), viewport()->width() - 2 * kMargin - 1);
    changed();
    updateMicroFocus();
}

void HtmlBox::changed(TextModel::Rows rows)
{
    startIdleWork();
    const int content = model().height() + 2 * kMargin;
    // A page is the rows wholly on screen: from a whole row at the top to the next.
    m_scrollBar->setPageStep(visibleRows() * rowHeight());
    m_scrollBar->setSingleStep(rowHeight());
    // The end of the range, too, has a whole row at the top.
    m_scrollBar->setRange(0, wholeRowsFrom(std::max(0, content - viewport()->height())));
    paintRows(rows);
}

void HtmlBox::paintRows(TextModel::Rows rows)
{
    const int rowCount = model().rowCount();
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
    if (!m_keepPainted)
        viewport()->scroll(dx, dy);
    if (QGuiApplication::focusObject() == this)
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImAnchorRectangle);
}

// ---- edits and moves, and showing what they changed ----------------------------------

void HtmlBox::reflect(const TextDocument::Change& change)
{
    if (change.edits.isEmpty())
        return;
    for (const TextDocument::Edited& edit : change.edits)
        announceEdit(edit);
    m_goalX = -1;
    announceCursor();
    changed(change.rows);
    ensureCursorVisible();
    restartBlink();
}

void HtmlBox::reflect(const TextDocument::Moved& moved)
{
    ensureCursorVisible();
    restartBlink();
    announceCursor();
    paintRows(moved.before);
    paintRows(moved.after);
    startIdleWork();
}

void HtmlBox::replaceRange(qsizetype start, qsizetype end, const QString& text)
{
    reflect(m_document.replaceRange(start, end, text));
}

void HtmlBox::removeSelection()
{
    reflect(m_document.replaceSelection(QString(), TextDocument::UndoAs::OwnStep));
}

void HtmlBox::deleteTowards(Move how)
{
    reflect(m_document.removeTowards(m_document.hasSelection() ? 0 : target(how).position));
}

void HtmlBox::deleteWordBack()
{
    deleteTowards(Move::WordLeft);
}

void HtmlBox::deleteWordForward()
{
    deleteTowards(Move::WordRight);
}

// Delete removes what shows as one character; Backspace takes back one character as typed
// (an accent typed after its letter goes alone).
void HtmlBox::deleteForward()
{
    deleteTowards(Move::NextCluster);
}

void HtmlBox::clear()
{
    reflect(m_document.clear());
}

void HtmlBox::setPlainText(const QString& text)
{
    // Keeping the old text for screen readers copies it: only when one listens.
    reflect(m_document.setText(text, QAccessible::isActive() ? TextDocument::OldText::Kept
                                                             : TextDocument::OldText::Dropped));
}

void HtmlBox::insertPlainText(const QString& text)
{
    reflect(m_document.replaceSelection(text, TextDocument::UndoAs::OwnStep));
}

QString HtmlBox::selectedText() const
{
    return m_document.selectedText();
}

void HtmlBox::setCursorPosition(qsizetype position, bool keepAnchor)
{
    setCursorPlace({position}, keepAnchor);
}

void HtmlBox::setCursorPlace(Place place, bool keepAnchor)
{
    select(keepAnchor ? m_document.anchor() : place.position, place);
}

void HtmlBox::select(qsizetype anchor, Place place)
{
    reflect(m_document.select(anchor, place));
}

// Qt drops these at once unless an assistive technology is listening (on Linux, through
// AT-SPI), and nothing is copied for them then; Qt's own text widgets send the same events.
void HtmlBox::announceEdit(const TextDocument::Edited& edit)
{
    if (!QAccessible::isActive())
        return;
    const int position = int(edit.position);
    if (edit.removed.isEmpty()) {
        QAccessibleTextInsertEvent event(this, position, edit.inserted);
        QAccessible::updateAccessibility(&event);
    } else if (edit.inserted.isEmpty()) {
        QAccessibleTextRemoveEvent event(this, position, edit.removed);
        QAccessible::updateAccessibility(&event);
    } else {
        QAccessibleTextUpdateEvent event(this, position, edit.removed, edit.inserted);
        QAccessible::updateAccessibility(&event);
    }
}

void HtmlBox::announceCursor()
{
    updateMicroFocus();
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
        QAccessibleTextSelectionEvent event(this, int(start), int(end));
        event.setCursorPosition(int(cursor));
        QAccessible::updateAccessibility(&event);
    }
    QAccessibleTextCursorEvent event(this, int(cursor));
    QAccessible::updateAccessibility(&event);
}

void HtmlBox::undo()
{
    reflect(m_document.undo());
}

void HtmlBox::redo()
{
    reflect(m_document.redo());
}

void HtmlBox::copy()
{
    if (m_document.hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

void HtmlBox::cut()
{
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
    select(0, {m_document.size()});
    publishSelection();
}

// ---- geometry: rows on screen ---------------------------------------------------------

int HtmlBox::scrolledTo() const
{
    return m_scrollBar->value() - kMargin;
}

int HtmlBox::rowY(int row) const
{
    return model().rowTop(row) - scrolledTo();
}

int HtmlBox::preeditOffset(LineRow row) const
{
    if (m_preedit.text.isEmpty() || model().lineRowOf(cursorPlace()) != row)
        return -1;
    return int(m_document.cursor() - model().rowStart(row.line, row.rowInLine));
}

std::unique_ptr<QTextLayout> HtmlBox::rowLayout(LineRow row) const
{
    const qsizetype start = model().rowStart(row.line, row.rowInLine);
    const qsizetype end = model().rowEnd(row.line, row.rowInLine);
    const QString text = m_document.text().mid(start, end - start);
    const int preedit = preeditOffset(row);
    const bool plain = preedit < 0 && drawnAloneAsShaped(text);
    auto layout = std::make_unique<QTextLayout>(text, plain ? m_plainFont : m_textFont);
    // Every row of a line takes the line's direction: a right-to-left line's rows stand at
    // the right edge, the white space that ends them hanging past the left one.
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(m_advances->tabStop());
    const bool rightToLeft = lineIsRightToLeft(row.line);
    option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    option.setAlignment(rightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    if (preedit >= 0) {
        layout->setPreeditArea(preedit, m_preedit.text);
        QList<QTextLayout::FormatRange> formats = m_preedit.formats;
        for (QTextLayout::FormatRange& range : formats)
            range.start += preedit;
        layout->setFormats(formats);
    }
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid())
        line.setLineWidth(std::max(1.0, model().width()));
    layout->endLayout();
    return layout;
}

double HtmlBox::xOf(Place place) const
{
    const LineRow row = model().lineRowOf(place);
    const auto layout = rowLayout(row);
    int at = int(place.position - model().rowStart(row.line, row.rowInLine));
    if (const int preedit = preeditOffset(row); preedit >= 0 && preedit <= at)
        at += place.position == m_document.cursor() ? m_preedit.cursor : int(m_preedit.text.size());
    return layout->lineAt(0).cursorToX(at);
}

Place HtmlBox::placeInRow(int index, double x, bool onCharacter) const
{
    const LineRow row = model().lineRowOf(std::clamp(index, 0, model().rowCount() - 1));
    const qsizetype start = model().rowStart(row.line, row.rowInLine);
    const auto layout = rowLayout(row);
    qsizetype at = layout->lineAt(0).xToCursor(std::clamp(x, 0.0, 1e5),
                                               onCharacter ? QTextLine::CursorOnCharacter
                                                           : QTextLine::CursorBetweenCharacters);
    if (const int preedit = preeditOffset(row); preedit >= 0 && at > preedit)
        at = std::max<qsizetype>(preedit, at - m_preedit.text.size());
    const Place end = rowEndPlace(row);
    if (start + at >= end.position)
        return end;
    return {start + at};
}

Place HtmlBox::rowEndPlace(LineRow row) const
{
    const qsizetype end = model().rowEnd(row.line, row.rowInLine);
    if (row.rowInLine + 1 == model().rowsIn(row.line))
        return {end};
    // A row that wraps after white space ends before it, as the space hangs past the edge;
    // one that wraps inside a word ends after its last character, on this row.
    if (m_document.text().at(end - 1).isSpace())
        return {end - 1};
    return {end, true};
}

Place HtmlBox::placeAt(QPoint point, bool onCharacter) const
{
    const int row = model().rowAtY(point.y() + scrolledTo());
    if (row >= model().rowCount())
        return {m_document.size()};
    return placeInRow(row, point.x() - kMargin, onCharacter);
}

QRect HtmlBox::characterRect(qsizetype position) const
{
    if (position < 0 || position >= m_document.size())
        return QRect();
    const Place place{position};
    const LineRow row = model().lineRowOf(place);
    const qsizetype start = model().rowStart(row.line, row.rowInLine);
    const auto layout = rowLayout(row);
    const QTextLine line = layout->lineAt(0);
    const int from = int(position - start);
    const int to =
        m_document.text().at(position) == u'\n' ? from : layout->nextCursorPosition(from);
    const double left = std::min(line.cursorToX(from), line.cursorToX(to));
    const double right = std::max(line.cursorToX(from), line.cursorToX(to));
    return QRect(kMargin + int(left), rowY(model().rowOf(place)),
                 std::max(1, int(std::ceil(right - left))), model().rowHeightOf(row.line));
}

qsizetype HtmlBox::positionAt(QPoint point) const
{
    return viewport()->rect().contains(point) ? placeAt(point, true).position : -1;
}

int HtmlBox::cursorRowHeight() const
{
    return model().rowHeightOf(model().lineOf(m_document.cursor()));
}

QRect HtmlBox::cursorRect() const
{
    return QRect(kMargin + int(xOf(cursorPlace())), rowY(cursorRow()), 1, cursorRowHeight());
}

void HtmlBox::ensureCursorVisible()
{
    const int top = kMargin + model().rowTop(cursorRow());
    ensureVisible(top, top + cursorRowHeight());
}

void HtmlBox::ensureVisible(int top, int bottom)
{
    if (top < m_scrollBar->value())
        m_scrollBar->setValue(wholeRowsNear(top));
    else if (bottom > m_scrollBar->value() + viewport()->height())
        m_scrollBar->setValue(wholeRowsFrom(bottom - viewport()->height()));
}

void HtmlBox::showRange(qsizetype start, qsizetype end)
{
    const int top = kMargin + model().rowTop(model().rowOf(Place{start}));
    const int bottom = kMargin + model().rowTop(model().rowOf(Place{end}) + 1);
    // As much of it as fits, from its start.
    ensureVisible(top, std::min(bottom, top + viewport()->height() - 2 * kMargin));
}

// The box scrolled to a row's top shows it whole at the top. The first row is shown with the
// margin above it.
int HtmlBox::wholeRowsFrom(int value) const
{
    if (value <= 0)
        return 0;
    int row = model().rowAtY(value - kMargin);
    if (row < model().rowCount() && kMargin + model().rowTop(row) < value)
        ++row;
    return row == 0 ? 0 : kMargin + model().rowTop(row);
}

int HtmlBox::wholeRowsNear(int value) const
{
    if (value <= kMargin)
        return 0;
    int row = model().rowAtY(value - kMargin);
    if (row < model().rowCount() &&
        value - kMargin - model().rowTop(row) > model().rowHeightOf(model().lineOfRow(row)) / 2)
        ++row;
    return row == 0 ? 0 : kMargin + model().rowTop(row);
}

// ---- moving and keys -------------------------------------------------------------------

bool HtmlBox::lineIsRightToLeft(int line) const
{
    // Asked for every row drawn; a line without a strong character is read to its end.
    if (m_direction.line != line || m_direction.revision != model().revision()) {
        const qsizetype start = model().lineStart(line);
        m_direction = {line, model().revision(),
                       startsRightToLeft(m_document.text(), start, model().lineEnd(line))};
    }
    return m_direction.rightToLeft;
}

Place HtmlBox::target(Move how) const
{
    const TextStore& text = m_document.text();
    const qsizetype at = m_document.cursor();
    const int line = model().lineOf(at);
    const qsizetype lineStart = model().lineStart(line);
    const qsizetype lineEnd = model().lineEnd(line);
    const TextBoundaries boundaries(text, lineStart, lineEnd);
    // Arrows follow the line's direction, as in other editors: in a line that starts
    // right-to-left, Right goes back in the text.
    if (lineIsRightToLeft(line)) {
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
        return {at == lineStart ? std::max<qsizetype>(0, at - 1) : boundaries.previousWord(at)};
    case Move::WordRight:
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
        if (row >= model().rowCount())
            return {text.size()};
        return placeInRow(row, m_goalX >= 0 ? m_goalX : xOf(cursorPlace()));
    }
    case Move::RowStart: {
        const LineRow row = model().lineRowOf(cursorPlace());
        return {model().rowStart(row.line, row.rowInLine)};
    }
    case Move::RowEnd:
        return rowEndPlace(model().lineRowOf(cursorPlace()));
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
        const bool back =
            (how == Move::Left) != lineIsRightToLeft(model().lineOf(m_document.cursor()));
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
        reflect(m_document.replaceSelection(QStringLiteral("\n"), TextDocument::UndoAs::OwnStep));
    } else if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::ControlModifier) {
        reflect(m_document.replaceSelection(QStringLiteral("\t"), TextDocument::UndoAs::Typing));
    } else if (isTyped(*event)) {
        reflect(m_document.replaceSelection(event->text(), TextDocument::UndoAs::Typing));
    } else {
        event->ignore();
    }
}

void HtmlBox::inputMethodEvent(QInputMethodEvent* event)
{
    const bool composing = event->preeditString() != m_preedit.text;
    if (!event->commitString().isEmpty() || event->replacementLength() > 0 ||
        (composing && m_document.hasSelection())) {
        // What the input method gives replaces the selection, or the text it names around
        // the cursor.
        removeSelection();
        const qsizetype begin = m_document.cursor() + event->replacementStart();
        const qsizetype from = std::clamp<qsizetype>(begin, 0, m_document.size());
        const qsizetype to =
            std::clamp<qsizetype>(begin + event->replacementLength(), from, m_document.size());
        reflect(m_document.replace(from, to - from, event->commitString(),
                                   TextDocument::UndoAs::Typing));
    }

    m_preedit = Preedit{event->preeditString(), int(event->preeditString().size()), true, {}};
    for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor) {
            m_preedit.cursor = std::clamp(attribute.start, 0, int(m_preedit.text.size()));
            m_preedit.cursorShown = attribute.length != 0;
        } else if (attribute.type == QInputMethodEvent::TextFormat) {
            const QTextCharFormat format =
                qvariant_cast<QTextFormat>(attribute.value).toCharFormat();
            if (format.isValid() && attribute.length > 0)
                m_preedit.formats.append({attribute.start, attribute.length, format});
        } else if (attribute.type == QInputMethodEvent::Selection) {
            // Counted from the start of the surrounding text this box gave.
            const qsizetype base = surroundingStart();
            select(base + attribute.start, {base + attribute.start + attribute.length});
        }
    }
    changed();
    ensureCursorVisible();
    updateMicroFocus();
    event->accept();
}

qsizetype HtmlBox::surroundingStart() const
{
    // A window of the line around the cursor, not the whole line: input methods ask for it
    // on every key, and a line may be a hundred megabytes long.
    const qsizetype lineStart = model().lineStart(model().lineOf(m_document.cursor()));
    return std::max(lineStart, m_document.selectionStart() - kSurrounding);
}

QVariant HtmlBox::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const qsizetype start = surroundingStart();
    const qsizetype cursor = m_document.cursor();
    const qsizetype anchor = m_document.anchor();
    const qsizetype end =
        std::min(model().lineEnd(model().lineOf(cursor)), m_document.selectionEnd() + kSurrounding);
    const TextStore& text = m_document.text();
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    case Qt::ImCursorRectangle:
        return cursorRect().translated(viewport()->pos());
    case Qt::ImAnchorRectangle: {
        const Place place{anchor};
        return QRect(kMargin + int(xOf(place)), rowY(model().rowOf(place)), 1,
                     model().rowHeightOf(model().lineOf(anchor)))
            .translated(viewport()->pos());
    }
    case Qt::ImFont:
        return font();
    case Qt::ImAbsolutePosition:
        return int(cursor);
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

// ---- mouse, focus, menu -------------------------------------------------------------

void HtmlBox::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::MiddleButton) {
        // The X11 selection: what was last selected anywhere goes where the click is.
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (clipboard->supportsSelection()) {
            const QString text = clipboard->text(QClipboard::Selection);
            if (!text.isEmpty()) {
                setCursorPlace(placeAt(point), false);
                insertPlainText(text);
            }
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
        const int line = model().lineOf(place.position);
        select(model().lineStart(line), {std::min(model().lineEnd(line) + 1, m_document.size())});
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
        const int line = model().lineOf(place.position);
        from = std::min(from, model().lineStart(line));
        to = std::max(to, std::min(model().lineEnd(line) + 1, m_document.size()));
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
    const int line = model().lineOf(position);
    const TextBoundaries boundaries(m_document.text(), model().lineStart(line),
                                    model().lineEnd(line));
    const TextBoundaries::Run run = boundaries.runAt(position);
    return {run.start, run.end};
}

void HtmlBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    const auto [from, to] = wordAt(placeAt(point).position);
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
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void HtmlBox::startDrag()
{
    const qsizetype from = m_document.selectionStart();
    const qsizetype to = m_document.selectionEnd();
    m_dragging = Drag::Active;
    auto* dragged = new QMimeData;
    dragged->setText(selectedText());
    auto* drag = new QDrag(this);
    drag->setMimeData(dragged);
    m_dragSource = {from, to};
    const Qt::DropAction action = drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    // Moved to another program: the text leaves this box. Moves within it are done by the drop.
    if (action == Qt::MoveAction && m_dragSource.first >= 0 && drag->target() != viewport()) {
        reflect(m_document.replace(m_dragSource.first, m_dragSource.second - m_dragSource.first,
                                   QString(), TextDocument::UndoAs::OwnStep));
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
    reflect(m_document.drop(place.position, event->mimeData()->text(),
                            moving ? m_dragSource : std::pair<qsizetype, qsizetype>(-1, -1)));
    if (moving)
        m_dragSource = {-1, -1};
    event->setDropAction(moving ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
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
        m_scrollBar->setValue(m_scrollBar->value() +
                              std::clamp(step, -3 * rowHeight(), 3 * rowHeight()));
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
    return model().hasPendingRows() || !model().editIsPrepared(m_document.cursor());
}

void HtmlBox::startIdleWork()
{
    if (!m_idleWork.isActive() && hasIdleWork())
        m_idleWork.start(0, this);
}

void HtmlBox::idleWork()
{
    // The text at the top of the box stays where it is while rows above it change.
    TextModel& model = m_document.model();
    const int scroll = scrolledTo();
    const int topRow = std::min(model.rowAtY(scroll), model.rowCount() - 1);
    const Place top = placeInRow(topRow, 0);
    const int offset = scroll - model.rowTop(topRow);
    QElapsedTimer spent;
    spent.start();
    // A key waits no longer than this. The text comes to the cursor first, a step at a
    // time, so that the first key there is quick; and is ready there again after wrapping.
    model.prepareEditAt(m_document.cursor());
    const std::vector<qsizetype> shownBefore = shownRows();
    bool more = true;
    while (more && spent.elapsed() < 4)
        more = model.wrapPending(TextModel::kWrapBudget);
    model.prepareEditAt(m_document.cursor());
    if (!hasIdleWork())
        m_idleWork.stop();
    // The rows above the screen may change in number: the scroll range follows, the text
    // at the top stays, and the box is painted again only when the rows on screen changed.
    m_keepPainted = true;
    {
        const SteadyScrollBar::Batch once(m_scrollBar);
        changed({std::numeric_limits<int>::max(), -1});
        if (scroll > 0)
            m_scrollBar->setValue(model.rowTop(model.rowOf(top)) + offset + kMargin);
    }
    m_keepPainted = false;
    if (shownRows() != shownBefore)
        viewport()->update();
}

std::vector<qsizetype> HtmlBox::shownRows() const
{
    const int scroll = scrolledTo();
    const int first = std::min(model().rowAtY(scroll), model().rowCount() - 1);
    // How far the first row is scrolled, then where each row on screen starts, and the next.
    std::vector<qsizetype> shown{scroll - model().rowTop(first)};
    const int bottom = scroll + viewport()->height();
    for (int row = first; row < model().rowCount(); ++row) {
        const LineRow at = model().lineRowOf(row);
        shown.push_back(model().rowStart(at.line, at.rowInLine));
        if (model().rowTop(row) > bottom)
            break;
    }
    return shown;
}

// ---- painting -----------------------------------------------------------------------------

void HtmlBox::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().color(QPalette::Base));
    painter.setPen(palette().color(QPalette::Text));
    painter.setFont(m_textFont);

    const int first = model().rowAtY(event->rect().top() + scrolledTo());
    const int last =
        std::min(model().rowCount() - 1, model().rowAtY(event->rect().bottom() + scrolledTo()));
    const qsizetype selectionStart = m_document.selectionStart();
    const qsizetype selectionEnd = m_document.selectionEnd();
    const int caretRow = cursorRow();
    QTextCharFormat selected;
    selected.setBackground(palette().brush(QPalette::Highlight));
    selected.setForeground(palette().brush(QPalette::HighlightedText));

    for (int index = first; index <= last; ++index) {
        const LineRow row = model().lineRowOf(index);
        const qsizetype start = model().rowStart(row.line, row.rowInLine);
        const qsizetype end = model().rowEnd(row.line, row.rowInLine);
        const auto layout = rowLayout(row);
        // Every row of a line has its baseline as far down as the line's tallest character
        // needs: rows of the font's own characters in a taller line too.
        const int top = rowY(index);
        const int height = model().rowHeightOf(row.line);
        const double baseline = m_advances->ascent() + model().extentOfLine(row.line).above;
        const QPointF origin(kMargin, top + std::max(0.0, baseline - layout->lineAt(0).ascent()));
        QList<QTextLayout::FormatRange> selections;
        if (selectionStart < end && selectionEnd > start) {
            const qsizetype from = std::max(selectionStart, start);
            selections.append(
                {int(from - start), int(std::min(selectionEnd, end) - from), selected});
        }
        layout->draw(&painter, origin, selections);
        const bool selectsBreak = selectionStart <= end && selectionEnd > end &&
                                  row.rowInLine + 1 == model().rowsIn(row.line);
        if (selectsBreak) {
            // A selected line break shows as a little block after the line's end: to the
            // left of a right-to-left line.
            const QTextLine text = layout->lineAt(0);
            const double x = kMargin + text.cursorToX(text.textLength());
            const double left = lineIsRightToLeft(row.line) ? x - height / 2.0 : x;
            painter.fillRect(QRectF(left, top, height / 2.0, height),
                             palette().brush(QPalette::Highlight));
        }
        const bool preedit = !m_preedit.text.isEmpty();
        if (m_cursorShown && index == caretRow && (!preedit || m_preedit.cursorShown)) {
            const int at = int(m_document.cursor() - start) + (preedit ? m_preedit.cursor : 0);
            layout->drawCursor(&painter, origin, at, 1);
        }
    }
}

} // namespace orvak
