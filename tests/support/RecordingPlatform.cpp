// A platform that records every call, for the actions' tests.
#include "RecordingPlatform.h"

namespace orvak::test {

// The names come from operationName(), which record() compares with as well, so a name found here
// is one that can be made to fail.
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

// Adds the call before it may throw, so a failing call is still the last line in the list. With
// arguments the line is "MakeFolder c:\...", without them the name alone.
void RecordingPlatform::record(const QString& operation, const QString& arguments)
{
    calls << (arguments.isEmpty() ? operation : operation + QLatin1Char(' ') + arguments);
    if (!failingOperation || operation != operationName(*failingOperation))
        return;
    // What the error is about follows from the operation; opening, writing and closing all count
    // as a file.
    const SubjectKind kind =
        *failingOperation == Operation::LaunchCommand ? SubjectKind::CommandLine
        : *failingOperation == Operation::DeleteFiles ? SubjectKind::Pattern
        : *failingOperation == Operation::MakeFolder || *failingOperation == Operation::RemoveFolder
            ? SubjectKind::Folder
            : SubjectKind::File;
    throw PlatformError(*failingOperation, kind, arguments, QString(), failureCause,
                        QStringLiteral("made to fail"));
}

int RecordingPlatform::ShowMessage(const QString& prompt, int flags, const QString& title)
{
    record(QStringLiteral("ShowMessage"),
           QStringLiteral("[%1] %2 | %3").arg(title, QString::number(flags), prompt));
    // The low four bits choose the buttons. A box with flags 48 has 0 there, so it returns IDOK
    // and uses up no answer; one with flags 4 is a Yes/No box.
    if ((flags & 0x0F) != MB_YESNO)
        return IDOK;
    // An answer is returned as it stands, so a test can also give one that is neither Yes nor No.
    return answers.isEmpty() ? int(IDYES) : answers.takeFirst();
}

void RecordingPlatform::LaunchCommand(const QString& commandLine, int windowState)
{
    record(QStringLiteral("LaunchCommand"),
           commandLine + QStringLiteral(" | ") + QString::number(windowState));
}

void RecordingPlatform::OpenForOutput(const QString& path)
{
    record(QStringLiteral("OpenForOutput"), path);
}

void RecordingPlatform::WriteLineInPieces(const std::vector<QStringView>& pieces)
{
    // Joined, so that the line recorded does not depend on where the text was split.
    QString text;
    for (const QStringView piece : pieces)
        text += piece;
    // Recorded under the operation's name, not the method's, or a failure set for WriteLine would
    // not match.
    record(QStringLiteral("WriteLine"), text);
}

void RecordingPlatform::CloseOutput()
{
    record(QStringLiteral("CloseOutput"));
}

void RecordingPlatform::MakeFolder(const QString& path)
{
    record(QStringLiteral("MakeFolder"), path);
}

void RecordingPlatform::RemoveFolder(const QString& path)
{
    record(QStringLiteral("RemoveFolder"), path);
}

void RecordingPlatform::DeleteFiles(const QString& pattern)
{
    record(QStringLiteral("DeleteFiles"), pattern);
}

void RecordingPlatform::EndProgram()
{
    record(QStringLiteral("EndProgram"));
}

} // namespace orvak::test
