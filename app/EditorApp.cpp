#include "EditorApp.h"

#include "EditorActions.h"

#include <QGuiApplication>

namespace orvak {

EditorApp::EditorApp(Platform& platform)
    : m_platform(platform), m_form1(platform, [this] { ShowFolderOptions(); })
{
    // Only the quit action ends the program; a last window closing does not.
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

EditorApp::~EditorApp()
{
    // The folder options window has no owner, so nothing else would delete it.
    delete m_form2;
}

void EditorApp::start()
{
    ShowCredits(m_platform);
    m_form1.showCentred();
}

void EditorApp::ShowFolderOptions()
{
    if (!m_form2)
        m_form2 = new Form2(m_platform);
    m_form2->show();
    m_form2->raise();
    m_form2->activateWindow();
}

} // namespace orvak
