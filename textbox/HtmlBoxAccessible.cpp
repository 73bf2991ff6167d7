#include "HtmlBoxAccessible.h"

#include "HtmlBox.h"

#include <QAccessibleWidget>
#include <QScrollBar>

namespace orvak {
namespace {

class Accessible : public QAccessibleWidget,
                   public QAccessibleTextInterface,
                   public QAccessibleEditableTextInterface {
public:
    explicit Accessible(HtmlBox* box) : QAccessibleWidget(box, QAccessible::EditableText) {}

    HtmlBox* box() const { return static_cast<HtmlBox*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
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

    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Value ? box()->GetText() : QAccessibleWidget::text(kind);
    }

    // Text interface.
    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        if (index == 0) {
            *start = int(std::min(box()->cursorPosition(), box()->anchorPosition()));
            *end = int(std::max(box()->cursorPosition(), box()->anchorPosition()));
        }
    }
    int selectionCount() const override
    {
        return box()->cursorPosition() == box()->anchorPosition() ? 0 : 1;
    }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override { box()->setCursorPosition(box()->cursorPosition()); }
    void setSelection(int, int start, int end) override
    {
        box()->setCursorPosition(start);
        box()->setCursorPosition(end, true);
    }
    int cursorPosition() const override { return int(box()->cursorPosition()); }
    void setCursorPosition(int position) override { box()->setCursorPosition(position); }
    QString text(int start, int end) const override
    {
        const TextStore& text = box()->model().text();
        start = int(std::clamp<qsizetype>(start, 0, text.size()));
        end = int(std::clamp<qsizetype>(end, start, text.size()));
        return text.mid(start, end - start);
    }
    int characterCount() const override { return int(box()->model().size()); }
    QRect characterRect(int offset) const override
    {
        const QRect rect = box()->characterRect(offset);
        return rect.isNull() ? rect : rect.translated(box()->viewport()->mapToGlobal(QPoint(0, 0)));
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        return int(box()->positionAt(box()->viewport()->mapFromGlobal(point)));
    }
    void scrollToSubstring(int start, int) override { box()->setCursorPosition(start); }
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = *end = offset;
        return QString();
    }

    // Editable text interface.
    void deleteText(int start, int end) override { replaceText(start, end, QString()); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override
    {
        box()->setCursorPosition(start);
        box()->setCursorPosition(end, true);
        box()->insertPlainText(text);
    }
};

} // namespace

QAccessibleInterface* htmlBoxAccessible(const QString& className, QObject* object)
{
    auto* box = qobject_cast<HtmlBox*>(object);
    if (className == QLatin1String("orvak::HtmlBox") && box)
        return new Accessible(box);
    return nullptr;
}

} // namespace orvak
