// A platform that records every call, for the actions' tests.
#include "RecordingPlatform.h"

namespace orvak::test {

// Turns each platform call into an entry in calls, without touching the real system. The overrides
// format their arguments and pass them to record, which appends the entry, then throws
// PlatformError if the call's operation is the failing one. Names are matched through
// operationName, so both directions share one spelling.
std::optional<Operation> operationNamed(const QString& name)
{
    for (const Operation operation :
         {Operation::LaunchCommand, Operation::OpenForOutput, Operation::WriteLine,
          Operation::CloseOutput, Operation::MakeFolder, Operation::RemoveFolder,
          Operation::DeleteFiles}) {
        if (operationName(operation) == name)
            return operation;
    }
    return std::nullopt;
}

void RecordingPlatform::record(const QString& call, std::optional<Operation> operation,
                               const QString& subject)
{
    // Added before the throw, so a call made to fail still appears in the list.
    calls << call;
    // Two empty optionals compare equal, so without the first test a call that names no operation
    // would go on to dereference an empty one.
    if (!operation || operation != failingOperation)
        return;
    const SubjectKind kind =
        *operation == Operation::LaunchCommand ? SubjectKind::CommandLine
        : *operation == Operation::DeleteFiles ? SubjectKind::Pattern
        : *operation == Operation::MakeFolder || *operation == Operation::RemoveFolder
            ? SubjectKind::Folder
            : SubjectKind::File;
    throw PlatformError(*operation, kind, subject, QString(), failureCause,
                        QStringLiteral("made to fail"));
}

int RecordingPlatform::ShowMessage(const QString& prompt, int flags, const QString& title)
{
    record(QStringLiteral("ShowMessage [%1] %2 | %3").arg(title, QString::number(flags), prompt));
    // The low four bits select the buttons: 0x24 masks to 4, MB_YESNO. Other boxes use up no
    // answer.
    if ((flags & 0x0F) != MB_YESNO)
        return IDOK;
    return answers.isEmpty() ? int(IDYES) : answers.takeFirst();
}

void RecordingPlatform::LaunchCommand(const QString& commandLine, int windowState)
{
    record(QStringLiteral("LaunchCommand ") + commandLine + QStringLiteral(" | ") +
               QString::number(windowState),
           Operation::LaunchCommand, commandLine);
}

void RecordingPlatform::OpenForOutput(const QString& path)
{
    record(QStringLiteral("OpenForOutput ") + path, Operation::OpenForOutput, path);
}

void RecordingPlatform::WriteLineInPieces(const std::vector<QStringView>& pieces,
                                          PageEncoding encoding)
{
    QString text;
    for (const QStringView piece : pieces)
        text += piece;
    // One arg call fills both places, so a %1 inside the text stays as written. A failure here
    // carries an empty subject.
    record(QStringLiteral("WriteLine [%1] %2").arg(pageEncodingName(encoding), text),
           Operation::WriteLine);
}

void RecordingPlatform::CloseOutput()
{
    record(QStringLiteral("CloseOutput"), Operation::CloseOutput);
}

void RecordingPlatform::MakeFolder(const QString& path)
{
    record(QStringLiteral("MakeFolder ") + path, Operation::MakeFolder, path);
}

void RecordingPlatform::RemoveFolder(const QString& path)
{
    record(QStringLiteral("RemoveFolder ") + path, Operation::RemoveFolder, path);
}

void RecordingPlatform::DeleteFiles(const QString& pattern)
{
    record(QStringLiteral("DeleteFiles ") + pattern, Operation::DeleteFiles, pattern);
}

void RecordingPlatform::EndProgram()
{
    // Returns to the caller, and with no operation named it cannot be made to fail.
    record(QStringLiteral("EndProgram"));
}

} // namespace orvak::test
