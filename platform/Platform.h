#pragma once

#include "PageEncoders.h"

#include <QString>
#include <QStringView>
#include <vector>

#ifdef Q_OS_WIN
// The message box flags and answers and the window states are the system's own macros
// (MB_OK, IDYES, SW_SHOWNORMAL...), with the values declared below for other systems.
#include <qt_windows.h>
#endif

namespace orvak {

#ifndef Q_OS_WIN
// Message box flags and answers, with the values the Windows API gives them.
inline constexpr int MB_OK = 0;
inline constexpr int MB_YESNO = 4;
inline constexpr int MB_ICONSTOP = 16;
inline constexpr int MB_ICONEXCLAMATION = 48;
inline constexpr int IDOK = 1;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// How a started program's window first appears.
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
#endif

// The services the actions take from the operating system. Paths are Windows paths.
// Every operation that fails throws PlatformError; none returns a failure code.
class Platform {
public:
    virtual ~Platform() = default;

    // Shows a modal message box and returns the button pressed (IDOK, IDYES or IDNO).
    virtual int ShowMessage(const QString& prompt, int flags, const QString& title) = 0;
    // Starts "explorer <argument>" as a new process and returns at once.
    virtual void LaunchCommand(const QString& commandLine, int windowState) = 0;
    // Creates or truncates the file for text output; one output file at a time.
    virtual void OpenForOutput(const QString& path) = 0;
    // Writes the text in the encoding given, followed by CR LF.
    void WriteLine(const QString& text, PageEncoding encoding)
    {
        WriteLineInPieces({QStringView(text)}, encoding);
    }
    // Writes a text held in pieces as WriteLine writes them joined.
    virtual void WriteLineInPieces(const std::vector<QStringView>& pieces,
                                   PageEncoding encoding) = 0;
    // Closes the output file, making what was written its content.
    virtual void CloseOutput() = 0;
    // Creates one folder whose parent exists; fails when it already exists.
    virtual void MakeFolder(const QString& path) = 0;
    // Removes an empty folder; fails when it is missing or not empty.
    virtual void RemoveFolder(const QString& path) = 0;
    // Deletes every file directly in a folder that matches the wildcard; fails when none does.
    virtual void DeleteFiles(const QString& pattern) = 0;
    // Ends the program at once: every window goes and no further handler runs.
    virtual void EndProgram() = 0;
};

} // namespace orvak
