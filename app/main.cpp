// The program's entry: the platform chosen once, then the windows.
#include "DesktopPlatform.h"
#include "EditorApp.h"
#include "EndSignals.h"
#include "NoDisplayGuard.h"

#include <QApplication>
#include <QIcon>
#include <optional>

int main(int argc, char* argv[])
{
    std::optional<orvak::NoDisplayGuard> guard(std::in_place);
    QApplication application(argc, argv);
    guard.reset();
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
