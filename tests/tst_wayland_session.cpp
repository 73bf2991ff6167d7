// The program on a Wayland desktop (a compositor of its own, weston or sway, see
// wayland_session.sh): the windows live through what the desktop asks of them (maximized,
// full screen, tiled, back again) with their text and layout. (The clipboard is not tried: a headless weston has no seat,
// and without one no client may own the selection.)
#include "HtmlBox.h"
#include "Layouts.h"
#include "MessageBoxes.h"
#include "StartedEditor.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace orvak;
using namespace orvak::test;

Q_DECLARE_METATYPE(Qt::WindowStates)

namespace {

// Asks for the state as a title bar's button or a desktop's key would, waits for the
// compositor's answer, and tells what the window then was: its size, or an empty one where
// it did not take the state.
QSize afterRequest(QWidget* window, Qt::WindowStates state)
{
    window->windowHandle()->setWindowStates(state);
    (void)QTest::qWaitFor([&] { return window->windowHandle()->windowStates() == state; }, 3000);
    QTest::qWait(200); // frames drawn at the new size
    return window->windowHandle()->windowStates() == state ? window->size() : QSize();
}

// Whether the compositor has a maximized state at all: sway, a tiling one, has none and
// leaves a window as it is when asked.
bool maximizes()
{
    return qEnvironmentVariable("WAYLAND_COMPOSITOR") != "sway";
}

} // namespace

class WaylandSessionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void windowsTakeWhatTheDesktopAsks_data();
    void windowsTakeWhatTheDesktopAsks();
    void messageBoxesTakeWhatTheDesktopAsks();
};

void WaylandSessionTest::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QString("wayland"));
    const double scale = qEnvironmentVariableIntValue("WESTON_SCALE");
    if (scale > 1)
        QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), scale);
}

void WaylandSessionTest::windowsTakeWhatTheDesktopAsks_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<Qt::WindowStates>("state");
    for (const char* window : {"main", "folder options"}) {
        QTest::newRow(qPrintable(QString("%1, maximized").arg(window)))
            << window << Qt::WindowStates(Qt::WindowMaximized);
        QTest::newRow(qPrintable(QString("%1, full screen").arg(window)))
            << window << Qt::WindowStates(Qt::WindowFullScreen);
    }
}

void WaylandSessionTest::windowsTakeWhatTheDesktopAsks()
{
    QFETCH(QString, window);
    QFETCH(Qt::WindowStates, state);
    StartedEditor editor;
    QTest::keyClicks(editor.box(), "<p>kept</p>");
    QWidget* shown = &editor.app.mainWindow();
    const WindowLayout* layout = &form1Layout();
    if (window == "folder options") {
        shown = editor.openOptions();
        layout = &form2Layout();
        QVERIFY(QTest::qWaitForWindowExposed(shown));
    }
    const QString control = layout->controls.front().name;
    const QRect placed = shown->findChild<QWidget*>(control)->geometry();

    // The desktop's size is taken (the program would end otherwise), the layout kept.
    const QSize screen = shown->screen()->availableSize();
    const QSize taken = afterRequest(shown, state);
    if (taken.isEmpty() && state == Qt::WindowMaximized && !maximizes())
        QVERIFY(shown->isVisible());
    else
        QVERIFY2(taken.width() > screen.width() / 2 && taken.height() > screen.height() / 2,
                 qPrintable(QString("%1 x %2").arg(taken.width()).arg(taken.height())));
    QCOMPARE(shown->findChild<QWidget*>(control)->geometry(), placed);
    QCOMPARE(editor.box()->toPlainText(), QString("<p>kept</p>"));

    // And back, to be used as before. (Which size weston and Qt settle on then varies: at a
    // scale of 2 a window back from full screen keeps the screen's size now and then.)
    const QSize back = afterRequest(shown, Qt::WindowNoState);
    QVERIFY(back.width() >= layout->clientSize.width() &&
            back.height() >= layout->clientSize.height());
    QCOMPARE(shown->findChild<QWidget*>(control)->geometry(), placed);
    QTest::keyClicks(editor.box(), "!");
    QCOMPARE(editor.box()->toPlainText(), QString("<p>kept</p>!"));
}

void WaylandSessionTest::messageBoxesTakeWhatTheDesktopAsks()
{
    StartedEditor editor;
    QSize normal;
    QSize maximized;
    QTimer::singleShot(0, [&] {
        (void)QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 3000);
        QWidget* box = QApplication::activeModalWidget();
        QVERIFY(QTest::qWaitForWindowExposed(box));
        normal = box->size();
        maximized = afterRequest(box, Qt::WindowMaximized);
        afterRequest(box, Qt::WindowNoState);
        QTest::keyClick(box, Qt::Key_Return);
    });
    QCOMPARE(showMessageBox("A question", MB_YESNO, "Title"), IDYES);
    QVERIFY(normal.isValid());
    if (!maximizes())
        return;
    QVERIFY2(maximized.width() > normal.width() && maximized.height() > normal.height(),
             qPrintable(QString("%1 x %2").arg(maximized.width()).arg(maximized.height())));
}

QTEST_MAIN(WaylandSessionTest)
#include "tst_wayland_session.moc"
