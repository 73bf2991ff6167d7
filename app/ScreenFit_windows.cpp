// The primary screen's work area on Windows, asked before Qt makes the process aware of the
// screen's density: in 96-DPI units, whether Windows scales the answers for the process (as
// it does for one not yet aware) or gives them in pixels with the screen's density (Wine).
#include "ScreenFit.h"

#include <qt_windows.h>

namespace orvak {

bool primaryWorkArea(WorkArea* area)
{
    RECT work{};
    if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0))
        return false;
    HDC screen = ::GetDC(nullptr);
    const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen)
        ::ReleaseDC(nullptr, screen);
    if (dpi <= 0)
        return false;
    const double toUnits = 96.0 / dpi;
    area->size = QSizeF((work.right - work.left) * toUnits, (work.bottom - work.top) * toUnits);
    area->caption = ::GetSystemMetrics(SM_CYCAPTION) * toUnits;
    area->border =
        (::GetSystemMetrics(SM_CYSIZEFRAME) + ::GetSystemMetrics(SM_CXPADDEDBORDER)) * toUnits;
    return true;
}

void startSmallerWhereTooLarge(char* const[], QSize)
{
    // Decided before the application exists (primaryWorkArea).
}

} // namespace orvak
