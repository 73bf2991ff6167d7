#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <system_error>

namespace orvak {

// A file written whole beside the file it replaces, then put in its place in one step: a
// failed write, a crash or a power cut leaves the old file or the new one, never a part.
// The temporary has a name of its own ('.' + the file's name + ".orvak-save-" + six
// letters), so that one left by a crash is known for ours and removed by the next save;
// other files are never touched.
class ReplacingFile {
public:
    explicit ReplacingFile(const QString& hostPath);
    ~ReplacingFile(); // an unfinished file: its temporary is removed
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Each returns false on failure, with error() and errorString() telling why.
    bool open();
    bool write(const QByteArray& bytes);
    // Flushes the file to the disk, gives it these permission bits (when not negative),
    // puts it in the file's place and flushes the folder's entries.
    bool commit(int permissionBits);

    // Whether the file is in its place: a commit that failed after it was (flushing the
    // folder) leaves the new file, not the old one.
    bool placed() const { return m_placed; }
    std::error_code error() const { return m_error; }
    QString errorString() const;

    // A new name for a temporary of the file `name`, and whether an entry has that shape.
    static QString temporaryNameFor(const QString& name);
    static bool isTemporaryOf(const QString& entry, const QString& name);

private:
    struct System;
    std::unique_ptr<System> m_system;
    bool m_placed = false;
    std::error_code m_error;
    QString m_reason;
};

} // namespace orvak
