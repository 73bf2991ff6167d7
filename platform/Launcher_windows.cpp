// The opener on Windows: explorer.exe from the Windows folder, given one quoted argument.
#include "Launcher.h"
#include "PlatformError.h"

#include <QProcess>
#include <qt_windows.h>

namespace orvak {

void Launcher::startOpener(const QString& commandLine, const QString& argument,
                           int windowState) const
{
    QProcess process;
    // The Windows folder's explorer, not one found beside the program or in the working folder.
    process.setProgram(qEnvironmentVariable("SystemRoot", QStringLiteral("C:\\Windows")) +
                       QStringLiteral("\\explorer.exe"));
    // One quoted argument, so a path with spaces is never split, and explorer receives it
    // exactly, a trailing backslash included.
    process.setNativeArguments(quotedWindowsArgument(argument));
    process.setCreateProcessArgumentsModifier(
        [windowState](QProcess::CreateProcessArguments* arguments) {
            arguments->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
            arguments->startupInfo->wShowWindow = static_cast<WORD>(windowState);
        });
    if (!process.startDetached()) {
        throw PlatformError(
            Operation::LaunchCommand, SubjectKind::CommandLine, commandLine, argument,
            FailureCause::ProgramNotFound,
            QStringLiteral("explorer.exe could not be started: %1").arg(process.errorString()));
    }
}

} // namespace orvak
