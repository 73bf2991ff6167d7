// The running program's platform: Qt message boxes, the system's opener, the file system.
#include "DesktopPlatform.h"

#include "MessageBoxes.h"

#include <QApplication>
#include <QWidget>

namespace orvak {

DesktopPlatform::DesktopPlatform(DriveMapping drive)
    : m_files(std::move(drive)), m_launcher(m_files.drive())
{}

int DesktopPlatform::ShowMessage(const QString& prompt, int flags, const QString& title)
{
    return showMessageBox(prompt, flags, title);
}

void DesktopPlatform::LaunchCommand(const QString& commandLine, int windowState)
{
    m_launcher.launch(commandLine, windowState);
}

void DesktopPlatform::OpenForOutput(const QString& path)
{
    m_files.openForOutput(path);
}

void DesktopPlatform::WriteLineInPieces(const std::vector<QStringView>& pieces,
                                        PageEncoding encoding)
{
    m_files.writeLine(pieces, encoding);
}

void DesktopPlatform::CloseOutput()
{
    m_files.closeOutput();
}

void DesktopPlatform::MakeFolder(const QString& path)
{
    m_files.makeFolder(path);
}

void DesktopPlatform::RemoveFolder(const QString& path)
{
    m_files.removeFolder(path);
}

void DesktopPlatform::DeleteFiles(const QString& pattern)
{
    m_files.deleteFiles(pattern);
}

void DesktopPlatform::EndProgram()
{
    // Hiding (not closing) every window asks nothing more; leaving the event loop then
    // ends the program without running another handler.
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows)
        window->hide();
    QCoreApplication::exit(0);
}

} // namespace orvak
