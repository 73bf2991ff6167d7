#pragma once

#include "DriveMapping.h"
#include "PageEncoders.h"
#include "ReplacingFile.h"

#include <QString>
#include <memory>

namespace orvak {

// The file system operations of the platform, on Windows paths mapped by a DriveMapping.
// Every failure throws PlatformError.
class FileService {
public:
    explicit FileService(DriveMapping drive);
    ~FileService();

    // Output goes to a temporary file beside the target; closeOutput() flushes it to disk
    // and renames it over the target, so a failed save leaves the old file as it was.
    void openForOutput(const QString& path);
    // The pieces are written as one text, in the encoding given.
    void writeLine(const std::vector<QStringView>& pieces, PageEncoding encoding);
    void closeOutput();

    void makeFolder(const QString& path);
    void removeFolder(const QString& path);
    void deleteFiles(const QString& pattern);

    const DriveMapping& drive() const { return m_drive; }

private:
    [[noreturn]] void failOutput(Operation operation);

    DriveMapping m_drive;
    std::unique_ptr<ReplacingFile> m_output;
    QString m_outputHost;
    QString m_outputPath;
    // The permissions of the file the save replaces, which the new one keeps.
    int m_keptPermissions = -1;
};

// Whether a file name matches a Windows wildcard ('*' any run, '?' one character), ignoring
// letter case; a pattern ending in ".*" also matches the name without an extension.
bool matchesWildcard(const QString& name, const QString& pattern);

} // namespace orvak
