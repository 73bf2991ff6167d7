// The main window in use, on the real platform and real message boxes: start-up, typing,
// clearing, saving, and quitting.
#include "StartedEditor.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QScreen>
#include <QTest>
#include <QTimer>

using namespace orvak;
using namespace orvak::test;

namespace {

// Compared in full with the box's text, so the spaces at the ends of the joined pieces count.
const QString kNotice = "You will have to delete this file after using it, because if not your "
                        "next html page will be saved over it. The file was saved in the program "
                        "files of your computer.";

// What the clipboard holds when its owner offers text and never hands it over: X11's
// transfer timed out (as for a text too large for the program that owns it).
class WithheldText : public QMimeData {
public:
    // Together with hasFormat() this makes hasText() true, while text() comes back empty because
    // retrieveData() has nothing to give. That mismatch is how a paste can tell a failed transfer
    // from a clipboard without text.
    QStringList formats() const override { return {"text/plain"}; }
    bool hasFormat(const QString& format) const override { return format == "text/plain"; }

protected:
    QVariant retrieveData(const QString&, QMetaType) const override { return {}; }
};

} // namespace

// All tests but the first begin with a StartedEditor. The first one puts the application together
// by hand, because it has to watch what start() shows.
class MainWindowUseTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void creditsComeBeforeTheWindow();
    void keys();
    void longLineWrapsOnScreenOnly();
    void clearEmptiesWithoutAskingAndCanBeUndone();
    void keysPressTheFocusedButton_data();
    void keysPressTheFocusedButton();
    void pasteThatGetsNothingIsExplained();
    void saveShowsNoticeThenWrites();
    void saveWithoutFolderExplainsAndKeepsText();
    void quitAnsweredNoKeepsEverything_data();
    void quitAnsweredNoKeepsEverything();
    void quitYesEndsTheProgram();
    void sessionEndAnsweredYesEnds();
};

void MainWindowUseTest::creditsComeBeforeTheWindow()
{
    TempDataHome home;
    DesktopPlatform platform{home.mapping()};
    EditorApp app(platform);
    // In place before start(), since the credits box comes up inside that call. The box's only
    // button is "OK", so "Enter" here is not the name of a button.
    BoxAnswerer answerer({"Enter"});
    app.start();
    QCOMPARE(answerer.seen().size(), 1);
    const SeenBox& credits = answerer.seen().first();
    QCOMPARE(credits.title, QString("creation"));
    QCOMPARE(credits.text, QString("This program was created by Kestlow and its interface was "
                                   "designed by Marrowin"));
    QCOMPARE(credits.icon, QMessageBox::NoIcon);
    QCOMPARE(credits.buttons, QStringList{"OK"});
    // The visible windows were noted while the box was up, so this shows that the main window
    // waits until the credits are answered.
    QVERIFY(!credits.visibleWindows.contains("Form1"));
    QVERIFY(credits.applicationModal);

    Form1& window = app.mainWindow();
    QVERIFY(window.isVisible());
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(QApplication::focusWidget(), window.htmlbox());
    const QPoint screenCentre = window.screen()->availableGeometry().center();
    // The distance adds both directions: one pixel off each way gives 2 and passes, two and one
    // gives 3 and fails. The slack allows for centres rounded to whole pixels.
    QVERIFY((window.geometry().center() - screenCentre).manhattanLength() <= 2);
}

void MainWindowUseTest::keys()
{
    StartedEditor editor;
    HtmlBox* box = editor.box();
    box->setFocus();
    QTest::keyClicks(box, "<p>");
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, "a");
    // Ctrl+Tab puts a tab character into the text, because plain Tab is taken for moving the
    // focus, as the second half of the test shows.
    QTest::keyClick(box, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClicks(box, "b");
    QCOMPARE(box->toPlainText(), QString("<p>\na\tb"));

    QTest::keyClick(box, Qt::Key_Tab);
    QCOMPARE(box->toPlainText(), QString("<p>\na\tb"));
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("savetext"));
    // Qt reports Shift+Tab as the key Backtab with Shift held, so both are given.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), box);
}

void MainWindowUseTest::longLineWrapsOnScreenOnly()
{
    StartedEditor editor;
    HtmlBox* box = editor.box();
    // 18 characters repeated 60 times make 1080 without a line break. The text must stay one line
    // while the box shows it in more than five rows.
    const QString line = QString("<div class=\"wide\">").repeated(60);
    box->setPlainText(line);
    QCOMPARE(box->toPlainText(), line);
    QCOMPARE(box->textRows().lineCount(), 1);
    QVERIFY(box->rowCount() > 5);
}

void MainWindowUseTest::pasteThatGetsNothingIsExplained()
{
    StartedEditor editor;
    HtmlBox* box = editor.box();
    box->setPlainText("kept");
    box->setFocus();
    // The clipboard takes ownership of the object, so it is not deleted here; setText() below
    // replaces it.
    QGuiApplication::clipboard()->setMimeData(new WithheldText);
    {
        BoxAnswerer answerer({"OK"});
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(answerer.seen().size(), 1);
        const SeenBox& error = answerer.seen()[0];
        QCOMPARE(error.title, QString("Paste failed"));
        QCOMPARE(error.icon, QMessageBox::Warning);
        QCOMPARE(error.buttons, QStringList{"OK"});
        QVERIFY2(error.text.startsWith("The text on the clipboard could not be pasted."),
                 qPrintable(error.text));
    }
    // The failed paste must neither insert anything nor remove what was there.
    QCOMPARE(box->toPlainText(), QString("kept"));

    // Text handed over is pasted without a word.
    QGuiApplication::clipboard()->setText("<i>");
    // No answers are prepared, as no box may come up.
    BoxAnswerer answerer({});
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    QVERIFY(answerer.seen().isEmpty());
    // The pasted text lands before "kept": the caret is still at the start, where the failed paste
    // left it.
    QCOMPARE(box->toPlainText(), QString("<i>kept"));
}

void MainWindowUseTest::clearEmptiesWithoutAskingAndCanBeUndone()
{
    StartedEditor editor;
    HtmlBox* box = editor.box();
    // The empty text is tried as well, so clearing a box with nothing in it must be just as
    // silent.
    for (const QString& text : {QString("<b>bold</b>\nmore"), QString()}) {
        box->setPlainText(text);
        // The answer is there only in case a question comes up; it would then show in seen() and
        // fail the test.
        BoxAnswerer answerer({"No"});
        editor.click("clearbox");
        QVERIFY(answerer.seen().isEmpty());
        QCOMPARE(box->toPlainText(), QString());
    }
    box->setPlainText("keep me");
    editor.click("clearbox");
    // A single undo brings the whole text back, so clearing has to be one step in the undo
    // history.
    box->undo();
    QCOMPARE(box->toPlainText(), QString("keep me"));
}

// As on Windows, Return and Enter press the button that has the focus, as Space does; in the
// text box, Return is a line break.
void MainWindowUseTest::keysPressTheFocusedButton_data()
{
    QTest::addColumn<int>("key");
    // Return and Enter are separate key codes in Qt, the second being the one on the keypad, so
    // each needs its own row.
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

void MainWindowUseTest::keysPressTheFocusedButton()
{
    QFETCH(int, key);
    StartedEditor editor;
    HtmlBox* box = editor.box();
    box->setPlainText("text");
    // This button suits the test because its effect shows in the text at once, with no box to
    // answer.
    QWidget* clear = editor.app.mainWindow().controls().button("clearbox");
    clear->setFocus();
    QCOMPARE(QApplication::focusWidget(), clear);
    QTest::keyClick(clear, Qt::Key(key));
    QCOMPARE(box->toPlainText(), QString());
    // The button has just emptied the box, so whatever it holds after the second press came from
    // that key alone.
    box->setFocus();
    QTest::keyClick(box, Qt::Key(key));
    QCOMPARE(box->toPlainText(), key == Qt::Key_Space ? QString(" ") : QString("\n"));
}

void MainWindowUseTest::saveShowsNoticeThenWrites()
{
    StartedEditor editor;
    QVERIFY(editor.home.makeStorage());
    // Characters beyond ASCII show the encoding of the file, Windows-1252: U+00E9 becomes E9,
    // U+00A0 becomes A0, and the euro sign U+20AC becomes the single byte 80, which Latin-1 could
    // not give.
    editor.box()->setPlainText(QString::fromUtf16(u"<p>caf\u00e9\u00a0\u20ac</p>\n"));
    {
        BoxAnswerer answerer({"OK"});
        editor.click("save");
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen()[0].title, QString("Enter file name"));
        QCOMPARE(answerer.seen()[0].text, kNotice);
        QCOMPARE(answerer.seen()[0].icon, QMessageBox::Warning);
        QCOMPARE(answerer.seen()[0].buttons, QStringList{"OK"});
    }
    // Two line ends: the text's own "\n" written as CR LF, and the CR LF that saving adds after
    // the text.
    QCOMPARE(readAll(editor.home.page()), QByteArray("<p>caf\xE9\xA0\x80</p>\r\n\r\n"));
    // The two buttons write separate files; "save" must not touch the source text.
    QVERIFY(!QFile::exists(editor.home.sourceText()));

    BoxAnswerer answerer({"OK"});
    editor.click("savetext");
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(readAll(editor.home.sourceText()), readAll(editor.home.page()));
}

void MainWindowUseTest::saveWithoutFolderExplainsAndKeepsText()
{
    StartedEditor editor;
    editor.box()->setPlainText("precious");
    // Two answers, because the notice still comes first and the error only after it.
    BoxAnswerer answerer({"OK", "OK"});
    editor.click("save");
    QCOMPARE(answerer.seen().size(), 2);
    QCOMPARE(answerer.seen()[0].title, QString("Enter file name"));
    const SeenBox& error = answerer.seen()[1];
    QCOMPARE(error.icon, QMessageBox::Critical);
    QCOMPARE(error.buttons, QStringList{"OK"});
    QCOMPARE(error.title, QString("Save as HTML file failed"));
    // The message has to give both the familiar c: path and the folder's real place on this
    // computer, the latter with the platform's own separators.
    QVERIFY2(error.text.contains("c:\\program files\\Orvak HTML editor\\"), qPrintable(error.text));
    QVERIFY2(error.text.contains(QDir::toNativeSeparators(editor.home.storage())),
             qPrintable(error.text));
    QVERIFY2(error.text.contains("\"Folder options\" and then \"create storage folder\""),
             qPrintable(error.text));
    QCOMPARE(editor.box()->toPlainText(), QString("precious"));
    // A failed save must not create the folder on its own; that is left to the options window.
    QVERIFY(!QFileInfo::exists(editor.home.storage()));
    QVERIFY(editor.app.mainWindow().isVisible());
}

void MainWindowUseTest::quitAnsweredNoKeepsEverything_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("answer");
    QTest::newRow("X, No") << "X"
                           << "No";
    // Escape has to count as "No", never as the default button, which is "Yes".
    QTest::newRow("X, Escape") << "X"
                               << "Escape";
    QTest::newRow("window closed, No") << "close"
                                       << "No";
    QTest::newRow("session ending, No") << "logout"
                                        << "No";
}

void MainWindowUseTest::quitAnsweredNoKeepsEverything()
{
    QFETCH(QString, how);
    QFETCH(QString, answer);
    StartedEditor editor;
    editor.box()->setPlainText("unsaved");
    BoxAnswerer answerer({answer});
    // Three ways in, one question: the button, the window's own close, and the end of the session,
    // where a false result tells the caller that the user refused.
    if (how == "X")
        editor.click("Command1");
    else if (how == "close")
        editor.app.mainWindow().close();
    else
        QVERIFY(!editor.app.confirmSessionEnd());
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen()[0].title, QString("Quit"));
    QCOMPARE(answerer.seen()[0].text, QString("Are you sure you want to quit?"));
    QCOMPARE(answerer.seen()[0].icon, QMessageBox::NoIcon);
    QCOMPARE(answerer.seen()[0].buttons, (QStringList{"No", "Yes"}));
    QCOMPARE(answerer.seen()[0].defaultButton, QString("Yes"));
    QVERIFY(answerer.seen()[0].applicationModal);
    QVERIFY(editor.app.mainWindow().isVisible());
    QCOMPARE(editor.box()->toPlainText(), QString("unsaved"));
}

void MainWindowUseTest::quitYesEndsTheProgram()
{
    StartedEditor editor;
    // The options window is opened first so that quitting has a second window to take down, which
    // would otherwise keep the program on screen.
    editor.click("folderopt");
    QVERIFY(editor.app.folderOptions() && editor.app.folderOptions()->isVisible());

    BoxAnswerer answerer({"Yes"});
    // The click waits for the event loop, because asking an application to exit before exec() runs
    // has no effect.
    QTimer::singleShot(0, [&] { editor.click("Command1"); });
    // If quitting fails, this ends the loop after ten seconds with 99, so the test fails on the
    // status instead of hanging.
    QTimer::singleShot(10000, [] { QCoreApplication::exit(99); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QCOMPARE(answerer.seen().size(), 1);
    QVERIFY(!editor.app.mainWindow().isVisible());
    // Either outcome will do: the options window already destroyed, or still there but hidden.
    QVERIFY(!editor.app.folderOptions() || !editor.app.folderOptions()->isVisible());
}

void MainWindowUseTest::sessionEndAnsweredYesEnds()
{
    StartedEditor editor;
    BoxAnswerer answerer({"Yes"});
    // Called directly, with no event loop running: the true result lets the session end, and the
    // main window must be hidden by the time it returns.
    QVERIFY(editor.app.confirmSessionEnd());
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen()[0].title, QString("Quit"));
    QVERIFY(!editor.app.mainWindow().isVisible());
}

// One QApplication serves all the tests, run in the order the class declares them, so what one
// leaves in it, such as the clipboard's text, is still there for the next.
QTEST_MAIN(MainWindowUseTest)
#include "tst_main_window_use.moc"
