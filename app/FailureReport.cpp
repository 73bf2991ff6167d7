// The error box for a failed action: what could not be done, where, why, and the way out.
#include "FailureReport.h"

#include "Layouts.h"

#include <QDir>
#include <QStringList>

namespace orvak {
namespace {

// Whether a host path is the Windows path itself (as on Windows, in Qt's spelling), so that
// the box names it once.
bool samePlace(const QString& hostPath, const QString& windowsPath)
{
    // Brings both spellings to one form before comparing: "c:\Program Files\Orvak HTML editor\"
    // becomes "c:/Program Files/Orvak HTML editor". Backslashes are replaced by hand because Qt
    // treats them as separators only on Windows.
    const auto plain = [](const QString& path) {
        QString cleaned = path;
        cleaned.replace(QLatin1Char('\\'), QLatin1Char('/'));
        cleaned = QDir::cleanPath(cleaned);
        // cleanPath drops a trailing slash except on a root such as "/", so this matters only for
        // roots.
        if (cleaned.endsWith(QLatin1Char('/')))
            cleaned.chop(1);
        return cleaned;
    };
    // Case is ignored because the save targets write "program files" where the other paths write
    // "Program Files".
    return plain(hostPath).compare(plain(windowsPath), Qt::CaseInsensitive) == 0;
}

// What the message talks about, coarser than Operation. It selects the headline, decides some of
// the advice, and controls whether the box ends with a word about the user's text.
enum class Subject { File, NewFolder, Folder, Files, Program };

// The three output operations are steps of one save, so they share Subject::File. The switch has
// no default label, which lets a compiler warn when a new Operation is not handled.
Subject subjectOf(Operation operation)
{
    switch (operation) {
    case Operation::MakeFolder:
        return Subject::NewFolder;
    case Operation::RemoveFolder:
        return Subject::Folder;
    case Operation::DeleteFiles:
        return Subject::Files;
    case Operation::LaunchCommand:
        return Subject::Program;
    case Operation::OpenForOutput:
    case Operation::WriteLine:
    case Operation::CloseOutput:
        break;
    }
    return Subject::File;
}

QString headline(Subject subject, FailureCause cause)
{
    // This must come before the switch: with NotConfirmed the new page is already in place, so
    // "could not be saved" would be untrue.
    if (subject == Subject::File && cause == FailureCause::NotConfirmed)
        return QStringLiteral("The file was saved, but it may not be on the disk.");
    switch (subject) {
    case Subject::File:
        return QStringLiteral("The file could not be saved.");
    case Subject::NewFolder:
        return QStringLiteral("The folder could not be created.");
    case Subject::Folder:
        return QStringLiteral("The folder could not be removed.");
    case Subject::Files:
        return QStringLiteral("The files could not be deleted.");
    case Subject::Program:
        return QStringLiteral("The program could not be started.");
    }
    return {};
}

QString quoted(const QString& caption)
{
    return QLatin1Char('"') + caption + QLatin1Char('"');
}

// Picks the advice by cause first, then by subject where the same cause needs different words.
// Button names are read from the layouts, so the text follows the captions on screen. An empty
// result means there is no advice, and describeFailure then leaves the paragraph out.
QString wayOut(Subject subject, const PlatformError& error, const QString& action)
{
    const FailureCause cause = error.cause();
    const QString folderOptions =
        quoted(form1Layout().control(QStringLiteral("folderopt")).caption);
    const QString create = quoted(form2Layout().control(QStringLiteral("foldermaker")).caption);
    // Serves both as text and as a test: the NotEmpty case compares it with the quoted action, so
    // callers must pass the button's caption exactly.
    const QString removeWithFiles =
        quoted(form2Layout().control(QStringLiteral("folderemove")).caption);
    switch (cause) {
    case FailureCause::FolderMissing:
        if (subject == Subject::Program)
            break;
        return QStringLiteral("Create the storage folder with %1 and then %2, then try again.")
            .arg(folderOptions, create);
    case FailureCause::NotAFolder:
        return QStringLiteral("A file stands where the storage folder should be. Move or rename "
                              "that file, then try again.");
    case FailureCause::IsAFolder:
        return QStringLiteral("A folder has the name of the file. Move or rename that folder, "
                              "then save again.");
    case FailureCause::AlreadyExists:
        return QStringLiteral("The storage folder is already there, ready for your pages.");
    case FailureCause::NotEmpty:
        // After the button that deletes the files first, what is left is what it does not
        // delete: folders, or files it could not.
        if (quoted(action) == removeWithFiles)
            return QStringLiteral("Move or delete what the storage folder still holds, then "
                                  "try again.");
        // Reached from any other button, where using the one that deletes the files as well is
        // still a way forward.
        return QStringLiteral("The storage folder holds files or folders: empty it first, or "
                              "use %1.")
            .arg(removeWithFiles);
    case FailureCause::NoMatch:
        return QStringLiteral("There is no file in the storage folder to delete.");
    case FailureCause::NoSpace:
        return QStringLiteral("The disk is full, or the file is larger than allowed. Make room on "
                              "the disk, then try again.");
    case FailureCause::AccessDenied:
        // Both the operation and the refused path must concern a file. A save refused because of
        // its folder falls through to the folder advice below.
        if (subject == Subject::File && error.subjectKind() == SubjectKind::File)
            return QStringLiteral("You may not change that file (it may be read-only). Check "
                                  "the permissions of the file, then try again.");
        if (subject == Subject::NewFolder)
            return QStringLiteral("You may not create a folder there. Check the permissions of "
                                  "the folder it goes in, then try again.");
        return QStringLiteral("You may not change that folder. Check the permissions of the "
                              "folder, then try again.");
    case FailureCause::AdministratorsOnly:
        return QStringLiteral("Windows lets only an administrator create or change folders in "
                              "Program Files. Start the editor once with \"Run as "
                              "administrator\" (right-click it) and create the storage folder "
                              "with %1 and then %2; after that the editor saves there without "
                              "it.")
            .arg(folderOptions, create);
    case FailureCause::ReadOnlyDisk:
        return QStringLiteral("The storage folder is on a read-only disk. Make the disk "
                              "writable, then try again.");
    case FailureCause::ProgramNotFound:
        return QStringLiteral("Install the program (on Linux it comes with xdg-utils), then try "
                              "again.");
    case FailureCause::IsALink:
        return QStringLiteral("The program never changes anything through a link to a place "
                              "outside the storage folder. Put the real folder or file in place "
                              "of the link, then try again.");
    case FailureCause::NotConfirmed:
        return QStringLiteral("The page was replaced by the new one, but the system could not "
                              "confirm that it is on the disk. Save again; if this comes back, "
                              "check the disk.");
    case FailureCause::StillThere:
        return QStringLiteral("Another program may have the file open, or you may not change "
                              "the folder. Close the programs that use the file, or check the "
                              "permissions of the folder, then try again.");
    // Nothing useful can be advised for an unclassified cause; the system's reason in the box has
    // to be enough.
    case FailureCause::Other:
        break;
    }
    return {};
}

} // namespace

// Builds the prompt as paragraphs separated by blank lines: headline, path, reason, advice, and
// for saves a closing word on the text. Paragraphs without content are skipped, except the reason,
// which is always written.
Message describeFailure(const PlatformError& error, const QString& action)
{
    const Subject subject = subjectOf(error.operation());
    QStringList parts{headline(subject, error.cause())};
    QString where = error.subject();
    // The host path is added only when it tells the user something new, that is, when it is set
    // and is not just another spelling of the Windows path.
    if (!error.hostPath().isEmpty() && !samePlace(error.hostPath(), error.subject()))
        where += QStringLiteral("\n(on this computer: %1)")
                     .arg(QDir::toNativeSeparators(error.hostPath()));
    if (!where.isEmpty())
        parts << where;
    // The system's words may end in a full stop of their own.
    const QString reason = error.reason();
    // A reason such as "Access is denied." is kept as it is, while "No space left on device" gains
    // a full stop.
    const bool ended = reason.endsWith(u'.') || reason.endsWith(u'!') || reason.endsWith(u'?');
    parts << QStringLiteral("Reason: %1").arg(reason) + (ended ? QString() : QStringLiteral("."));
    const QString way = wayOut(subject, error, action);
    if (!way.isEmpty())
        parts << way;
    // The two closings must stay apart: after NotConfirmed the earlier file has already been
    // replaced, so calling it unchanged would be false. Failures that do not concern a save get
    // neither.
    if (subject == Subject::File && error.cause() == FailureCause::NotConfirmed)
        parts << QStringLiteral("Your text is still in the text box.");
    else if (subject == Subject::File)
        parts << QStringLiteral("Any earlier saved file is unchanged, and your text is still in "
                                "the text box.");
    return {parts.join(QStringLiteral("\n\n")), action + QStringLiteral(" failed")};
}

// Takes no error because none is thrown for a paste: Form1 shows this box when the text box emits
// clipboardUnreadable.
Message describeUnreadableClipboard()
{
    return {QStringLiteral("The text on the clipboard could not be pasted.\n\n"
                           "The program that holds it did not hand it over: the text may be too "
                           "large to pass between programs, or that program may be busy or "
                           "closed.\n\n"
                           "Copy the text again, in smaller parts if it is long, then paste. "
                           "The text in the box is unchanged."),
            QStringLiteral("Paste failed")};
}

// The boundary where platform failures stop. Button clicks, closing the main window and the end of
// the session rely on it, so actions can throw freely and need no error handling of their own.
void runReported(Platform& platform, const QString& action, const std::function<void()>& run)
{
    // Only PlatformError is caught; any other exception passes through to the caller. Steps the
    // action finished before the throw are not undone.
    try {
        run();
    } catch (const PlatformError& error) {
        const Message report = describeFailure(error, action);
        // This call is outside the try block, so a failure while showing the report is not caught
        // here.
        platform.ShowMessage(report.prompt, MB_OK | MB_ICONSTOP, report.title);
    }
}

} // namespace orvak
