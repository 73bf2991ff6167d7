#include "Launcher.h"

#include "PlatformError.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace orvak {
namespace {

const QString kOperation = QStringLiteral("LaunchCommand");

bool isWindowsPath(const QString& argument)
{
    static const QRegularExpression drivePath(QStringLiteral("^[A-Za-z]:\\\\"));
    return drivePath.match(argument).hasMatch();
}

} // namespace

void Launcher::launch(const QString& commandLine, int) const
{
    // The window state is the opener's business here: the desktop's default browser or
    // file manager decides how its window appears.
    static const QString explorer = QStringLiteral("explorer ");
    if (!commandLine.startsWith(explorer, Qt::CaseInsensitive)) {
        throw PlatformError(kOperation, commandLine, QString(), FailureCause::Other,
                            QStringLiteral("only \"explorer\" command lines can be started"));
    }
    const QString argument = commandLine.mid(explorer.size());
    const QString hostArgument =
        isWindowsPath(argument) ? m_drive.hostPath(argument, kOperation) : argument;

    const QString opener = QStringLiteral("xdg-open");
    const QString program = QStandardPaths::findExecutable(opener);
    if (program.isEmpty()) {
        throw PlatformError(kOperation, commandLine, hostArgument, FailureCause::ProgramNotFound,
                            QStringLiteral("the program \"%1\" was not found on the PATH")
                                .arg(opener));
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments({hostArgument});
    process.setStandardInputFile(QProcess::nullDevice());
    if (!process.startDetached()) {
        throw PlatformError(kOperation, commandLine, hostArgument, FailureCause::ProgramNotFound,
                            QStringLiteral("the program \"%1\" could not be started: %2")
                                .arg(program, process.errorString()));
    }
}

} // namespace orvak
