// Windows of a fixed layout, and desktops that size windows themselves.
#include "WindowSize.h"

#include <QGuiApplication>
#include <QWidget>

namespace orvak {

bool desktopSizesWindows()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void keepLayoutSize(QWidget* window, QSize size)
{
    if (!desktopSizesWindows()) {
        window->setFixedSize(size);
        return;
    }
    window->setMinimumSize(size);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window->resize(size);
}

} // namespace orvak
