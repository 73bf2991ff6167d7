// Saves a text as the page of a storage folder, as the editor does: the program the save
// fault test kills at each system call of the save.
// Usage: save_once DRIVE_FOLDER TEXT
#include "DesktopPlatform.h"
#include "Names.h"
#include "PlatformError.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    if (argc != 3) {
        std::fputs("usage: save_once DRIVE_FOLDER TEXT\n", stderr);
        return 2;
    }
    orvak::DesktopPlatform platform(orvak::DriveMapping(QString::fromLocal8Bit(argv[1])));
    try {
        platform.OpenForOutput(orvak::HtmlPageSaveTarget);
        platform.WriteLine(QString::fromLocal8Bit(argv[2]));
        platform.CloseOutput();
    } catch (const orvak::PlatformError& error) {
        std::fprintf(stderr, "save failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
