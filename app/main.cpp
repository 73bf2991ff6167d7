// The program's entry: the platform chosen once, then the windows.
#include "DesktopPlatform.h"
#include "EditorApp.h"
#include "EndSignals.h"
#include "Layouts.h"
#include "NoDisplayGuard.h"
#include "RunningMark.h"
#include "ScreenFit.h"

#include <QApplication>
#include <QIcon>
#include <optional>
#include <vector>

int main(int argc, char* argv[])
{
    // From the first moment on, the Windows setup knows the program is running.
    const orvak::RunningMark running;
    // The main window has a fixed size: where it would not fit the screen at the system's
    // scale (175 % on a 1920 x 1080 screen), everything is drawn that much smaller. Decided
    // before the application object, which reads the factor; a factor the user set wins.
    orvak::WorkArea area;
    if (!qEnvironmentVariableIsSet("QT_SCALE_FACTOR") && orvak::primaryWorkArea(&area)) {
        const double fit = orvak::fittingScale(area, orvak::form1Layout().clientSize);
        if (fit < 1)
            qputenv("QT_SCALE_FACTOR", QByteArray::number(fit, 'f', 3));
    }
    // The arguments as given: the application takes its own out of argv.
    const std::vector<char*> given(argv, argv + argc + 1);
    std::optional<orvak::NoDisplayGuard> guard(std::in_place);
    QApplication application(argc, argv);
    guard.reset();
    // Where the screen is known only now (X11, Wayland), the same: started again smaller.
    orvak::startSmallerWhereTooLarge(given.data(), orvak::form1Layout().clientSize);
    QApplication::setApplicationName(QStringLiteral("orvak-html-editor"));
    QGuiApplication::setDesktopFileName(QStringLiteral("example.kestlow.OrvakHtmlEditor"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/artwork/main.ico")));
    orvak::EndSignals endSignals;
    orvak::DesktopPlatform platform{orvak::DriveMapping(orvak::DriveMapping::defaultDriveRoot())};
    orvak::EditorApp editor(platform);
    editor.start(); // a signal may come while its first box is shown
    const int status = endSignals.received() != 0 ? 0 : QApplication::exec();
    if (endSignals.received() != 0)
        endSignals.endAsReceived();
    return status;
}
