// The program: its two windows, the platform they act through, and the order they show in.
#include "EditorApp.h"

#include "EditorActions.h"
#include "FailureReport.h"

#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QSessionManager>

namespace orvak {
namespace {

// Screen readers (AT-SPI on Linux, UI Automation on Windows) know the main window as a frame
// and "Folder options" as a dialog, with their titles, as for a QMainWindow and a QDialog;
// a plain QWidget window reached them as a filler with no name to speak.
QAccessibleInterface* windowRoles(const QString& key, QObject* object)
{
    if (key == QLatin1StringView("orvak::Form1"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    if (key == QLatin1StringView("orvak::Form2"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Dialog);
    return nullptr;
}

} // namespace

EditorApp::WindowRoles::WindowRoles()
{
    static const bool installed = [] {
        QAccessible::installFactory(windowRoles);
        return true;
    }();
    Q_UNUSED(installed);
}

EditorApp::EditorApp(Platform& platform)
    : m_platform(platform), m_form1(platform, [this] { ShowFolderOptions(); })
{
    // Only the quit action ends the program; a last window closing does not.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // Logging out asks the same question as "X"; No keeps the session, and the text.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, &m_form1,
                     [this](QSessionManager& manager) {
                         if (manager.allowsInteraction()) {
                             if (!confirmSessionEnd())
                                 manager.cancel();
                             manager.release();
                         }
                     });
}

bool EditorApp::confirmSessionEnd()
{
    runReported(m_platform, QStringLiteral("Quit"), [this] { QuitProgram(m_platform); });
    return !m_form1.isVisible();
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
