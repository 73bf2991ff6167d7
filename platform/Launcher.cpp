#include "Launcher.h"

#include "PlatformError.h"

#include <QRegularExpression>

namespace orvak {

void Launcher::launch(const QString& commandLine, int windowState) const
{
    static const QString explorer = QStringLiteral("explorer ");
    if (!commandLine.startsWith(explorer, Qt::CaseInsensitive)) {
        throw PlatformError(QStringLiteral("LaunchCommand"), commandLine, QString(),
                            FailureCause::Other,
                            QStringLiteral("only \"explorer\" command lines can be started"));
    }
    // The rest of the line is one argument, spaces and all: it is never split or quoted.
    const QString argument = commandLine.mid(explorer.size());
    static const QRegularExpression drivePath(QStringLiteral("^[A-Za-z]:\\\\"));
    const bool isPath = drivePath.match(argument).hasMatch();
    startOpener(commandLine,
                isPath ? m_drive.hostPath(argument, QStringLiteral("LaunchCommand")) : argument,
                windowState);
}

} // namespace orvak
