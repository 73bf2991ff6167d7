#pragma once

#include "Document.h"
#include "Platform.h"

namespace orvak {

// The credits, shown once before the main window appears.
void ShowCredits(Platform& platform);
// Asks, and on Yes ends the program.
void QuitProgram(Platform& platform);
// Empties the text without asking.
void ClearText(Document& document);
// Shows the save notice, then writes the text as the HTML page.
void SaveHtmlPage(Platform& platform, const Document& document);
// Shows the save notice, then writes the text as the source text file.
void SaveSourceText(Platform& platform, const Document& document);
// Asks, and on Yes hands the saved page to Explorer.
void PreviewPage(Platform& platform);
// Hands the author's web site to Explorer.
void OpenWebSite(Platform& platform);

} // namespace orvak
