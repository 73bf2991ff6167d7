#pragma once

#include "Layouts.h"
#include "Platform.h"

#include <QHash>
#include <QWidget>
#include <functional>

namespace orvak {

class CaptionButton;
class HtmlBox;

// The controls of a window, made from its layout and looked up by name.
class Controls {
public:
    // Gives the window its caption, client size (see keepLayoutSize), icon and control font,
    // and creates every control of the layout at its place, in tab order.
    Controls(QWidget* window, const WindowLayout& layout);

    CaptionButton* button(const QString& name) const;
    HtmlBox* textBox(const QString& name) const;
    QWidget* widget(const QString& name) const { return m_widgets.value(name); }

    // Runs the action when the button is clicked; a platform failure is shown in an error
    // box titled with the button's caption.
    void onClick(const QString& name, Platform& platform, std::function<void()> action) const;

private:
    QHash<QString, QWidget*> m_widgets;
};

} // namespace orvak
