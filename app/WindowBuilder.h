#pragma once

#include "Layouts.h"

#include <QHash>
#include <QWidget>

namespace orvak {

class CaptionButton;
class HtmlBox;

// The controls of a window, made from its layout and looked up by name.
class Controls {
public:
    // Gives the window its caption, fixed client size, icon and control font, and creates
    // every control of the layout at its place, in tab order.
    Controls(QWidget* window, const WindowLayout& layout);

    CaptionButton* button(const QString& name) const;
    HtmlBox* textBox(const QString& name) const;
    QWidget* widget(const QString& name) const { return m_widgets.value(name); }

private:
    QHash<QString, QWidget*> m_widgets;
};

} // namespace orvak
