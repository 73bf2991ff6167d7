// One call of the real platform on a storage folder, as the editor makes it; a failure is
// printed as the error box would say it. For the tests that inject faults into its system
// calls with strace.
// Usage: storage_call DRIVE_FOLDER save TEXT | empty | remove | make
#include "DesktopPlatform.h"
#include "FailureReport.h"
#include "Names.h"
#include "PlatformError.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 3 || (arguments[2] == u"save" && arguments.size() != 4)) {
        std::fputs("usage: storage_call DRIVE_FOLDER save TEXT | empty | remove | make\n", stderr);
        return 2;
    }
    orvak::DesktopPlatform platform{orvak::DriveMapping(arguments[1])};
    const QString call = arguments[2];
    try {
        if (call == u"save") {
            platform.OpenForOutput(orvak::HtmlPageSaveTarget);
            platform.WriteLine(arguments[3], orvak::PageEncoding::Windows1252);
            platform.CloseOutput();
        } else if (call == u"empty") {
            platform.DeleteFiles(orvak::StorageFilePattern);
        } else if (call == u"remove") {
            platform.RemoveFolder(orvak::StorageFolder);
        } else {
            platform.MakeFolder(orvak::StorageFolder);
        }
    } catch (const orvak::PlatformError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(orvak::describeFailure(error, call).prompt));
        return 1;
    }
    return 0;
}
