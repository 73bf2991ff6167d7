// The folder options window: its layout, that there is only ever one, where it appears, and
// the storage folder's whole road driven through its buttons.
#include "CaptionFit.h"
#include "StartedEditor.h"

#include <QApplication>
#include <QTest>

using namespace orvak;
using namespace orvak::test;

namespace {

// Adds one for a top-level widget named "Form2" that is visible; the comparison gives 0 or 1. A
// window that is closed but not yet destroyed is not counted.
int optionWindows()
{
    int count = 0;
    for (QWidget* window : QApplication::topLevelWidgets())
        count += window->objectName() == "Form2" && window->isVisible();
    return count;
}

// close() alone may leave the object alive until a deferred delete is handled. Sending the posted
// DeferredDelete events carries that out here, with no event loop running, so the caller must not
// use the pointer afterwards.
void closeAndDestroy(QWidget* window)
{
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// Each test builds its own StartedEditor, so no window, text or storage folder carries over from
// one to the next.
class FolderOptionsWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layout();
    void buttons_data();
    void buttons();
    void tabOrderAndFocus();
    void returnPressesTheFocusedButton();
    void onlyOneWindowBroughtToFront();
    void keepsItsPlaceUntilClosed();
    void typicalRoad();
    void failureExplainsTheWayOut();
};

void FolderOptionsWindowTest::layout()
{
    StartedEditor editor;
    Form2* window = editor.openOptions();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->windowTitle(), QString("Folder options"));
    // geometry() leaves out the window frame, so 443, 279 is the corner of the inner area, not of
    // the title bar.
    QCOMPARE(window->geometry(), QRect(443, 279, 312, 298));
    // Equal smallest and largest sizes are what keep the user from resizing the window.
    QCOMPARE(window->minimumSize(), window->maximumSize());
    // With no parent and no modality the main window stays usable while this one is open, as
    // typicalRoad needs.
    QVERIFY(!window->parentWidget());
    QCOMPARE(window->windowModality(), Qt::NonModal);
    const Qt::WindowFlags flags = window->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    // Icons have no comparison of their own, so both are drawn at 32 by 32 and their pixels
    // compared.
    const QImage icon = window->windowIcon().pixmap(32, 32).toImage();
    QCOMPARE(icon.size(), QSize(32, 32));
    QVERIFY(icon != editor.app.mainWindow().windowIcon().pixmap(32, 32).toImage());
    QVERIFY(!window->testAttribute(Qt::WA_StyledBackground));
    QCOMPARE(window->palette().color(QPalette::Window),
             QApplication::palette().color(QPalette::Window));
}

// The tops are 56 pixels apart. With buttons 33 tall that leaves gaps of 23, and the last one ends
// at 248 + 33 = 281, inside the window's height of 298.
void FolderOptionsWindowTest::buttons_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("top");
    QTest::addColumn<QString>("caption");
    QTest::newRow("create") << "foldermaker" << 24 << "create storage folder";
    QTest::newRow("open") << "openfolder" << 80 << "open folder";
    QTest::newRow("remove with files")
        << "folderemove" << 136 << "remove storage folder if containing a file";
    QTest::newRow("remove if empty") << "Command1" << 192 << "remove storage folder if empty";
    QTest::newRow("empty") << "folderempty" << 248 << "Empty folder";
}

void FolderOptionsWindowTest::buttons()
{
    QFETCH(QString, name);
    QFETCH(int, top);
    QFETCH(QString, caption);
    StartedEditor editor;
    Form2* window = editor.openOptions();
    // The search matches both the class and the object name and gives null if either differs,
    // hence the check before the first use.
    auto* button = window->findChild<CaptionButton*>(name);
    QVERIFY(button);
    QCOMPARE(button->geometry(), QRect(80, top, 137, 33));
    QCOMPARE(button->text(), caption);
    QCOMPARE(button->accessibleName(), caption);
    QVERIFY(button->toolTip().isEmpty());
    QCOMPARE(button->font().family(), QString("Arial"));
    // The size has to be set in points: pointSizeF() gives -1 for a font sized in pixels.
    QCOMPARE(button->font().pointSizeF(), 8.0);
    QVERIFY(!button->font().bold());
    QVERIFY2(captionFits(button), qPrintable(caption));
}

void FolderOptionsWindowTest::tabOrderAndFocus()
{
    StartedEditor editor;
    Form2* window = editor.openOptions();
    // Until the window is active there may be no focus widget, and the lines below use it without
    // a null check.
    QVERIFY(QTest::qWaitForWindowActive(window));
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("foldermaker"));
    QStringList order;
    // Six rounds for five buttons: the name is noted before Tab is pressed, so the sixth entry
    // shows the focus coming back to the first. The order is not top to bottom; by their tops it
    // runs 24, 136, 248, 80, 192.
    for (int i = 0; i < 6; ++i) {
        order << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(order, (QStringList{"foldermaker", "folderemove", "folderempty", "openfolder",
                                 "Command1", "foldermaker"}));
}

void FolderOptionsWindowTest::returnPressesTheFocusedButton()
{
    StartedEditor editor;
    Form2* window = editor.openOptions();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QWidget* empty = window->findChild<QWidget*>("folderempty");
    empty->setFocus();
    // The answerer has to be in place before the key press, as the question comes up during it.
    // "No" ends the matter there, so one box is all that is seen.
    BoxAnswerer answerer({"No"});
    QTest::keyClick(empty, Qt::Key_Return);
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen()[0].title, QString("Empty"));
}

void FolderOptionsWindowTest::onlyOneWindowBroughtToFront()
{
    StartedEditor editor;
    Form2* first = editor.openOptions();
    QVERIFY(QTest::qWaitForWindowActive(first));
    // The main window is brought forward first; otherwise the options window would still be active
    // and the last checks would prove nothing.
    editor.app.mainWindow().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&editor.app.mainWindow()));
    QCOMPARE(editor.openOptions(), first);
    QCOMPARE(editor.openOptions(), first);
    QCOMPARE(optionWindows(), 1);
    QVERIFY(QTest::qWaitForWindowActive(first));
    QCOMPARE(QApplication::activeWindow(), first);
}

void FolderOptionsWindowTest::keepsItsPlaceUntilClosed()
{
    StartedEditor editor;
    editor.app.mainWindow().htmlbox()->setPlainText("untouched");
    Form2* window = editor.openOptions();
    window->move(100, 120);
    // The place is read back rather than taken as 100, 120, because a window manager may adjust a
    // move.
    const QPoint moved = window->pos();
    QCOMPARE(editor.openOptions(), window);
    QCOMPARE(window->pos(), moved);

    closeAndDestroy(window);
    // The application must have let go of the destroyed window, or the next opening would use a
    // dead pointer.
    QVERIFY(!editor.app.folderOptions());
    QVERIFY(editor.app.mainWindow().isVisible());
    QCOMPARE(editor.app.mainWindow().htmlbox()->toPlainText(), QString("untouched"));

    Form2* again = editor.openOptions();
    QVERIFY(again);
    // The new window is known by its starting place, not its address, since a new object may reuse
    // the freed memory.
    QCOMPARE(again->geometry().topLeft(), QPoint(443, 279));
    QCOMPARE(optionWindows(), 1);
}

void FolderOptionsWindowTest::typicalRoad()
{
    StartedEditor editor;
    Form2* options = editor.openOptions();
    {
        // Answers are given in order: "Yes" to the question, "OK" to the result. The braces end
        // this answerer before the next step makes its own.
        BoxAnswerer answerer({"Yes", "OK"});
        editor.click(options, "foldermaker");
        QCOMPARE(answerer.seen().size(), 2);
        QCOMPARE(answerer.seen()[0].title, QString("Create folder"));
        QCOMPARE(answerer.seen()[1].title, QString("Create folder successful"));
    }
    QVERIFY(QFileInfo(editor.home.storage()).isDir());

    editor.app.mainWindow().htmlbox()->setPlainText("<h1>Road</h1>");
    for (const char* save : {"save", "savetext"}) {
        BoxAnswerer answerer({"OK"});
        editor.click(&editor.app.mainWindow(), save);
        // One box means the notice alone; a failed save would have added an error box.
        QCOMPARE(answerer.seen().size(), 1);
    }
    // The text has no line break, yet both files end with one: saving adds CR LF after the text.
    QCOMPARE(readAll(editor.home.page()), QByteArray("<h1>Road</h1>\r\n"));
    QCOMPARE(readAll(editor.home.sourceText()), QByteArray("<h1>Road</h1>\r\n"));

    {
        BoxAnswerer answerer({"Yes", "OK"});
        editor.click(options, "folderempty");
        QCOMPARE(answerer.seen().size(), 2);
        QCOMPARE(answerer.seen()[1].text, QString("The folder was successfully emptied"));
    }
    // Emptying leaves the folder itself in place, which the next step relies on: "Command1"
    // removes it only when nothing is in it.
    QCOMPARE(entries(editor.home.storage()), QStringList{});
    QVERIFY(QFileInfo(editor.home.storage()).isDir());

    {
        BoxAnswerer answerer({"Yes", "OK"});
        editor.click(options, "Command1");
        QCOMPARE(answerer.seen().size(), 2);
        QCOMPARE(answerer.seen()[1].text, QString("The storage folder was successfully removed"));
    }
    QVERIFY(!QFileInfo::exists(editor.home.storage()));
}

void FolderOptionsWindowTest::failureExplainsTheWayOut()
{
    StartedEditor editor;
    QVERIFY(editor.home.makeStorage());
    writeAll(editor.home.page(), "saved");
    Form2* options = editor.openOptions();
    // Two boxes are expected, the question and the error; the third answer is a spare.
    BoxAnswerer answerer({"Yes", "OK", "OK"});
    editor.click(options, "Command1");
    QCOMPARE(answerer.seen().size(), 2);
    const SeenBox& error = answerer.seen()[1];
    QCOMPARE(error.icon, QMessageBox::Critical);
    QCOMPARE(error.title, QString("remove storage folder if empty failed"));
    QVERIFY2(error.text.contains("c:\\Program Files\\Orvak HTML editor\\"), qPrintable(error.text));
    QVERIFY2(error.text.contains("empty it first, or use \"remove storage folder if containing "
                                 "a file\""),
             qPrintable(error.text));
    // A refused removal must leave the saved page as it was, byte for byte.
    QCOMPARE(readAll(editor.home.page()), QByteArray("saved"));
    QVERIFY(options->isVisible());
}

QTEST_MAIN(FolderOptionsWindowTest)
#include "tst_folder_options_window.moc"
