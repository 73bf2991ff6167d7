#pragma once

#include "BoxAnswerer.h"
#include "CaptionButton.h"
#include "DesktopPlatform.h"
#include "EditorApp.h"
#include "HtmlBox.h"
#include "TempDataHome.h"

#include <QTest>

namespace orvak::test {

// The editor started on the real platform and a fresh drive, its credits answered.
struct StartedEditor {
    TempDataHome home;
    DesktopPlatform platform{home.mapping()};
    EditorApp app{platform};

    StartedEditor()
    {
        BoxAnswerer credits({"OK"});
        app.start();
        if (!QTest::qWaitForWindowActive(&app.mainWindow()))
            qWarning("the main window did not become active");
    }

    HtmlBox* box() { return app.mainWindow().htmlbox(); }

    // Clicks a button of the main window, or of another window.
    void click(const char* name) { click(&app.mainWindow(), name); }
    void click(QWidget* window, const char* name)
    {
        QTest::mouseClick(window->findChild<CaptionButton*>(name), Qt::LeftButton);
    }

    // Clicks "Folder options" and returns the folder options window.
    Form2* openOptions()
    {
        click("folderopt");
        return app.folderOptions();
    }
};

} // namespace orvak::test
