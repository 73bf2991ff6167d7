// The work area once the application exists, on X11 and Wayland, and a start again drawn
// smaller where the main window would not fit it.
#include "ScreenFit.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QScreen>
#include <unistd.h>

namespace orvak {
namespace {

// Set for the program started again: its scale was chosen here, not by the user.
constexpr char kScaledToFit[] = "ORVAK_SCALED_TO_FIT";
// A title bar and border as desktops draw them (Qt's own on Wayland, a window manager's on
// X11), in the screen's logical pixels: the window does not exist yet to be measured.
constexpr double kCaption = 32;
constexpr double kBorder = 4;

} // namespace

bool primaryWorkArea(WorkArea*)
{
    return false;
}

void startSmallerWhereTooLarge(char* const given[], QSize clientSize)
{
    if (qEnvironmentVariableIsSet(kScaledToFit)) {
        // Read by now: a browser or file manager started from here gets the desktop's scale.
        qunsetenv("QT_SCALE_FACTOR");
        qunsetenv(kScaledToFit);
        return;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR") || !screen)
        return; // a factor the user set wins
    const double fit =
        fittingScale(WorkArea{QSizeF(screen->availableSize()), kCaption, kBorder}, clientSize);
    if (fit >= 1)
        return;
    qputenv("QT_SCALE_FACTOR", QByteArray::number(fit, 'f', 3));
    qputenv(kScaledToFit, "1");
    ::execv("/proc/self/exe", given);
    // Not started again (no /proc): drawn as it is.
    qunsetenv("QT_SCALE_FACTOR");
    qunsetenv(kScaledToFit);
}

} // namespace orvak
