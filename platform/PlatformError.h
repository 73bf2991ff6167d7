#pragma once

#include <QString>
#include <stdexcept>

namespace orvak {

// Why a platform operation failed, as far as the program can tell.
enum class FailureCause {
    FolderMissing,      // the folder named (or the one the file goes in) does not exist
    NotAFolder,         // a file stands where a folder was expected
    IsAFolder,          // a folder stands where a file was expected
    AlreadyExists,      // the folder to create is already there
    NotEmpty,           // the folder to remove still holds something
    NoMatch,            // no file matches the wildcard
    NoSpace,            // the disk or a size limit is full
    AccessDenied,       // permissions forbid it
    AdministratorsOnly, // only an administrator may change that place (Program Files on Windows)
    ReadOnlyDisk,       // the disk (the file system) may only be read
    ProgramNotFound,    // the program to start is not there or cannot be run
    IsALink,            // a link stands where the file or a folder on its way should be
    NotConfirmed,       // the file is in its place, but the system could not confirm it is on disk
    StillThere,         // the system said it deleted the file, but it is still there
    Other,
};

// The platform operation that failed.
enum class Operation {
    LaunchCommand,
    OpenForOutput,
    WriteLine,
    CloseOutput,
    MakeFolder,
    RemoveFolder,
    DeleteFiles,
};
// The operation's name in the platform interface.
QString operationName(Operation operation);

// What a failure names: a file, a folder, the files a wildcard names, or a command line.
enum class SubjectKind { File, Folder, Pattern, CommandLine };

// A failed platform operation: which one, on what, and why.
class PlatformError : public std::runtime_error {
public:
    PlatformError(Operation operation, SubjectKind kind, QString subject, QString hostPath,
                  FailureCause cause, QString reason);

    Operation operation() const { return m_operation; }
    SubjectKind subjectKind() const { return m_subjectKind; }
    // The Windows path or command line, as the action named it.
    const QString& subject() const { return m_subject; }
    // Where that is on this computer; empty when it is the same.
    const QString& hostPath() const { return m_hostPath; }
    FailureCause cause() const { return m_cause; }
    // The system's own words for the failure.
    const QString& reason() const { return m_reason; }

private:
    Operation m_operation;
    SubjectKind m_subjectKind;
    QString m_subject;
    QString m_hostPath;
    FailureCause m_cause;
    QString m_reason;
};

} // namespace orvak
