// Files and folders for the actions: create, list, empty, remove, with the system's errors kept.
#include "FileService.h"

#include "PlatformError.h"
#include "SaveSupport.h"
#include "WriterThread.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace orvak {
namespace fs = std::filesystem;
namespace {

fs::path toFsPath(const QString& path)
{
    return fs::path(path.toStdU16String());
}

// Why an operation failed, as far as the error tells.
FailureCause causeOf(const std::error_code& error)
{
    if (error == std::errc::no_such_file_or_directory)
        return FailureCause::FolderMissing;
    if (error == std::errc::not_a_directory)
        return FailureCause::NotAFolder;
    if (error == std::errc::is_a_directory)
        return FailureCause::IsAFolder;
    if (error == std::errc::directory_not_empty)
        return FailureCause::NotEmpty;
    if (error == std::errc::file_exists)
        return FailureCause::AlreadyExists;
    if (isOutOfSpace(error))
        return FailureCause::NoSpace;
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted)
        return FailureCause::AccessDenied;
    if (error == std::errc::read_only_file_system)
        return FailureCause::ReadOnlyDisk;
    return FailureCause::Other;
}

// The same for a change of the folders and files at a host path, on the drive whose "c:\\" is
// at driveRoot: where only administrators may change them, a refusal says so.
FailureCause causeAt(const std::error_code& error, const QString& driveRoot,
                     const QString& hostPath)
{
    const FailureCause cause = causeOf(error);
    return cause == FailureCause::AccessDenied && onlyAdministratorsMayChange(driveRoot, hostPath)
               ? FailureCause::AdministratorsOnly
               : cause;
}

QString reasonOf(const std::error_code& error)
{
    return QString::fromStdString(error.message());
}

// What stands at a host path, without following a final symbolic link.
enum class Entry { Missing, Folder, Other };

Entry entryAt(const QString& hostPath)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(toFsPath(hostPath), error);
    if (error || status.type() == fs::file_type::not_found)
        return Entry::Missing;
    return status.type() == fs::file_type::directory ? Entry::Folder : Entry::Other;
}

// Why a folder cannot be used as one: missing, or a file in its place. (A link there is
// refused before, by refuseLinksOnTheWay.)
void requireFolder(Operation operation, const QString& windowsPath, const QString& hostPath)
{
    switch (entryAt(hostPath)) {
    case Entry::Folder:
        return;
    case Entry::Missing:
        throw PlatformError(operation, SubjectKind::Folder, windowsPath, hostPath,
                            FailureCause::FolderMissing,
                            QStringLiteral("the folder does not exist"));
    case Entry::Other:
        throw PlatformError(operation, SubjectKind::Folder, windowsPath, hostPath,
                            FailureCause::NotAFolder,
                            QStringLiteral("a file stands where the folder should be"));
    }
}

QString windowsParent(const QString& windowsPath)
{
    QString path = windowsPath;
    while (path.endsWith(QLatin1Char('\\')))
        path.chop(1);
    return path.left(path.lastIndexOf(QLatin1Char('\\')) + 1);
}

QString hostParent(const QString& hostPath)
{
    return QFileInfo(hostPath).absolutePath();
}

// Every operation on the storage folder and its files stays inside it: a link from below the
// drive's folder down to hostPath itself would lead elsewhere, so the operation is refused and
// the link and what it points to are left as they are.
void refuseLinksOnTheWay(Operation operation, SubjectKind kind, const QString& windowsPath,
                         const QString& driveRoot, const QString& hostPath)
{
    if (!hostPath.startsWith(driveRoot + QLatin1Char('/')))
        return;
    const QStringList components =
        hostPath.mid(driveRoot.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path = driveRoot;
    for (const QString& component : components) {
        path += QLatin1Char('/') + component;
        if (isLink(path)) {
            throw PlatformError(operation, kind, windowsPath, path, FailureCause::IsALink,
                                QStringLiteral("a link stands on the way"));
        }
    }
}

bool matchesFrom(const QString& name, qsizetype n, const QString& pattern, qsizetype p)
{
    while (p < pattern.size()) {
        const QChar wild = pattern.at(p);
        if (wild == QLatin1Char('*')) {
            for (qsizetype k = n; k <= name.size(); ++k) {
                if (matchesFrom(name, k, pattern, p + 1))
                    return true;
            }
            return false;
        }
        if (n == name.size())
            return false;
        if (wild != QLatin1Char('?') && wild.toCaseFolded() != name.at(n).toCaseFolded())
            return false;
        ++n;
        ++p;
    }
    return n == name.size();
}

} // namespace

bool matchesWildcard(const QString& name, const QString& pattern)
{
    if (matchesFrom(name, 0, pattern, 0))
        return true;
    return pattern.endsWith(QStringLiteral(".*")) && !name.contains(QLatin1Char('.')) &&
           matchesFrom(name, 0, pattern.chopped(2), 0);
}

FileService::FileService(DriveMapping drive) : m_drive(std::move(drive)) {}

FileService::~FileService() = default;

void FileService::openForOutput(const QString& path)
{
    constexpr Operation operation = Operation::OpenForOutput;
    m_output.reset();
    const QString host = m_drive.hostPath(path, operation, SubjectKind::File);
    refuseLinksOnTheWay(operation, SubjectKind::File, path, m_drive.driveRoot(), host);
    m_keptPermissions = permissionBitsOf(host);
    // A file that may not be written is not replaced either: the save fails as opening it
    // for writing would.
    if (entryAt(host) == Entry::Other) {
        if (const std::error_code refused = writeAccessTo(host)) {
            const FailureCause cause = causeOf(refused);
            throw PlatformError(operation, SubjectKind::File, path, host, cause,
                                cause == FailureCause::AccessDenied
                                    ? QStringLiteral("the file may not be written")
                                    : reasonOf(refused));
        }
    }
    auto output = std::make_unique<ReplacingFile>(host);
    if (!output->open()) {
        requireFolder(operation, windowsParent(path), hostParent(host));
        if (entryAt(host) == Entry::Folder) {
            throw PlatformError(operation, SubjectKind::File, path, host, FailureCause::IsAFolder,
                                QStringLiteral("a folder has the name of the file"));
        }
        // The file is new or may be written: what failed is making one in its folder.
        const FailureCause cause = causeAt(output->error(), m_drive.driveRoot(), host);
        const bool folder = cause == FailureCause::AccessDenied;
        throw PlatformError(operation, folder ? SubjectKind::Folder : SubjectKind::File,
                            folder ? windowsParent(path) : path, folder ? hostParent(host) : host,
                            cause, output->errorString());
    }
    m_output = std::move(output);
    m_outputPath = path;
    m_outputHost = host;
}

void FileService::writeLine(const std::vector<QStringView>& pieces, PageEncoding encoding)
{
    constexpr Operation operation = Operation::WriteLine;
    if (!m_output) {
        throw PlatformError(operation, SubjectKind::File, QString(), QString(), FailureCause::Other,
                            QStringLiteral("no output file is open"));
    }
    // Encoded a part at a time into two buffers that take turns: one is written, on a thread
    // of its own, while the next part is encoded into the other; a large text needs no second
    // copy of itself in memory. The first parts are small, so that writing starts soon, later
    // ones larger, so that the two threads wait for each other less often. A cut never parts
    // CR from LF or a surrogate pair, neither inside a piece nor where one piece meets the
    // next.
    qsizetype partSize = qsizetype(1) << 16;
    constexpr qsizetype kLargestPart = qsizetype(1) << 20;
    WriterThread writer(*m_output);
    const auto handOver = [&] {
        if (!writer.hand()) {
            writer.finish();
            failOutput(operation);
        }
    };
    const auto write = [&](QStringView part) {
        QByteArray& bytes = writer.buffer();
        bytes.resize(0);
        appendEncoded(encoding, part, bytes);
        handOver();
    };
    const auto joins = [](QChar last) { return last == u'\r' || last.isHighSurrogate(); };
    const auto pair = [](QChar first, QChar second) {
        return (first == u'\r' && second == u'\n') ||
               (first.isHighSurrogate() && second.isLowSurrogate());
    };
    char16_t joint[2];
    qsizetype carried = 0; // units of `joint` waiting for the next piece (one at most)
    for (size_t i = 0; i < pieces.size(); ++i) {
        QStringView text = pieces[i];
        if (carried > 0 && !text.isEmpty()) {
            // The unit carried goes with the next piece's first only when the two are one
            // (CR LF, a surrogate pair); otherwise alone, and the piece starts afresh.
            if (pair(QChar(joint[0]), text.front())) {
                joint[carried++] = text.front().unicode();
                text = text.sliced(1);
            }
            write(QStringView(joint, carried));
            carried = 0;
        }
        if (i + 1 < pieces.size() && !text.isEmpty() && joins(text.back())) {
            joint[carried++] = text.back().unicode();
            text.chop(1);
        }
        for (qsizetype at = 0; at < text.size();) {
            qsizetype end = std::min(text.size(), at + partSize);
            partSize = std::min(2 * partSize, kLargestPart);
            if (end < text.size() && joins(text[end - 1]))
                ++end;
            write(text.sliced(at, end - at));
            at = end;
        }
    }
    if (carried > 0)
        write(QStringView(joint, carried));
    QByteArray& lineEnd = writer.buffer();
    lineEnd = QByteArrayLiteral("\r\n");
    handOver();
    if (!writer.finish())
        failOutput(operation);
}

void FileService::closeOutput()
{
    constexpr Operation operation = Operation::CloseOutput;
    if (!m_output) {
        throw PlatformError(operation, SubjectKind::File, QString(), QString(), FailureCause::Other,
                            QStringLiteral("no output file is open"));
    }
    if (m_output->commit(m_keptPermissions)) {
        m_output.reset();
        return;
    }
    if (m_output->placed()) {
        // The new file is in the old one's place; only its being on the disk is unsure.
        const QString reason = m_output->errorString();
        m_output.reset();
        throw PlatformError(operation, SubjectKind::File, m_outputPath, m_outputHost,
                            FailureCause::NotConfirmed, reason);
    }
    failOutput(operation);
}

void FileService::failOutput(Operation operation)
{
    const FailureCause cause = causeAt(m_output->error(), m_drive.driveRoot(), m_outputHost);
    const QString reason = m_output->errorString();
    // Dropping the unfinished file removes its temporary and keeps the old file.
    m_output.reset();
    throw PlatformError(operation, SubjectKind::File, m_outputPath, m_outputHost, cause, reason);
}

void FileService::makeFolder(const QString& path)
{
    constexpr Operation operation = Operation::MakeFolder;
    const QString host = m_drive.hostPath(path, operation, SubjectKind::Folder);
    refuseLinksOnTheWay(operation, SubjectKind::Folder, path, m_drive.driveRoot(), host);
    std::error_code error;
    if (fs::create_directory(toFsPath(host), error)) {
        letUsersChange(host);
        return;
    }
    if (!error || entryAt(host) != Entry::Missing) {
        // A folder made by hand or by an older version lacks the Users group's rights: an
        // administrator who follows the advice to create it gives them all the same.
        if (entryAt(host) == Entry::Folder)
            letUsersChange(host);
        throw PlatformError(operation, SubjectKind::Folder, path, host, FailureCause::AlreadyExists,
                            entryAt(host) == Entry::Folder
                                ? QStringLiteral("the folder already exists")
                                : QStringLiteral("a file already has the folder's name"));
    }
    if (error == std::errc::no_such_file_or_directory)
        requireFolder(operation, windowsParent(path), hostParent(host));
    throw PlatformError(operation, SubjectKind::Folder, path, host,
                        causeAt(error, m_drive.driveRoot(), host), reasonOf(error));
}

void FileService::removeFolder(const QString& path)
{
    constexpr Operation operation = Operation::RemoveFolder;
    const QString host = m_drive.hostPath(path, operation, SubjectKind::Folder);
    refuseLinksOnTheWay(operation, SubjectKind::Folder, path, m_drive.driveRoot(), host);
    requireFolder(operation, path, host);
    std::error_code error;
    fs::remove(toFsPath(host), error);
    if (!error)
        return;
    // Asked for the folder's entries rather than trusting the code: on Windows the C++
    // library retries a folder it could not remove as a file, and reports that failure.
    const QDir folder(host);
    const QDir::Filters everything =
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    if (error == std::errc::directory_not_empty || error == std::errc::file_exists ||
        !folder.isEmpty(everything)) {
        // What is left, by name (a folder's with a backslash), the first few of them.
        constexpr qsizetype kNamed = 5;
        QStringList left;
        for (const QFileInfo& entry :
             folder.entryInfoList(everything, QDir::Name | QDir::DirsFirst | QDir::IgnoreCase)) {
            left << entry.fileName() + (entry.isDir() ? QStringLiteral("\\") : QString());
        }
        QString named = left.first(std::min(kNamed, left.size())).join(QStringLiteral(", "));
        if (left.size() > kNamed)
            named += QStringLiteral(" and %1 more").arg(left.size() - kNamed);
        throw PlatformError(operation, SubjectKind::Folder, path, host, FailureCause::NotEmpty,
                            left.isEmpty()
                                ? QStringLiteral("the folder is not empty")
                                : QStringLiteral("the folder still holds %1").arg(named));
    }
    throw PlatformError(operation, SubjectKind::Folder, path, host,
                        causeAt(error, m_drive.driveRoot(), host), reasonOf(error));
}

void FileService::deleteFiles(const QString& pattern)
{
    constexpr Operation operation = Operation::DeleteFiles;
    const qsizetype cut = pattern.lastIndexOf(QLatin1Char('\\')) + 1;
    const QString windowsFolder = pattern.left(cut);
    const QString wildcard = pattern.mid(cut);
    const QString folder = m_drive.hostPath(windowsFolder, operation, SubjectKind::Folder);
    refuseLinksOnTheWay(operation, SubjectKind::Folder, windowsFolder, m_drive.driveRoot(), folder);
    requireFolder(operation, windowsFolder, folder);

    // Read with the system's own names, so that a name that is not UTF-8 is deleted too; a
    // failure to read the folder is told as it is.
    std::error_code error;
    std::vector<fs::path> matching;
    for (fs::directory_iterator entry(toFsPath(folder), error), end; !error && entry != end;
         entry.increment(error)) {
        // Folders, and links to folders, are never touched; a link to a file is removed
        // itself, never what it points to.
        std::error_code unknown;
        if (entry->is_directory(unknown))
            continue;
        if (matchesWildcard(shownName(entry->path().filename()), wildcard))
            matching.push_back(entry->path());
    }
    if (error)
        throw PlatformError(operation, SubjectKind::Folder, windowsFolder, folder,
                            causeAt(error, m_drive.driveRoot(), folder), reasonOf(error));
    for (const fs::path& path : matching) {
        fs::remove(path, error);
        const QString name = shownName(path.filename());
        const auto fail = [&](FailureCause cause, const QString& reason) {
            throw PlatformError(operation, SubjectKind::File, windowsFolder + name,
                                folder + QLatin1Char('/') + name, cause, reason);
        };
        if (error)
            fail(causeAt(error, m_drive.driveRoot(), folder), reasonOf(error));
        // Gone only when its name is: Wine reports a refused delete as done, and on Windows a
        // file another program holds open stays until that program closes it.
        std::error_code unknown;
        if (fs::symlink_status(path, unknown).type() != fs::file_type::not_found) {
            fail(FailureCause::StillThere,
                 QStringLiteral("the system reported the file deleted, but it is still there"));
        }
    }
    if (matching.empty()) {
        throw PlatformError(operation, SubjectKind::Pattern, pattern, folder, FailureCause::NoMatch,
                            QStringLiteral("no file matches"));
    }
}

} // namespace orvak
