// What screen readers see of the text box: an editable multi-line text whose every query is
// answered here, none by Qt's defaults (written for other widgets, some walk or loop).
#include "HtmlBoxAccessible.h"

#include "HtmlBox.h"
#include "QtPositions.h"
#include "TextUnits.h"

#include <QAccessibleWidget>
#include <QScreen>
#include <climits>

namespace orvak {
namespace {

// In UTF-16 units, 1,048,576 of them, so one answer copies at most 2 MiB of text.
constexpr qsizetype kValueLimit = qsizetype(1) << 20;

// Qt's "line" is a row on screen here, and its "paragraph" is a line of the document: a long line
// wrapped into three rows is three answers for LineBoundary and one for ParagraphBoundary.
// NoBoundary leaves the switch and means the whole text.
TextUnits::Unit unitOf(QAccessible::TextBoundaryType type)
{
    switch (type) {
    case QAccessible::CharBoundary:
        return TextUnits::Unit::Character;
    case QAccessible::WordBoundary:
        return TextUnits::Unit::Word;
    case QAccessible::SentenceBoundary:
        return TextUnits::Unit::Sentence;
    case QAccessible::LineBoundary:
        return TextUnits::Unit::Row;
    case QAccessible::ParagraphBoundary:
        return TextUnits::Unit::Line;
    case QAccessible::NoBoundary:
        break;
    }
    return TextUnits::Unit::All;
}

// Alpha is dropped: opaque and half-transparent white both give rgb(255,255,255).
QString rgb(const QColor& colour)
{
    return QStringLiteral("rgb(%1,%2,%3)").arg(colour.red()).arg(colour.green()).arg(colour.blue());
}

// A font family as IAccessible2's text attributes quote it.
QString quotedFamily(QString family)
{
    // The backslash has to come first. Each later step adds backslashes of its own, which a
    // backslash step after them would double: A;B becomes A\;B in this order, but would end as
    // A\\;B in the other.
    for (const QChar special : {u'\\', u':', u',', u'=', u';', u'"'})
        family.replace(special, QStringLiteral("\\") + special);
    return u'"' + family + u'"';
}

// Keeps no text or state of its own: each query goes to the box when it is asked, so an answer
// can't be stale. Offsets from outside are ints that may lie anywhere, and are checked with
// isOffset or clamped before they index the text; the box's qsizetype positions go back out
// through toQtPosition.
class Accessible : public QAccessibleWidget,
                   public QAccessibleTextInterface,
                   public QAccessibleEditableTextInterface {
public:
    explicit Accessible(HtmlBox* box) : QAccessibleWidget(box, QAccessible::EditableText) {}

    // The cast holds because the constructor takes nothing but an HtmlBox. The pointer is
    // non-const even from const queries, as some of them, such as characterRect and textUnits, are
    // non-const in the box.
    HtmlBox* box() const { return static_cast<HtmlBox*>(widget()); }
    qsizetype size() const { return box()->textRows().size(); }
    // The size itself counts as an offset, the place after the last character: a text of 5 units
    // has offsets 0 to 5, an empty one just 0.
    bool isOffset(int offset) const { return offset >= 0 && offset <= size(); }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Each interface is a base at its own address within the object, and a void* forgets which
        // one it points to. So the cast to the very interface asked for must come before the
        // conversion; a plain `this` would be read as the wrong base.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    // The value is the text, as for Qt's own text boxes, up to kValueLimit units: asked for
    // again and again, it would copy a text of a hundred megabytes each time. Past the limit
    // the text interface reads the rest.
    QString text(QAccessible::Text kind) const override
    {
        if (kind != QAccessible::Value)
            return QAccessibleWidget::text(kind);
        return box()->textRows().text().mid(0, std::min(size(), kValueLimit));
    }

    // ---- text -------------------------------------------------------------------------

    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        // The ends go out in text order, whichever way the selection was made: cursor 3 and anchor
        // 9 give 3 and 9. Another index, or no selection, leaves both at 0.
        if (index == 0 && selectionCount() == 1) {
            *start = toQtPosition(std::min(box()->cursorPosition(), box()->anchorPosition()));
            *end = toQtPosition(std::max(box()->cursorPosition(), box()->anchorPosition()));
        }
    }
    int selectionCount() const override
    {
        return box()->cursorPosition() == box()->anchorPosition() ? 0 : 1;
    }
    // The box has one selection at most, so adding one replaces it.
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        // Setting the cursor where it already is, without keeping the anchor, brings the anchor to
        // it: the selection goes and the text stays.
        if (index == 0)
            box()->setCursorPosition(box()->cursorPosition());
    }
    void setSelection(int index, int start, int end) override
    {
        // Index 0 is taken even when nothing is selected yet, so this also starts a selection.
        if (index != 0 || !isOffset(start) || !isOffset(end))
            return;
        // The first call puts the anchor down, the second moves the cursor away from it. The order
        // leaves the cursor at `end`, so 9 and 3 select backwards.
        box()->setCursorPosition(start);
        box()->setCursorPosition(end, true);
    }
    int cursorPosition() const override { return toQtPosition(box()->cursorPosition()); }
    void setCursorPosition(int position) override
    {
        if (isOffset(position))
            box()->setCursorPosition(position);
    }
    QString text(int start, int end) const override
    {
        const qsizetype from = std::clamp<qsizetype>(start, 0, size());
        // The lower bound is `from`, not 0, so the length can't be negative: asked for 7 to 3 in a
        // text of 10, both ends become 7 and the answer is empty.
        const qsizetype to = std::clamp<qsizetype>(end, from, size());
        return box()->textRows().text().mid(from, to - from);
    }
    int characterCount() const override { return toQtPosition(size()); }
    QRect characterRect(int offset) const override
    {
        const QRect rect = box()->characterRect(offset);
        // Past the end of the text there is no rectangle, and the null one is handed on unmoved.
        if (rect.isNull())
            return rect;
        QRect global = rect.translated(box()->viewport()->mapToGlobal(QPoint(0, 0)));
        const QRect view = box()->viewport()->rect();
        // A row partly in view counts as shown: in a view from 0 to 299, a character from 295 to
        // 314 keeps its real place.
        if (rect.bottom() >= view.top() && rect.top() <= view.bottom())
            return global;
        // Off the view, above or below: past the window and past its screen, so that a reader
        // that keeps to either finds only the characters shown. (Left just under the box,
        // a character below was inside the window: Orca's flat review, which keeps to it,
        // fetched every row of a long page.)
        const QWidget* window = box()->window();
        const QRect windowRect(window->mapToGlobal(QPoint(0, 0)), window->size());
        const QScreen* screen = window->screen();
        // A window without a screen is measured by its own rectangle alone.
        const QRect screenRect = screen ? screen->geometry() : windowRect;
        // Only the vertical place changes. With a window from 100 to 700 on a screen from 0 to
        // 1079, a character above gets its bottom at -1, and one below its top at 1080.
        if (rect.bottom() < view.top())
            global.moveBottom(std::min(windowRect.top(), screenRect.top()) - 1);
        else
            global.moveTop(std::max(windowRect.bottom(), screenRect.bottom()) + 1);
        return global;
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        return toQtPosition(box()->positionAt(box()->viewport()->mapFromGlobal(point)));
    }
    void scrollToSubstring(int start, int end) override
    {
        if (isOffset(start) && isOffset(end))
            box()->showRange(start, end);
    }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                             int* end) const override
    {
        return answer(offset, start, end,
                      [&](TextUnits units) { return units.before(offset, unitOf(type)); });
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                            int* end) const override
    {
        return answer(offset, start, end,
                      [&](TextUnits units) { return units.after(offset, unitOf(type)); });
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                         int* end) const override
    {
        return answer(offset, start, end,
                      [&](TextUnits units) { return units.at(offset, unitOf(type)); });
    }

    // The box's one look, for every character: its font and colours; the run is the line,
    // as for a plain text edit's paragraph.
    QString attributes(int offset, int* start, int* end) const override
    {
        // Must come before the range check, which would refuse -2.
        if (offset == -2) // IAccessible2: the cursor's place
            offset = cursorPosition();
        if (!isOffset(offset)) {
            *start = *end = -1;
            return QString();
        }
        // The direction is the one attribute that can differ within the text, and it is settled
        // line by line, so a run can't be longer than a line.
        const TextUnits::Range line = box()->textUnits().at(offset, TextUnits::Unit::Line);
        *start = toQtPosition(line.start);
        *end = toQtPosition(line.end);
        const QFont font = box()->font();
        const bool rightToLeft = box()->isRightToLeftAt(offset);
        QString attributes;
        const auto add = [&](const char* name, const QString& value) {
            attributes += QLatin1String(name) + u':' + value + u';';
        };
        add("background-color", rgb(box()->palette().color(QPalette::Base)));
        add("color", rgb(box()->palette().color(QPalette::Text)));
        add("font-family", quotedFamily(font.family()));
        // A font sized in pixels has a point size of -1, and the attribute is then left out.
        if (font.pointSize() > 0)
            add("font-size", QStringLiteral("%1pt").arg(font.pointSize()));
        add("font-style", font.style() == QFont::StyleItalic    ? QStringLiteral("italic")
                          : font.style() == QFont::StyleOblique ? QStringLiteral("oblique")
                                                                : QStringLiteral("normal"));
        // Every weight above Normal is told as bold, Medium included; lighter ones are told as
        // normal.
        add("font-weight",
            font.weight() > QFont::Normal ? QStringLiteral("bold") : QStringLiteral("normal"));
        add("text-align", rightToLeft ? QStringLiteral("right") : QStringLiteral("left"));
        add("text-position", QStringLiteral("baseline"));
        if (rightToLeft)
            add("writing-mode", QStringLiteral("rl"));
        return attributes;
    }

    // ---- editing: the user's cursor and selection stay with their text ----------------

    void deleteText(int start, int end) override { replaceText(start, end, QString()); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override
    {
        // The ends may come in either order. Inserting arrives here as an empty stretch and
        // deleting as an empty text, so this check covers all three edits.
        if (isOffset(start) && isOffset(end))
            box()->replaceRange(std::min(start, end), std::max(start, end), text);
    }

private:
    // Shared by the three boundary queries, which differ only in `find`. The offset is checked
    // before `find` runs, and both out-parameters are written on either path; the string is cut
    // from the very range reported, so the two agree.
    template <typename Find> QString answer(int offset, int* start, int* end, Find find) const
    {
        if (!isOffset(offset)) {
            *start = *end = -1;
            return QString();
        }
        const TextUnits::Range range = find(box()->textUnits());
        *start = toQtPosition(range.start);
        *end = toQtPosition(range.end);
        return box()->textRows().text().mid(range.start, range.end - range.start);
    }
};

} // namespace

QAccessibleInterface* htmlBoxAccessible(const QString& className, QObject* object)
{
    auto* box = qobject_cast<HtmlBox*>(object);
    // Qt asks with the class names of an object from its own class up through its bases, so a
    // subclass is answered when its turn comes to this name. The name carries the namespace, as
    // the meta-object gives it. Null lets Qt go on to other factories and base classes; an
    // interface returned belongs to Qt's cache.
    if (className == QLatin1String("orvak::HtmlBox") && box)
        return new Accessible(box);
    return nullptr;
}

} // namespace orvak
