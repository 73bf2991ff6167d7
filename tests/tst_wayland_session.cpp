// The program on a Wayland desktop (a compositor of its own, weston or sway, see
// wayland_session.sh): the windows live through what the desktop asks of them (maximized,
// full screen, tiled, back again) with their text and layout; on sway, whose seat takes keys
// from a virtual keyboard (wtype), the clipboard both ways with another program (wl-clipboard). (The clipboard is not tried: a headless weston has no seat,
// and without one no client may own the selection.)
#include "HtmlBox.h"
#include "Layouts.h"
#include "MessageBoxes.h"
#include "StartedEditor.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <optional>

using namespace orvak;
using namespace orvak::test;

Q_DECLARE_METATYPE(Qt::WindowStates)

namespace {

// Whether the compositor has a maximized state at all: sway, a tiling one, has none and
// leaves a window as it is when asked.
bool maximizes()
{
    return qEnvironmentVariable("WAYLAND_COMPOSITOR") != "sway";
}

// Asks for the state as a title bar's button or a desktop's key would, waits for the
// compositor's answer, and tells what the window then was: its size once it has stayed the
// same for a while, or an empty one where it did not take the state.
QSize afterRequest(QWidget* window, Qt::WindowStates state)
{
    // Configures still on their way (a change of focus, of scale) land first: Qt 6.4 acks a
    // maximized one that crosses a request to leave that state, then draws the window at its
    // normal size, and weston ends the program (a plain QPlainTextEdit's too).
    QTest::qWait(300);
    const QSize before = window->size();
    window->windowHandle()->setWindowStates(state);
    // The state is Qt's at once; the size comes with the compositor's answer, if at all.
    const bool changes = state & Qt::WindowFullScreen ? true
                         : state & Qt::WindowMaximized ? maximizes()
                                                       : before != window->minimumSize();
    if (changes)
        (void)QTest::qWaitFor([&] { return window->size() != before; }, 5000);
    QSize size;
    for (int still = 0, round = 0; still < 3 && round < 30; ++round) {
        QTest::qWait(100);
        still = window->size() == size ? still + 1 : 0;
        size = window->size();
    }
    return window->windowHandle()->windowStates() == state ? size : QSize();
}

// Runs a program to its end without stopping the event loop (the clipboard's other side may
// be this program), with `input` on its standard input; its output, or none where
// it failed.
std::optional<QString> run(const QString& program, const QStringList& arguments,
                           const QByteArray& input = {})
{
    QProcess process;
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 10000) ||
        process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

class WaylandSessionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void windowsTakeWhatTheDesktopAsks_data();
    void windowsTakeWhatTheDesktopAsks();
    void messageBoxesTakeWhatTheDesktopAsks();
    void keysAndTheClipboardFromOutside();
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

void WaylandSessionTest::keysAndTheClipboardFromOutside()
{
    if (maximizes())
        QSKIP("weston's headless output has no seat: no keys, no clipboard (run under sway)");
    StartedEditor editor;
    HtmlBox* box = editor.box();
    QTRY_VERIFY(box->hasFocus() && editor.app.mainWindow().isActiveWindow());
    // What another program copied; then keys from the compositor's seat (one virtual
    // keyboard for all, its first key after the keymap has come): typed, that pasted after
    // it, all selected and copied for another program to paste.
    const QString other = QString::fromUtf8("<b>\u00fcber \U0001F600</b>");
    QVERIFY(run("wl-copy", {}, other.toUtf8()));
    const QString typed = QString::fromUtf8("<p>caf\u00e9 \u20ac</p>");
    QVERIFY(run("wtype", {"-s", "300", typed, "-s", "100", "-M", "ctrl", "v", "-s", "200", "a",
                          "c", "-m", "ctrl"}));
    QTRY_COMPARE(box->toPlainText(), typed + other);
    QTRY_COMPARE(run("wl-paste", {"--no-newline"}).value_or("(failed)"), typed + other);
}

QTEST_MAIN(WaylandSessionTest)
#include "tst_wayland_session.moc"
