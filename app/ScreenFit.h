#pragma once

#include <QSize>
#include <QSizeF>

namespace orvak {

// The primary screen as a program sees it before its windows exist: the work area (the
// screen less the task bar) and a window's title bar and border, all in the units of a
// 96-DPI screen.
struct WorkArea {
    QSizeF size;
    double caption = 0;
    double border = 0;
};

// How much smaller than the system's scale the program must draw so that a window of this
// fixed client size, with its title bar and borders, fits the work area: 1 where it fits at
// the system's scale, less where it does not (a 1920 x 1080 screen at 175 %).
double fittingScale(const WorkArea& area, QSize clientSize);

// The primary screen's work area where it can be asked before the application exists
// (Windows); none elsewhere.
bool primaryWorkArea(WorkArea* area);

// Where the screen can only be asked once the application exists (X11 and Wayland): a
// program whose window of this client size would not fit the work area starts again at
// once, drawn as much smaller as fittingScale says, with the arguments it was `given` (as
// main received them). Returns where it goes on as it is; a program started again this
// way passes its smaller scale on to no program it starts.
void startSmallerWhereTooLarge(char* const given[], QSize clientSize);

} // namespace orvak
