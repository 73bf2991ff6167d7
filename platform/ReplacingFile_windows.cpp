// Replacing a file on Windows: a temporary file beside it, FlushFileBuffers, MoveFileEx.
#include "ReplacingFile.h"

#include <QDir>
#include <QFileInfo>
#include <qt_windows.h>
#include <string>

namespace orvak {
namespace {

std::wstring nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// The error codes the save's callers tell apart; the rest is an input or output error with
// the system's own words.
std::error_code codeOf(DWORD error)
{
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return std::make_error_code(std::errc::permission_denied);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case 1295: // ERROR_DISK_QUOTA_EXCEEDED, which MinGW's headers lack
        return std::make_error_code(std::errc::no_space_on_device);
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return std::make_error_code(std::errc::no_such_file_or_directory);
    case ERROR_WRITE_PROTECT:
        return std::make_error_code(std::errc::read_only_file_system);
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return std::make_error_code(std::errc::file_exists);
    default:
        return std::make_error_code(std::errc::io_error);
    }
}

// Removes what earlier saves of this file left in the folder: files with a name of our
// temporaries' shape. A running save holds its temporary open without sharing, so the
// system refuses to delete that one. Folders and links are left alone.
void removeLeftovers(const QString& folder, const QString& name)
{
    const std::wstring pattern =
        nativePath(folder + QStringLiteral("/.") + name + QStringLiteral(".orvak-save-*"));
    WIN32_FIND_DATAW entry;
    const HANDLE search = ::FindFirstFileW(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const QString found = QString::fromWCharArray(entry.cFileName);
        if ((entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
            !ReplacingFile::isTemporaryOf(found, name))
            continue;
        ::DeleteFileW(nativePath(folder + QLatin1Char('/') + found).c_str());
    } while (::FindNextFileW(search, &entry));
    ::FindClose(search);
}

} // namespace

struct ReplacingFile::System {
    QString folder;
    QString name;
    QString temporary; // its full path, once made
    HANDLE file = INVALID_HANDLE_VALUE;

    void fail(ReplacingFile& owner, DWORD error) const
    {
        owner.m_error = codeOf(error);
        owner.m_reason = qt_error_string(int(error));
    }
};

ReplacingFile::ReplacingFile(const QString& hostPath) : m_system(std::make_unique<System>())
{
    const QFileInfo info(hostPath);
    m_system->folder = info.absolutePath();
    m_system->name = info.fileName();
}

ReplacingFile::~ReplacingFile()
{
    System& s = *m_system;
    if (s.file != INVALID_HANDLE_VALUE)
        ::CloseHandle(s.file);
    if (!m_placed && !s.temporary.isEmpty())
        ::DeleteFileW(nativePath(s.temporary).c_str());
}

bool ReplacingFile::open()
{
    System& s = *m_system;
    // Nothing is written where the file stands as a folder.
    const DWORD attributes =
        ::GetFileAttributesW(nativePath(s.folder + QLatin1Char('/') + s.name).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        m_error = std::make_error_code(std::errc::is_a_directory);
        return false;
    }
    removeLeftovers(s.folder, s.name);
    DWORD error = ERROR_SUCCESS;
    for (int attempt = 0; attempt < 100; ++attempt) {
        s.temporary = s.folder + QLatin1Char('/') + temporaryNameFor(s.name);
        // Not shared: held while this save lasts, so another save leaves it alone.
        s.file = ::CreateFileW(nativePath(s.temporary).c_str(), GENERIC_WRITE, 0, nullptr,
                               CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        error = ::GetLastError();
        if (s.file != INVALID_HANDLE_VALUE || error != ERROR_FILE_EXISTS)
            break;
    }
    if (s.file == INVALID_HANDLE_VALUE) {
        s.temporary.clear();
        s.fail(*this, error);
        return false;
    }
    return true;
}

bool ReplacingFile::write(const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const DWORD chunk = DWORD(std::min<qsizetype>(left, qsizetype(1) << 30));
        DWORD written = 0;
        if (!::WriteFile(m_system->file, data, chunk, &written, nullptr)) {
            m_system->fail(*this, ::GetLastError());
            return false;
        }
        if (written == 0) { // a write that takes nothing without an error is a full disk
            m_system->fail(*this, ERROR_DISK_FULL);
            return false;
        }
        data += written;
        left -= qsizetype(written);
    }
    return true;
}

// Windows files carry no permission bits: the new file takes the access rules its folder
// passes on, as the old one did.
bool ReplacingFile::commit(int)
{
    System& s = *m_system;
    const auto failed = [&] {
        s.fail(*this, ::GetLastError());
        return false;
    };
    if (!::FlushFileBuffers(s.file))
        return failed();
    const HANDLE file = std::exchange(s.file, INVALID_HANDLE_VALUE);
    if (!::CloseHandle(file))
        return failed();
    // Written through: the replace is on the disk, not only in its cache, when the call
    // returns, as the folder's flush makes it on other systems.
    if (!::MoveFileExW(nativePath(s.temporary).c_str(),
                       nativePath(s.folder + QLatin1Char('/') + s.name).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return failed();
    m_placed = true;
    return true;
}

} // namespace orvak
