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

// Every line break of a given text (CR LF, a lone CR, U+2028, U+2029) as the one '\n' the
// box keeps between lines.
QString withLineFeeds(QString text)
{
    // Each is looked for first: a text without them is neither copied nor written.
    if (text.contains(u'\r')) {
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(u'\r', u'\n');
    }
    for (const QChar separator : {QChar(QChar::ParagraphSeparator), QChar(QChar::LineSeparator)}) {
        if (text.contains(separator))
            text.replace(separator, u'\n');
    }
    return text;
}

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

// Whether a key press is one of the platform's bindings for a standard key, as
// QKeyEvent::matches() answers: that builds the binding lists anew on every call, about a
// tenth of a typed character's whole time here. The answers for a key combination are
// asked once, for every standard key, and kept.
bool matchesKey(const QKeyEvent* event, QKeySequence::StandardKey standard)
{
    static constexpr int kStandardKeys = QKeySequence::Cancel + 1; // the last one
    static std::unordered_map<int, std::bitset<kStandardKeys>> known;
    const int combination =
        event->keyCombination().toCombined() & ~int(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    auto found = known.find(combination);
    if (found == known.end()) {
        std::bitset<kStandardKeys> matching;
        for (int key = 1; key < kStandardKeys; ++key) {
            matching[size_t(key)] = QKeySequence::keyBindings(QKeySequence::StandardKey(key))
                                        .contains(QKeySequence(combination));
        }
        found = known.emplace(combination, matching).first;
    }
    return found->second[size_t(standard)];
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
    static const bool accessible = [] {
        QAccessible::installFactory(&htmlBoxAccessible);
        return true;
    }();
    Q_UNUSED(accessible);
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

    QPalette colours = palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Base, QColor(0, 0, 0));
        colours.setColor(group, QPalette::Text, QColor(255, 255, 0));
    }
    setPalette(colours);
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
    m_model.setRowsShown(visibleRows() + 1); // the last one perhaps in part
    m_model.setLayout(m_advances.get(), viewport()->width() - 2 * kMargin - 1);
    changed();
    updateMicroFocus();
}

void HtmlBox::changed(TextModel::Rows rows)
{
    startIdleWork();
    const int content = m_model.height() + 2 * kMargin;
    // A page is the rows wholly on screen: from a whole row at the top to the next.
    verticalScrollBar()->setPageStep(visibleRows() * rowHeight());
    verticalScrollBar()->setSingleStep(rowHeight());
    // The end of the range, too, has a whole row at the top.
    verticalScrollBar()->setRange(0, wholeRowsFrom(std::max(0, content - viewport()->height())));
    paintRows(rows);
}

void HtmlBox::paintRows(TextModel::Rows rows)
{
    const int scroll = verticalScrollBar()->value() - kMargin;
    const int top = std::max(0, m_model.rowTop(std::min(rows.first, m_model.rowCount())) - scroll);
    const int bottom = rows.last >= m_model.rowCount()
                           ? viewport()->height()
                           : std::min(viewport()->height(), m_model.rowTop(rows.last + 1) - scroll);
    if (bottom > top)
        viewport()->update(0, top, viewport()->width(), bottom - top);
}

TextModel::Rows HtmlBox::selectionRows() const
{
    const int cursor = rowIndexOf(cursorPlace());
    const int anchor = rowIndexOf({m_anchor});
    return {std::min(cursor, anchor), std::max(cursor, anchor)};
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

void HtmlBox::scrollContentsBy(int dx, int dy)
{
    // What stays on screen is moved, not drawn again: only the rows scrolled in are
    // painted (the viewport is opaque, so Qt knows the rest is covered).
    if (!m_keepPainted)
        viewport()->scroll(dx, dy);
    if (QGuiApplication::focusObject() == this)
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImAnchorRectangle);
}

// ---- editing -------------------------------------------------------------------------

void HtmlBox::replace(qsizetype position, qsizetype removed, const QString& inserted, bool typing,
                      bool joined)
{
    const TextModel::Rows rows = edit(position, removed, inserted, typing, joined);
    settle(rows, position + inserted.size(), position + inserted.size());
}

TextModel::Rows HtmlBox::edit(qsizetype position, qsizetype removed, const QString& inserted,
                              bool typing, bool joined)
{
    Edit edit{position,        m_model.text().mid(position, removed),
              inserted.size(), QString(),
              m_cursor,        m_anchor,
              typing,          joined};
    const TextModel::Rows rows = m_model.replace(position, removed, inserted);
    announceEdit(position, edit.removed, inserted);
    m_redo.clear();
    // Typing runs (the first key of one may replace a selection) and runs of Backspace or
    // Delete are taken back as one.
    Edit* last = m_undo.empty() || !m_undo.back().typing || !typing ? nullptr : &m_undo.back();
    const bool typed = removed == 0 && !inserted.isEmpty();
    const bool deleted = removed > 0 && inserted.isEmpty();
    if (last && typed && last->insertedLength > 0 &&
        last->position + last->insertedLength == position) {
        last->insertedLength += inserted.size();
    } else if (last && deleted && last->insertedLength == 0 &&
               position + removed == last->position) {
        last->removed.prepend(edit.removed);
        last->position = position;
    } else if (last && deleted && last->insertedLength == 0 && position == last->position) {
        last->removed.append(edit.removed);
    } else {
        m_undo.push_back(std::move(edit));
    }
    return rows;
}

void HtmlBox::settle(TextModel::Rows rows, qsizetype anchor, qsizetype cursor)
{
    m_cursor = cursor;
    m_anchor = anchor;
    m_upstream = false;
    m_goalX = -1;
    announceCursor();
    changed(rows);
    ensureCursorVisible();
    restartBlink();
}

void HtmlBox::replaceRange(qsizetype start, qsizetype end, const QString& text)
{
    start = std::clamp<qsizetype>(start, 0, m_model.size());
    end = std::clamp<qsizetype>(end, start, m_model.size());
    const QString inserted = withLineFeeds(text);
    if (end == start && inserted.isEmpty())
        return;
    // As a text cursor moves with its text: a place in what is replaced, or where the new
    // text goes, ends up after the new text.
    const auto moved = [&](qsizetype place) {
        if (place < start)
            return place;
        return place <= end ? start + inserted.size() : place - (end - start) + inserted.size();
    };
    const qsizetype anchor = moved(m_anchor);
    const qsizetype cursor = moved(m_cursor);
    const TextModel::Rows selected = selectionRows();
    const TextModel::Rows rows = edit(start, end - start, inserted, false, false);
    settle(TextModel::spanning(rows, selected), anchor, cursor);
    paintRows(selectionRows());
}

void HtmlBox::removeSelection()
{
    if (m_cursor != m_anchor) {
        const qsizetype from = std::min(m_cursor, m_anchor);
        replace(from, std::abs(m_cursor - m_anchor), QString(), false);
    }
}

void HtmlBox::deleteTowards(Move how)
{
    if (m_cursor != m_anchor)
        return removeSelection();
    const qsizetype to = target(how).position;
    if (to != m_cursor)
        replace(std::min(to, m_cursor), std::abs(to - m_cursor), QString(), true);
}

std::vector<QStringView> HtmlBox::GetTextPieces() const
{
    const auto spans = m_model.text().spans(0, m_model.size());
    return {spans.begin(), spans.end()};
}

void HtmlBox::Clear()
{
    if (m_model.size() > 0)
        replace(0, m_model.size(), QString(), false);
}

void HtmlBox::setPlainText(const QString& text)
{
    // Keeping the old text for screen readers would copy it: only when one listens.
    const QString old = QAccessible::isActive() ? m_model.text().toString() : QString();
    const QString typed = withLineFeeds(text);
    m_model.replace(0, m_model.size(), typed);
    announceEdit(0, old, typed);
    m_undo.clear();
    m_redo.clear();
    m_cursor = m_anchor = 0;
    m_upstream = false;
    m_goalX = -1;
    announceCursor();
    verticalScrollBar()->setValue(0);
    changed();
}

void HtmlBox::insertPlainText(const QString& text)
{
    const qsizetype from = std::min(m_cursor, m_anchor);
    replace(from, std::abs(m_cursor - m_anchor), withLineFeeds(text), false);
}

QString HtmlBox::selectedText() const
{
    return m_model.text().mid(std::min(m_cursor, m_anchor), std::abs(m_cursor - m_anchor));
}

void HtmlBox::setCursorPosition(qsizetype position, bool keepAnchor)
{
    setCursorPlace({position}, keepAnchor);
}

// Qt drops these at once unless an assistive technology is listening (on Linux, through
// AT-SPI), and nothing is copied for them then; Qt's own text widgets send the same events.
void HtmlBox::announceEdit(qsizetype position, const QString& removed, const QString& inserted)
{
    if (!QAccessible::isActive())
        return;
    if (removed.isEmpty()) {
        QAccessibleTextInsertEvent event(this, int(position), inserted);
        QAccessible::updateAccessibility(&event);
    } else if (inserted.isEmpty()) {
        QAccessibleTextRemoveEvent event(this, int(position), removed);
        QAccessible::updateAccessibility(&event);
    } else {
        QAccessibleTextUpdateEvent event(this, int(position), removed, inserted);
        QAccessible::updateAccessibility(&event);
    }
}

void HtmlBox::announceCursor()
{
    updateMicroFocus();
    if (!QAccessible::isActive())
        return;
    // Every empty selection is one: a caret that moves selects nothing new.
    const std::pair selection = m_cursor == m_anchor ? std::pair<qsizetype, qsizetype>(-1, -1)
                                                     : std::pair(std::min(m_cursor, m_anchor),
                                                                 std::max(m_cursor, m_anchor));
    if (selection != m_announcedSelection) {
        m_announcedSelection = selection;
        QAccessibleTextSelectionEvent event(this, int(std::min(m_cursor, m_anchor)),
                                            int(std::max(m_cursor, m_anchor)));
        event.setCursorPosition(int(m_cursor));
        QAccessible::updateAccessibility(&event);
    }
    QAccessibleTextCursorEvent event(this, int(m_cursor));
    QAccessible::updateAccessibility(&event);
}

void HtmlBox::undo()
{
    if (m_undo.empty())
        return;
    const bool joined = m_undo.back().joined;
    undoOne();
    if (joined)
        undoOne();
}

void HtmlBox::redo()
{
    if (m_redo.empty())
        return;
    redoOne();
    if (!m_redo.empty() && m_redo.back().joined)
        redoOne();
}

void HtmlBox::undoOne()
{
    if (m_undo.empty())
        return;
    Edit edit = std::move(m_undo.back());
    m_undo.pop_back();
    edit.inserted = m_model.text().mid(edit.position, edit.insertedLength);
    const TextModel::Rows selected = selectionRows();
    const TextModel::Rows rows = m_model.replace(edit.position, edit.insertedLength, edit.removed);
    announceEdit(edit.position, edit.inserted, edit.removed);
    m_cursor = std::min(edit.cursorBefore, m_model.size());
    m_anchor = std::min(edit.anchorBefore, m_model.size());
    m_upstream = false;
    announceCursor();
    m_redo.push_back(std::move(edit));
    changed(TextModel::spanning(TextModel::spanning(rows, selected), selectionRows()));
    ensureCursorVisible();
}

void HtmlBox::redoOne()
{
    Edit edit = std::move(m_redo.back());
    m_redo.pop_back();
    const TextModel::Rows selected = selectionRows();
    const TextModel::Rows rows = m_model.replace(edit.position, edit.removed.size(), edit.inserted);
    announceEdit(edit.position, edit.removed, edit.inserted);
    edit.inserted.clear();
    edit.typing = false;
    m_cursor = m_anchor = edit.position + edit.insertedLength;
    m_upstream = false;
    announceCursor();
    m_undo.push_back(std::move(edit));
    changed(TextModel::spanning(TextModel::spanning(rows, selected), selectionRows()));
    ensureCursorVisible();
}

void HtmlBox::copy()
{
    if (m_cursor != m_anchor)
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
    select(0, {m_model.size()});
    publishSelection();
}

// ---- rows and positions --------------------------------------------------------------

std::pair<int, int> HtmlBox::rowOf(Place place) const
{
    const int line = m_model.lineOf(place.position);
    int row = m_model.rowInLineOf(line, place.position);
    if (place.upstream && row > 0 && m_model.rowStart(line, row) == place.position)
        --row;
    return {line, row};
}

int HtmlBox::rowIndexOf(Place place) const
{
    const auto [line, row] = rowOf(place);
    return m_model.rowsBefore(line) + row;
}

int HtmlBox::preeditOffset(int line, int rowInLine) const
{
    if (m_preedit.text.isEmpty() || rowOf(cursorPlace()) != std::pair(line, rowInLine))
        return -1;
    return int(m_cursor - m_model.rowStart(line, rowInLine));
}

std::unique_ptr<QTextLayout> HtmlBox::rowLayout(int line, int rowInLine) const
{
    const qsizetype start = m_model.rowStart(line, rowInLine);
    const qsizetype end = m_model.rowEnd(line, rowInLine);
    const QString text = m_model.text().mid(start, end - start);
    const int preedit = preeditOffset(line, rowInLine);
    const bool plain = preedit < 0 && drawnAloneAsShaped(text);
    auto layout = std::make_unique<QTextLayout>(text, plain ? m_plainFont : m_textFont);
    // Every row of a line takes the line's direction: a right-to-left line's rows stand at
    // the right edge, the white space that ends them hanging past the left one.
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(m_advances->tabStop());
    const bool rightToLeft = lineIsRightToLeft(line);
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
    QTextLine row = layout->createLine();
    if (row.isValid())
        row.setLineWidth(std::max(1.0, m_model.width()));
    layout->endLayout();
    return layout;
}

double HtmlBox::xOf(Place place) const
{
    const auto [line, row] = rowOf(place);
    const auto layout = rowLayout(line, row);
    int at = int(place.position - m_model.rowStart(line, row));
    if (const int preedit = preeditOffset(line, row); preedit >= 0 && preedit <= at)
        at += place.position == m_cursor ? m_preedit.cursor : int(m_preedit.text.size());
    return layout->lineAt(0).cursorToX(at);
}

HtmlBox::Place HtmlBox::placeInRow(int row, double x, bool onCharacter) const
{
    row = std::clamp(row, 0, m_model.rowCount() - 1);
    const int line = m_model.lineOfRow(row);
    const int rowInLine = row - m_model.rowsBefore(line);
    const qsizetype start = m_model.rowStart(line, rowInLine);
    const auto layout = rowLayout(line, rowInLine);
    qsizetype at = layout->lineAt(0).xToCursor(std::clamp(x, 0.0, 1e5),
                                               onCharacter ? QTextLine::CursorOnCharacter
                                                           : QTextLine::CursorBetweenCharacters);
    if (const int preedit = preeditOffset(line, rowInLine); preedit >= 0 && at > preedit)
        at = std::max<qsizetype>(preedit, at - m_preedit.text.size());
    const Place end = rowEndPlace(line, rowInLine);
    if (start + at >= end.position)
        return end;
    return {start + at};
}

HtmlBox::Place HtmlBox::rowEndPlace(int line, int rowInLine) const
{
    const qsizetype end = m_model.rowEnd(line, rowInLine);
    if (rowInLine + 1 == m_model.rowsIn(line))
        return {end};
    // A row that wraps after white space ends before it, as the space hangs past the edge;
    // one that wraps inside a word ends after its last character, on this row.
    if (m_model.text().at(end - 1).isSpace())
        return {end - 1};
    return {end, true};
}

HtmlBox::Place HtmlBox::placeAt(QPoint point, bool onCharacter) const
{
    const int row = m_model.rowAtY(point.y() + verticalScrollBar()->value() - kMargin);
    if (row >= m_model.rowCount())
        return {m_model.size()};
    return placeInRow(row, point.x() - kMargin, onCharacter);
}

QRect HtmlBox::characterRect(qsizetype position) const
{
    if (position < 0 || position >= m_model.size())
        return QRect();
    const Place place{position};
    const auto [line, rowInLine] = rowOf(place);
    const qsizetype start = m_model.rowStart(line, rowInLine);
    const auto layout = rowLayout(line, rowInLine);
    const QTextLine row = layout->lineAt(0);
    const int from = int(position - start);
    const int to = m_model.text().at(position) == u'\n' ? from : layout->nextCursorPosition(from);
    const double left = std::min(row.cursorToX(from), row.cursorToX(to));
    const double right = std::max(row.cursorToX(from), row.cursorToX(to));
    const int y = rowY(rowIndexOf(place));
    return QRect(kMargin + int(left), y, std::max(1, int(std::ceil(right - left))),
                 m_model.rowHeightOf(line));
}

qsizetype HtmlBox::positionAt(QPoint point) const
{
    return viewport()->rect().contains(point) ? placeAt(point, true).position : -1;
}

int HtmlBox::cursorRowTop() const
{
    return kMargin + m_model.rowTop(rowIndexOf(cursorPlace()));
}

int HtmlBox::rowY(int row) const
{
    return kMargin + m_model.rowTop(row) - verticalScrollBar()->value();
}

int HtmlBox::cursorRowHeight() const
{
    return m_model.rowHeightOf(rowOf(cursorPlace()).first);
}

QRect HtmlBox::cursorRect() const
{
    const int y = cursorRowTop() - verticalScrollBar()->value();
    return QRect(kMargin + int(xOf(cursorPlace())), y, 1, cursorRowHeight());
}

void HtmlBox::ensureCursorVisible()
{
    const int top = cursorRowTop();
    ensureVisible(top, top + cursorRowHeight());
}

void HtmlBox::ensureVisible(int top, int bottom)
{
    QScrollBar* bar = verticalScrollBar();
    if (top < bar->value())
        bar->setValue(wholeRowsNear(top));
    else if (bottom > bar->value() + viewport()->height())
        bar->setValue(wholeRowsFrom(bottom - viewport()->height()));
}

void HtmlBox::showRange(qsizetype start, qsizetype end)
{
    const int top = kMargin + m_model.rowTop(rowIndexOf({start}));
    const int bottom = kMargin + m_model.rowTop(rowIndexOf({end}) + 1);
    // As much of it as fits, from its start.
    ensureVisible(top, std::min(bottom, top + viewport()->height() - 2 * kMargin));
}

// The box scrolled to a row's top shows it whole at the top. The first row is shown with the
// margin above it.
int HtmlBox::wholeRowsFrom(int value) const
{
    if (value <= 0)
        return 0;
    int row = m_model.rowAtY(value - kMargin);
    if (row < m_model.rowCount() && kMargin + m_model.rowTop(row) < value)
        ++row;
    return row == 0 ? 0 : kMargin + m_model.rowTop(row);
}

int HtmlBox::wholeRowsNear(int value) const
{
    if (value <= kMargin)
        return 0;
    int row = m_model.rowAtY(value - kMargin);
    if (row < m_model.rowCount() &&
        value - kMargin - m_model.rowTop(row) > m_model.rowHeightOf(m_model.lineOfRow(row)) / 2)
        ++row;
    return row == 0 ? 0 : kMargin + m_model.rowTop(row);
}

// ---- moving ------------------------------------------------------------------------------

bool HtmlBox::lineIsRightToLeft(int line) const
{
    // Asked for every row drawn; a line without a strong character is read to its end.
    if (m_direction.line != line || m_direction.revision != m_model.revision()) {
        const qsizetype start = m_model.lineStart(line);
        m_direction = {line, m_model.revision(),
                       startsRightToLeft(m_model.text(), start, m_model.lineEnd(line))};
    }
    return m_direction.rightToLeft;
}

HtmlBox::Place HtmlBox::target(Move how) const
{
    const TextStore& text = m_model.text();
    const qsizetype at = m_cursor;
    const int line = m_model.lineOf(at);
    const qsizetype lineStart = m_model.lineStart(line);
    const qsizetype lineEnd = m_model.lineEnd(line);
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
        const int row = rowIndexOf(cursorPlace()) + steps;
        if (row < 0)
            return {0};
        if (row >= m_model.rowCount())
            return {text.size()};
        return placeInRow(row, m_goalX >= 0 ? m_goalX : xOf(cursorPlace()));
    }
    case Move::RowStart: {
        const auto [row, rowInLine] = rowOf(cursorPlace());
        return {m_model.rowStart(row, rowInLine)};
    }
    case Move::RowEnd: {
        const auto [row, rowInLine] = rowOf(cursorPlace());
        return rowEndPlace(row, rowInLine);
    }
    case Move::Start:
        return {0};
    case Move::End:
        return {text.size()};
    }
    return {at};
}

void HtmlBox::setCursorPlace(Place place, bool keepAnchor)
{
    select(keepAnchor ? m_anchor : place.position, place);
}

void HtmlBox::select(qsizetype anchor, Place place)
{
    // The rows of the selection before and after (the cursor's when there is none): only
    // those may look different.
    const TextModel::Rows before = selectionRows();
    m_cursor = std::clamp<qsizetype>(place.position, 0, m_model.size());
    m_upstream = place.upstream;
    m_anchor = std::clamp<qsizetype>(anchor, 0, m_model.size());
    ensureCursorVisible();
    restartBlink();
    announceCursor();
    paintRows(before);
    paintRows(selectionRows());
    startIdleWork();
}

void HtmlBox::move(Move how, bool keepAnchor)
{
    const bool vertical =
        how == Move::Up || how == Move::Down || how == Move::PageUp || how == Move::PageDown;
    if (vertical && m_goalX < 0)
        m_goalX = xOf(cursorPlace());
    Place place = target(how);
    if (!keepAnchor && m_cursor != m_anchor && (how == Move::Left || how == Move::Right)) {
        // An arrow first collapses the selection to its side.
        const bool back = (how == Move::Left) != lineIsRightToLeft(m_model.lineOf(m_cursor));
        place = {back ? std::min(m_cursor, m_anchor) : std::max(m_cursor, m_anchor)};
    }
    const double goal = m_goalX;
    setCursorPlace(place, keepAnchor);
    m_goalX = vertical ? goal : -1;
    if (keepAnchor)
        publishSelection();
}

void HtmlBox::keyPressEvent(QKeyEvent* event)
{
    struct Binding {
        QKeySequence::StandardKey key;
        Move move;
        bool select;
    };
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
        if (matchesKey(event, binding.key)) {
            move(binding.move, binding.select);
            return;
        }
    }
    if (matchesKey(event, QKeySequence::Undo)) {
        undo();
    } else if (matchesKey(event, QKeySequence::Redo)) {
        redo();
    } else if (matchesKey(event, QKeySequence::Copy)) {
        copy();
    } else if (matchesKey(event, QKeySequence::Cut)) {
        cut();
    } else if (matchesKey(event, QKeySequence::Paste)) {
        paste();
    } else if (matchesKey(event, QKeySequence::SelectAll)) {
        selectAll();
    } else if (matchesKey(event, QKeySequence::DeleteStartOfWord) ||
               matchesKey(event, QKeySequence::DeleteEndOfWord)) {
        deleteTowards(matchesKey(event, QKeySequence::DeleteStartOfWord) ? Move::WordLeft
                                                                         : Move::WordRight);
    } else if (event->key() == Qt::Key_Backspace || matchesKey(event, QKeySequence::Delete)) {
        // Backspace takes back one character as typed (an accent typed after its letter
        // goes alone); Delete removes what shows as one character.
        deleteTowards(event->key() == Qt::Key_Backspace ? Move::PreviousCodePoint
                                                        : Move::NextCluster);
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A line break ends a typing run: Undo takes the lines back one at a time.
        const qsizetype from = std::min(m_cursor, m_anchor);
        replace(from, std::abs(m_cursor - m_anchor), QStringLiteral("\n"), false);
    } else if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::ControlModifier) {
        const qsizetype from = std::min(m_cursor, m_anchor);
        replace(from, std::abs(m_cursor - m_anchor), QStringLiteral("\t"), true);
    } else if (isTyped(*event)) {
        const qsizetype from = std::min(m_cursor, m_anchor);
        replace(from, std::abs(m_cursor - m_anchor), event->text(), true);
    } else {
        event->ignore();
        return;
    }
    event->accept();
}

void HtmlBox::inputMethodEvent(QInputMethodEvent* event)
{
    const bool composing = event->preeditString() != m_preedit.text;
    if (!event->commitString().isEmpty() || event->replacementLength() > 0 ||
        (composing && m_cursor != m_anchor)) {
        // What the input method gives replaces the selection, or the text it names around
        // the cursor.
        removeSelection();
        const qsizetype begin = m_cursor + event->replacementStart();
        const qsizetype from = std::clamp<qsizetype>(begin, 0, m_model.size());
        const qsizetype to =
            std::clamp<qsizetype>(begin + event->replacementLength(), from, m_model.size());
        if (to > from || !event->commitString().isEmpty())
            replace(from, to - from, withLineFeeds(event->commitString()), true);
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
    const qsizetype lineStart = m_model.lineStart(m_model.lineOf(m_cursor));
    return std::max(lineStart, std::min(m_cursor, m_anchor) - kSurrounding);
}

QVariant HtmlBox::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const qsizetype start = surroundingStart();
    const qsizetype end = std::min(m_model.lineEnd(m_model.lineOf(m_cursor)),
                                   std::max(m_cursor, m_anchor) + kSurrounding);
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    case Qt::ImCursorRectangle:
        return cursorRect().translated(viewport()->pos());
    case Qt::ImAnchorRectangle: {
        const Place anchor{m_anchor};
        return QRect(kMargin + int(xOf(anchor)), rowY(rowIndexOf(anchor)), 1,
                     m_model.rowHeightOf(m_model.lineOf(m_anchor)))
            .translated(viewport()->pos());
    }
    case Qt::ImFont:
        return font();
    case Qt::ImAbsolutePosition:
        return int(m_cursor);
    case Qt::ImCursorPosition:
        return int(m_cursor - start);
    case Qt::ImAnchorPosition:
        return int(std::clamp(m_anchor, start, end) - start);
    case Qt::ImSurroundingText:
        return m_model.text().mid(start, end - start);
    case Qt::ImTextBeforeCursor:
        return m_model.text().mid(start, m_cursor - start);
    case Qt::ImTextAfterCursor:
        return m_model.text().mid(m_cursor, end - m_cursor);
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
        const int line = m_model.lineOf(place.position);
        select(m_model.lineStart(line), {std::min(m_model.lineEnd(line) + 1, m_model.size())});
        m_selectBy = SelectBy::Line;
        m_selectedUnit = {m_anchor, m_cursor};
        m_tripleClick.stop();
        publishSelection();
        return;
    }
    const qsizetype from = std::min(m_cursor, m_anchor);
    const qsizetype to = std::max(m_cursor, m_anchor);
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
        const int line = m_model.lineOf(place.position);
        from = std::min(from, m_model.lineStart(line));
        to = std::max(to, std::min(m_model.lineEnd(line) + 1, m_model.size()));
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
    const int line = m_model.lineOf(position);
    const TextBoundaries boundaries(m_model.text(), m_model.lineStart(line), m_model.lineEnd(line));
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
    if (m_cursor != m_anchor && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void HtmlBox::startDrag()
{
    const qsizetype from = std::min(m_cursor, m_anchor);
    const qsizetype to = std::max(m_cursor, m_anchor);
    m_dragging = Drag::Active;
    auto* dragged = new QMimeData;
    dragged->setText(selectedText());
    auto* drag = new QDrag(this);
    drag->setMimeData(dragged);
    m_dragSource = {from, to};
    const Qt::DropAction action = drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    // Moved to another program: the text leaves this box. Moves within it are done by the drop.
    if (action == Qt::MoveAction && m_dragSource.first >= 0 && drag->target() != viewport()) {
        m_anchor = m_dragSource.first;
        m_cursor = m_dragSource.second;
        removeSelection();
    }
    m_dragSource = {-1, -1};
    m_dragging = Drag::None;
}

void HtmlBox::contextMenuEvent(QContextMenuEvent* event)
{
    // The standard entries of a text box, each with its shortcut shown.
    QMenu menu(this);
    const bool selected = m_cursor != m_anchor;
    const auto add = [&](const QString& text, QKeySequence::StandardKey key, auto slot,
                         bool enabled) {
        QAction* action = menu.addAction(text, this, slot);
        action->setShortcut(key);
        action->setEnabled(enabled);
    };
    add(tr("&Undo"), QKeySequence::Undo, &HtmlBox::undo, !m_undo.empty());
    add(tr("&Redo"), QKeySequence::Redo, &HtmlBox::redo, !m_redo.empty());
    menu.addSeparator();
    add(tr("Cu&t"), QKeySequence::Cut, &HtmlBox::cut, selected);
    add(tr("&Copy"), QKeySequence::Copy, &HtmlBox::copy, selected);
    add(tr("&Paste"), QKeySequence::Paste, &HtmlBox::paste,
        !QGuiApplication::clipboard()->text().isEmpty());
    add(tr("Delete"), QKeySequence::Delete, &HtmlBox::removeSelection, selected);
    menu.addSeparator();
    add(tr("Select All"), QKeySequence::SelectAll, &HtmlBox::selectAll, m_model.size() > 0);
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
    const QString text = withLineFeeds(event->mimeData()->text());
    setCursorPlace(place, false);
    replace(place.position, 0, text, false);
    if (moving) {
        const qsizetype shift = place.position < from ? text.size() : 0;
        replace(from + shift, to - from, QString(), false, true);
        const qsizetype at = place.position < from ? place.position : place.position - (to - from);
        select(at, {at + text.size()});
        m_dragSource = {-1, -1};
    }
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
    viewport()->update(0, cursorRowTop() - verticalScrollBar()->value(), viewport()->width(),
                       cursorRowHeight());
}

void HtmlBox::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_autoScroll.timerId()) {
        QScrollBar* bar = verticalScrollBar();
        const int y = m_lastMousePoint.y();
        const int step = y < 0 ? y : y - viewport()->height();
        bar->setValue(bar->value() + std::clamp(step, -3 * rowHeight(), 3 * rowHeight()));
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
    return m_model.hasPendingRows() || !m_model.editIsPrepared(m_cursor);
}

void HtmlBox::startIdleWork()
{
    if (!m_idleWork.isActive() && hasIdleWork())
        m_idleWork.start(0, this);
}

void HtmlBox::idleWork()
{
    // The text at the top of the box stays where it is while rows above it change.
    const int scroll = verticalScrollBar()->value() - kMargin;
    const int topRow = std::min(m_model.rowAtY(scroll), m_model.rowCount() - 1);
    const Place top = placeInRow(topRow, 0);
    const int offset = scroll - m_model.rowTop(topRow);
    QElapsedTimer spent;
    spent.start();
    // A key waits no longer than this. The text comes to the cursor first, a step at a
    // time, so that the first key there is quick; and is ready there again after wrapping.
    m_model.prepareEditAt(m_cursor);
    const std::vector<qsizetype> shownBefore = shownRows();
    bool more = true;
    while (more && spent.elapsed() < 4)
        more = m_model.wrapPending(TextModel::kWrapBudget);
    m_model.prepareEditAt(m_cursor);
    if (!hasIdleWork())
        m_idleWork.stop();
    // The rows above the screen may change in number: the scroll range follows, the text
    // at the top stays, and the box is painted again only when the rows on screen changed.
    m_keepPainted = true;
    {
        const SteadyScrollBar::Batch once(m_scrollBar);
        changed({std::numeric_limits<int>::max(), -1});
        if (scroll > 0)
            verticalScrollBar()->setValue(m_model.rowTop(rowIndexOf(top)) + offset + kMargin);
    }
    m_keepPainted = false;
    if (shownRows() != shownBefore)
        viewport()->update();
}

std::vector<qsizetype> HtmlBox::shownRows() const
{
    const int scroll = verticalScrollBar()->value() - kMargin;
    const int first = std::min(m_model.rowAtY(scroll), m_model.rowCount() - 1);
    // How far the first row is scrolled, then where each row on screen starts, and the next.
    std::vector<qsizetype> shown{scroll - m_model.rowTop(first)};
    const int bottom = scroll + viewport()->height();
    for (int row = first; row < m_model.rowCount(); ++row) {
        const int line = m_model.lineOfRow(row);
        shown.push_back(m_model.rowStart(line, row - m_model.rowsBefore(line)));
        if (m_model.rowTop(row) > bottom)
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

    const int scroll = verticalScrollBar()->value() - kMargin;
    const int first = m_model.rowAtY(event->rect().top() + scroll);
    const int last =
        std::min(m_model.rowCount() - 1, m_model.rowAtY(event->rect().bottom() + scroll));
    const qsizetype selectionStart = std::min(m_cursor, m_anchor);
    const qsizetype selectionEnd = std::max(m_cursor, m_anchor);
    const int cursorRow = rowIndexOf(cursorPlace());
    QTextCharFormat selected;
    selected.setBackground(palette().brush(QPalette::Highlight));
    selected.setForeground(palette().brush(QPalette::HighlightedText));

    for (int row = first; row <= last; ++row) {
        const int line = m_model.lineOfRow(row);
        const int rowInLine = row - m_model.rowsBefore(line);
        const qsizetype start = m_model.rowStart(line, rowInLine);
        const qsizetype end = m_model.rowEnd(line, rowInLine);
        const auto layout = rowLayout(line, rowInLine);
        // Every row of a line has its baseline as far down as the line's tallest character
        // needs: rows of the font's own characters in a taller line too.
        const int top = m_model.rowTop(row) - scroll;
        const int height = m_model.rowHeightOf(line);
        const double baseline = m_advances->ascent() + m_model.extentOfLine(line).above;
        const QPointF origin(kMargin, top + std::max(0.0, baseline - layout->lineAt(0).ascent()));
        QList<QTextLayout::FormatRange> selections;
        if (selectionStart < end && selectionEnd > start) {
            const qsizetype from = std::max(selectionStart, start);
            selections.append(
                {int(from - start), int(std::min(selectionEnd, end) - from), selected});
        }
        layout->draw(&painter, origin, selections);
        const bool selectsBreak =
            selectionStart <= end && selectionEnd > end && rowInLine + 1 == m_model.rowsIn(line);
        if (selectsBreak) {
            // A selected line break shows as a little block after the line's end: to the
            // left of a right-to-left line.
            const QTextLine text = layout->lineAt(0);
            const double x = kMargin + text.cursorToX(text.textLength());
            const double left = lineIsRightToLeft(line) ? x - height / 2.0 : x;
            painter.fillRect(QRectF(left, top, height / 2.0, height),
                             palette().brush(QPalette::Highlight));
        }
        const bool preedit = !m_preedit.text.isEmpty();
        if (m_cursorShown && row == cursorRow && (!preedit || m_preedit.cursorShown)) {
            const int at = int(m_cursor - start) + (preedit ? m_preedit.cursor : 0);
            layout->drawCursor(&painter, origin, at, 1);
        }
    }
}

} // namespace orvak
