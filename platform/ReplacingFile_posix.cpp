// Replacing a file on Linux: a temporary file beside it, fdatasync, renameat, fsync of the folder.
#include "ReplacingFile.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace orvak {
namespace {

// A call retried while a signal interrupts it (EINTR), as POSIX allows for all but close().
template <typename Call> auto retried(Call call)
{
    decltype(call()) result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

// Whether fchmod failed because the file system keeps no permission bits (FAT, some network
// shares): the file is as the file system makes it, and the save goes on.
bool hasNoPermissionBits(int error)
{
    return error == ENOSYS || error == EPERM || error == ENOTSUP || error == EOPNOTSUPP;
}

// Removes what earlier saves of this file left in the folder: regular files with a name of
// our temporaries' shape that no running save holds (each save holds its temporary locked).
// Links and other entries are left alone, and nothing is followed.
void removeLeftovers(int folder, const QString& name)
{
    const int listing =
        retried([&] { return ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (listing < 0)
        return;
    DIR* entries = ::fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        if (!ReplacingFile::isTemporaryOf(QFile::decodeName(entry->d_name), name))
            continue;
        const int file = retried([&] {
            return ::openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        });
        if (file < 0)
            continue;
        struct stat status {};
        if (::fstat(file, &status) == 0 && S_ISREG(status.st_mode) &&
            retried([&] { return ::flock(file, LOCK_EX | LOCK_NB); }) == 0)
            ::unlinkat(folder, entry->d_name, 0);
        ::close(file);
    }
    ::closedir(entries);
}

// Whether a save holds the temporary it just made, locked, under its name.
bool holdsItsTemporary(int folder, int file, const QByteArray& name)
{
    // Locked while the save lasts: another save of the same file leaves it alone. Where the
    // file system has no locks, nothing more can be known.
    if (retried([&] { return ::flock(file, LOCK_EX | LOCK_NB); }) != 0)
        return errno != EWOULDBLOCK;
    // Locked, and still the file of that name: no other save removed it before the lock.
    struct stat held {};
    struct stat named {};
    return ::fstat(file, &held) == 0 &&
           ::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// A handle let go, when this ends, on a thread of its own, so that what its last close
// costs is not waited for.
class ClosedInBackground {
public:
    explicit ClosedInBackground(int handle) : m_handle(handle) {}
    ~ClosedInBackground()
    {
        if (m_handle < 0)
            return;
        try {
            std::thread([handle = m_handle] { ::close(handle); }).detach();
        } catch (const std::system_error&) {
            ::close(m_handle);
        }
    }
    ClosedInBackground(const ClosedInBackground&) = delete;
    ClosedInBackground& operator=(const ClosedInBackground&) = delete;

private:
    int m_handle;
};

} // namespace

struct ReplacingFile::System {
    QString folder;
    QString name;
    QString temporary;
    int folderHandle = -1;
    int file = -1;
    off_t written = 0; // bytes written so far
    off_t queued = 0;  // bytes whose way to the disk has been started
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
    if (s.file >= 0)
        ::close(s.file);
    if (!m_placed && !s.temporary.isEmpty() && s.folderHandle >= 0)
        ::unlinkat(s.folderHandle, QFile::encodeName(s.temporary).constData(), 0);
    if (s.folderHandle >= 0)
        ::close(s.folderHandle);
}

bool ReplacingFile::open()
{
    System& s = *m_system;
    s.folderHandle = retried([&] {
        return ::open(QFile::encodeName(s.folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    });
    if (s.folderHandle < 0) {
        m_error = std::error_code(errno, std::generic_category());
        return false;
    }
    // Nothing is written where the file stands as a folder, or cannot be written.
    struct stat status {};
    if (::fstatat(s.folderHandle, QFile::encodeName(s.name).constData(), &status,
                  AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(status.st_mode)) {
        m_error = std::make_error_code(std::errc::is_a_directory);
        return false;
    }
    removeLeftovers(s.folderHandle, s.name);
    for (int attempt = 0; attempt < 100; ++attempt) {
        s.temporary = temporaryNameFor(s.name);
        const QByteArray temporary = QFile::encodeName(s.temporary);
        s.file = retried([&] {
            return ::openat(s.folderHandle, temporary.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        });
        if (s.file < 0 && errno == EEXIST)
            continue;
        if (s.file < 0)
            break;
        if (holdsItsTemporary(s.folderHandle, s.file, temporary))
            return true;
        // Another save took it for a leftover between its making and its lock (and has
        // removed it, or is about to): another name.
        ::close(std::exchange(s.file, -1));
    }
    m_error = std::error_code(s.file < 0 ? errno : EEXIST, std::generic_category());
    s.temporary.clear();
    return false;
}

bool ReplacingFile::write(const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(m_system->file, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write that takes nothing without an error is a full disk.
            m_error = std::error_code(written < 0 ? errno : ENOSPC, std::generic_category());
            return false;
        }
        data += written;
        left -= written;
        m_system->written += written;
    }
    // Each megabyte written starts on its way to the disk at once, while the rest is still
    // being written: the flush in commit() then waits only for what is left. Only a start:
    // where the file system cannot, commit() does it all.
    System& s = *m_system;
    if (s.written - s.queued >= (off_t(1) << 20)) {
        (void)::sync_file_range(s.file, s.queued, s.written - s.queued, SYNC_FILE_RANGE_WRITE);
        s.queued = s.written;
    }
    return true;
}

bool ReplacingFile::commit(int permissionBits)
{
    System& s = *m_system;
    const auto failed = [&] {
        m_error = std::error_code(errno, std::generic_category());
        return false;
    };
    if (retried([&] { return ::fdatasync(s.file); }) != 0)
        return failed();
    if (permissionBits >= 0 &&
        retried([&] { return ::fchmod(s.file, mode_t(permissionBits)); }) != 0 &&
        !hasNoPermissionBits(errno))
        return failed();
    const int file = std::exchange(s.file, -1);
    if (::close(file) != 0)
        return failed();
    // The file replaced is held (by a path handle, which opens nothing) over the rename:
    // freeing its blocks, some milliseconds for a large file, then waits for the handle,
    // which is let go in the background once the save is done, instead of holding up the
    // rename. Where it cannot be held, the rename frees it.
    const QByteArray name = QFile::encodeName(s.name);
    const ClosedInBackground replaced(
        ::openat(s.folderHandle, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    const QByteArray temporary = QFile::encodeName(s.temporary);
    if (retried([&] {
            return ::renameat(s.folderHandle, temporary.constData(), s.folderHandle,
                              name.constData());
        }) != 0)
        return failed();
    m_placed = true;
    // The new name is on the disk only once the folder is flushed too. Some file systems do
    // not flush folders (they answer EINVAL or ENOTSUP); there the rename is as safe as they
    // make it, and the save goes on.
    if (retried([&] { return ::fsync(s.folderHandle); }) != 0 && errno != EINVAL &&
        errno != ENOTSUP && errno != EROFS)
        return failed();
    return true;
}

} // namespace orvak
