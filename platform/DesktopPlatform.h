#pragma once

#include "FileService.h"
#include "Launcher.h"
#include "Platform.h"

namespace orvak {

// The platform of the running program: Qt message boxes, the system's opener and the
// file system under the drive mapping.
class DesktopPlatform final : public Platform {
public:
    // drive: where "c:\" lies; DriveMapping::defaultDriveRoot() for the program itself.
    explicit DesktopPlatform(DriveMapping drive);

    int ShowMessage(const QString& prompt, int flags, const QString& title) override;
    void LaunchCommand(const QString& commandLine, int windowState) override;
    void OpenForOutput(const QString& path) override;
    void WriteLineInPieces(const std::vector<QStringView>& pieces,
                           PageEncoding encoding) override;
    void CloseOutput() override;
    void MakeFolder(const QString& path) override;
    void RemoveFolder(const QString& path) override;
    void DeleteFiles(const QString& pattern) override;
    void EndProgram() override;

    const DriveMapping& drive() const { return m_files.drive(); }

private:
    FileService m_files;
    Launcher m_launcher;
};

} // namespace orvak
