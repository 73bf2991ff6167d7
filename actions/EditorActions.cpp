// What the main window's buttons do: save the text to the two files, preview, open the web site,
// clear, quit.
#include "EditorActions.h"

#include "ConfirmedAction.h"
#include "DeclaredEncoding.h"
#include "Names.h"

namespace orvak {
namespace {

void saveTo(Platform& platform, const Document& document, const QString& target)
{
    platform.ShowMessage(
        QStringLiteral("You will have to delete this file after using it, because if not your "
                       "next html page will be saved over it. The file was saved in the program "
                       "files of your computer."),
        MB_OK | MB_ICONEXCLAMATION, QStringLiteral("Enter file name"));
    platform.OpenForOutput(target);
    const std::vector<QStringView> text = document.GetTextPieces();
    // In the encoding the page declares, which the browser reads it by.
    platform.WriteLineInPieces(text, encodingToWrite(text));
    platform.CloseOutput();
}

} // namespace

void ShowCredits(Platform& platform)
{
    platform.ShowMessage(QStringLiteral("This program was created by Kestlow and its interface "
                                        "was designed by Marrowin"),
                         MB_OK, QStringLiteral("creation"));
}

void QuitProgram(Platform& platform)
{
    // No success message is passed. EditorApp::confirmSessionEnd reads the answer from whether the
    // main window is still visible afterwards.
    runConfirmed(platform,
                 {QStringLiteral("Are you sure you want to quit?"), QStringLiteral("Quit")},
                 [&] { platform.EndProgram(); });
}

void ClearText(Document& document)
{
    document.Clear();
}

void SaveHtmlPage(Platform& platform, const Document& document)
{
    saveTo(platform, document, HtmlPageSaveTarget);
}

void SaveSourceText(Platform& platform, const Document& document)
{
    saveTo(platform, document, SourceTextSaveTarget);
}

void PreviewPage(Platform& platform)
{
    // HtmlPageFile differs from HtmlPageSaveTarget only in letter case. If one path changes, the
    // other must follow, or the preview opens a different page from the one saved.
    runConfirmed(platform,
                 {QStringLiteral("You have to save your project before you preview it, else it "
                                 "won't work and you might loose your work. Are you sure you "
                                 "want to continue?"),
                  QStringLiteral("Preview")},
                 [&] { platform.LaunchCommand(ExplorerCommand + HtmlPageFile, SW_SHOWNORMAL); });
}

void OpenWebSite(Platform& platform)
{
    platform.LaunchCommand(ExplorerCommand + WebSiteAddress, SW_SHOWMINIMIZED);
}

} // namespace orvak
