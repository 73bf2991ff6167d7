// The opener on Linux: the desktop's opener, started detached.
#include "Launcher.h"
#include "PlatformError.h"

#include <QProcess>
#include <QStandardPaths>

namespace orvak {

void Launcher::startOpener(const QString& commandLine, const QString& argument, int) const
{
    // The window state is not passed on: here the desktop's browser or file manager
    // decides how its window appears.
    const QString opener = QStringLiteral("xdg-open");
    const QString program = QStandardPaths::findExecutable(opener);
    if (program.isEmpty()) {
        throw PlatformError(
            Operation::LaunchCommand, SubjectKind::CommandLine, commandLine, argument,
            FailureCause::ProgramNotFound,
            QStringLiteral("the program \"%1\" was not found on the PATH").arg(opener));
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments({argument});
    process.setStandardInputFile(QProcess::nullDevice());
    if (!process.startDetached()) {
        throw PlatformError(Operation::LaunchCommand, SubjectKind::CommandLine, commandLine,
                            argument, FailureCause::ProgramNotFound,
                            QStringLiteral("the program \"%1\" could not be started: %2")
                                .arg(program, process.errorString()));
    }
}

} // namespace orvak
