#include "DesktopPlatform.h"
#include "EditorApp.h"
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
    orvak::DesktopPlatform platform;
    orvak::EditorApp editor(platform);
    editor.start();
    return QApplication::exec();
}
