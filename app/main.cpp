#include "DesktopPlatform.h"
#include "EditorApp.h"

#include <QApplication>
#include <QIcon>
#include <cstdio>

int main(int argc, char* argv[])
{
    if (!orvak::displayAvailable()) {
        std::fputs("orvak-html-editor needs a desktop session to show its windows.\n"
                   "Start it from your desktop, or without one under xvfb-run.\n",
                   stderr);
        return 2;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvak-html-editor"));
    QGuiApplication::setDesktopFileName(QStringLiteral("example.kestlow.OrvakHtmlEditor"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/artwork/main.ico")));
    orvak::DesktopPlatform platform;
    orvak::EditorApp editor(platform);
    editor.start();
    return QApplication::exec();
}
