#pragma once

#include "Form1.h"
#include "Form2.h"
#include "Platform.h"

#include <QPointer>

namespace orvak {

// The running editor: the main window, and the one folder options window when it is open.
class EditorApp {
public:
    explicit EditorApp(Platform& platform);
    ~EditorApp();
    EditorApp(const EditorApp&) = delete;
    EditorApp& operator=(const EditorApp&) = delete;

    // Shows the credits, then the main window once they are answered.
    void start();
    // Opens the folder options window, or brings the open one to the front.
    void ShowFolderOptions();
    // The desktop session is ending: asks the quit question; true when the program ends.
    bool confirmSessionEnd();

    Form1& mainWindow() { return m_form1; }
    // The folder options window, or null while none is open.
    Form2* folderOptions() const { return m_form2; }

private:
    // Made before the windows: screen readers know them by the roles it gives.
    struct WindowRoles {
        WindowRoles();
    };
    WindowRoles m_roles;
    Platform& m_platform;
    QPointer<Form2> m_form2;
    Form1 m_form1;
};

} // namespace orvak
