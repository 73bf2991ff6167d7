// Hands a page or an address to the system's browser.
#include "Launcher.h"

#include "PlatformError.h"

#include <QDir>
#include <QRegularExpression>

namespace orvak {

void Launcher::launch(const QString& commandLine, int windowState) const
{
    static const QString explorer = QStringLiteral("explorer ");
    if (!commandLine.startsWith(explorer, Qt::CaseInsensitive)) {
        throw PlatformError(Operation::LaunchCommand, SubjectKind::CommandLine, commandLine,
                            QString(), FailureCause::Other,
                            QStringLiteral("only \"explorer\" command lines can be started"));
    }
    // The rest of the line is one argument, spaces and all: it is never split or quoted.
    const QString argument = commandLine.mid(explorer.size());
    static const QRegularExpression drivePath(QStringLiteral("^[A-Za-z]:\\\\"));
    const bool isPath = drivePath.match(argument).hasMatch();
    if (!isPath) {
        startOpener(commandLine, argument, windowState);
        return;
    }
    // The host path in the system's spelling; a folder keeps its closing separator.
    QString host = QDir::toNativeSeparators(
        m_drive.hostPath(argument, Operation::LaunchCommand, SubjectKind::CommandLine));
    if (argument.endsWith(QLatin1Char('\\')) && !host.endsWith(QDir::separator()))
        host += QDir::separator();
    startOpener(commandLine, host, windowState);
}

QString quotedWindowsArgument(const QString& argument)
{
    QString quoted(QLatin1Char('"'));
    qsizetype backslashes = 0;
    for (const QChar ch : argument) {
        if (ch == u'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote stand for half as many: doubled, and one more escapes
        // the quote itself. Before anything else they stand for themselves.
        quoted += QString(ch == u'"' ? 2 * backslashes + 1 : backslashes, u'\\');
        quoted += ch;
        backslashes = 0;
    }
    quoted += QString(2 * backslashes, u'\\'); // before the closing quote
    return quoted + QLatin1Char('"');
}

} // namespace orvak
