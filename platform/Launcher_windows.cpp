#include "Launcher.h"
#include "PlatformError.h"

#include <QProcess>
#include <qt_windows.h>

namespace orvak {

void Launcher::startOpener(const QString& commandLine, const QString& argument,
                           int windowState) const
{
    QProcess process;
    process.setProgram(QStringLiteral("explorer.exe"));
    // One quoted argument, so a path with spaces is never split.
    process.setNativeArguments(QLatin1Char('"') + argument + QLatin1Char('"'));
    process.setCreateProcessArgumentsModifier(
        [windowState](QProcess::CreateProcessArguments* arguments) {
            arguments->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
            arguments->startupInfo->wShowWindow = static_cast<WORD>(windowState);
        });
    if (!process.startDetached()) {
        throw PlatformError(
            QStringLiteral("LaunchCommand"), commandLine, argument, FailureCause::ProgramNotFound,
            QStringLiteral("explorer.exe could not be started: %1").arg(process.errorString()));
    }
}

} // namespace orvak
