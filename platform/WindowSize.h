#pragma once

#include <QSize>

class QWidget;

namespace orvak {

// Gives a window of a fixed layout its size. Where the window system lets the user or the
// desktop choose a window's size (Wayland: a compositor maximizes or tiles a window whatever
// its hints, and ends a program whose window then keeps its own size), the window takes what
// it is given, this size at least, and its layout stays as it is inside; elsewhere its size
// is fixed.
void keepLayoutSize(QWidget* window, QSize size);

// Whether windows take the size the desktop gives them (see above).
bool desktopSizesWindows();

} // namespace orvak
