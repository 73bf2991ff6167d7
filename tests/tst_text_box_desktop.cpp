// The text box on a real X11 display with a screen reader's bus switched on: what it tells
// screen readers while the user types and selects, the X11 selection that a middle click
// pastes (read and written with xclip), a clipboard owner that withholds its text, and a
// selection dragged with the mouse (driven by xdotool from outside, as a user's hand would).
#include "TextBoxDriver.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace orvak;
using namespace orvak::testing;

namespace {

// Every accessibility event of the text box, as text.
QStringList* heard = nullptr;

void listen(QAccessibleEvent* event)
{
    if (!heard || !qobject_cast<HtmlBox*>(event->object()))
        return;
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto* e = static_cast<QAccessibleTextInsertEvent*>(event);
        heard->append(QString("insert %1 %2").arg(e->changePosition()).arg(e->textInserted()));
        break;
    }
    case QAccessible::TextRemoved: {
        const auto* e = static_cast<QAccessibleTextRemoveEvent*>(event);
        heard->append(QString("remove %1 %2").arg(e->changePosition()).arg(e->textRemoved()));
        break;
    }
    case QAccessible::TextUpdated: {
        const auto* e = static_cast<QAccessibleTextUpdateEvent*>(event);
        heard->append(QString("update %1 %2>%3")
                          .arg(e->changePosition())
                          .arg(e->textRemoved(), e->textInserted()));
        break;
    }
    case QAccessible::TextCaretMoved:
        heard->append(QString("caret %1")
                          .arg(static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition()));
        break;
    case QAccessible::TextSelectionChanged: {
        const auto* e = static_cast<QAccessibleTextSelectionEvent*>(event);
        heard->append(QString("selection %1-%2").arg(e->selectionStart()).arg(e->selectionEnd()));
        break;
    }
    default:
        break;
    }
}

QString run(const QString& program, const QStringList& arguments, const QByteArray& input = {})
{
    QProcess process;
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    // xclip may ask this program for the selection: keep answering while it runs.
    QElapsedTimer waited;
    waited.start();
    while (!process.waitForFinished(10) && waited.elapsed() < 10000)
        QCoreApplication::processEvents();
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

class TextBoxDesktopTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void screenReaderHears_data();
    void screenReaderHears();
    void middleClickPastesTheX11Selection();
    void withheldClipboardTextIsReported();
    void dragMovesTheSelection_data();
    void dragMovesTheSelection();

private:
    std::unique_ptr<HtmlBox> m_box;
    QStringList m_heard;
};

void TextBoxDesktopTest::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    for (const char* tool : {"xclip", "xdotool"})
        QVERIFY2(!QStandardPaths::findExecutable(tool).isEmpty(), tool);
    // The bridge to the accessibility bus comes up once the event loop runs.
    QTRY_VERIFY2(QAccessible::isActive(), "the accessibility bus is on in this session");
}

void TextBoxDesktopTest::init()
{
    m_box = activeBox();
    QVERIFY(m_box);
}

void TextBoxDesktopTest::cleanup()
{
    heard = nullptr;
    QAccessible::installUpdateHandler(nullptr);
    m_box.reset();
}

void TextBoxDesktopTest::screenReaderHears_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("typing") << "|" << QStringList{"type:ab"}
                            << QStringList{"insert 0 a", "caret 1", "insert 1 b", "caret 2"};
    QTest::newRow("Backspace") << "ab|" << QStringList{"Backspace"}
                               << QStringList{"remove 1 b", "caret 1"};
    QTest::newRow("moving") << "ab|" << QStringList{"Left", "Home"}
                            << QStringList{"caret 1", "caret 0"};
    QTest::newRow("selecting") << "|ab" << QStringList{"Shift+Right", "Shift+Right"}
                               << QStringList{"selection 0-1", "caret 1", "selection 0-2",
                                              "caret 2"};
    QTest::newRow("typing over a selection")
        << "|ab" << QStringList{"Shift+End", "type:X"}
        << QStringList{"selection 0-2", "caret 2", "update 0 ab>X", "selection 1-1", "caret 1"};
    QTest::newRow("cut and paste")
        << "|ab" << QStringList{"Shift+Right", "Ctrl+X", "End", "Ctrl+V"}
        << QStringList{"selection 0-1", "caret 1", "remove 0 a", "selection 0-0",
                       "caret 0",       "caret 1", "insert 1 a", "caret 2"};
    QTest::newRow("undo") << "|" << QStringList{"type:a", "Ctrl+Z"}
                          << QStringList{"insert 0 a", "caret 1", "remove 0 a", "caret 0"};
}

void TextBoxDesktopTest::screenReaderHears()
{
    QFETCH(QString, before);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, expected);
    QVERIFY2(QAccessible::isActive(), "the accessibility bus is on in this session");
    load(*m_box, before);
    heard = &m_heard;
    m_heard.clear();
    QAccessible::installUpdateHandler(listen);
    for (const QString& key : keys)
        press(m_box.get(), key);
    QCOMPARE(m_heard.join(" | "), expected.join(" | "));
}

void TextBoxDesktopTest::middleClickPastesTheX11Selection()
{
    QVERIFY(QGuiApplication::clipboard()->supportsSelection());
    m_box->setPlainText("hello world");
    const QFontMetrics metrics(boxFont());
    const int row = 4 + metrics.height() / 2;
    // Selecting a word makes it the X11 selection, as other programs read it.
    QTest::mouseDClick(m_box->viewport(), Qt::LeftButton, {},
                       QPoint(4 + metrics.horizontalAdvance("hello wo"), row));
    QCOMPARE(m_box->selectedText(), QString("world"));
    QTRY_COMPARE(run("xclip", {"-o", "-selection", "primary"}), QString("world"));
    // Selecting with the keys does too.
    press(m_box.get(), "Home");
    press(m_box.get(), "Shift+Right");
    QTRY_COMPARE(run("xclip", {"-o", "-selection", "primary"}), QString("h"));

    // What another program selected goes where the middle button clicks.
    run("xclip", {"-i", "-selection", "primary"}, "<b>");
    QTRY_COMPARE(QGuiApplication::clipboard()->text(QClipboard::Selection), QString("<b>"));
    QTest::mouseClick(m_box->viewport(), Qt::MiddleButton, {},
                      QPoint(4 + metrics.horizontalAdvance("hello"), row));
    QCOMPARE(shown(*m_box), QString("hello<b>| world"));
}

void TextBoxDesktopTest::withheldClipboardTextIsReported()
{
    // An owner that offers text and never sends it: X11's transfer gives up after Qt's time-out
    // (five seconds), and the box says so instead of pasting nothing in silence.
    QProcess owner;
    owner.start("/usr/bin/python3", {QFINDTESTDATA("withholding_owner.py")});
    QVERIFY(owner.waitForReadyRead(10000));
    QCOMPARE(owner.readLine().trimmed(), QByteArray("ready"));
    m_box->setPlainText("kept");
    QSignalSpy unreadable(m_box.get(), &HtmlBox::clipboardUnreadable);
    press(m_box.get(), "Ctrl+V");
    owner.kill();
    owner.waitForFinished();
    QCOMPARE(unreadable.size(), 1);
    QCOMPARE(m_box->toPlainText(), QString("kept"));
}

void TextBoxDesktopTest::dragMovesTheSelection_data()
{
    QTest::addColumn<bool>("control");
    QTest::addColumn<QString>("after");
    QTest::newRow("moved") << false << "two one three";
    QTest::newRow("copied with Ctrl") << true << "one two one three";
}

void TextBoxDesktopTest::dragMovesTheSelection()
{
    QFETCH(bool, control);
    QFETCH(QString, after);
    m_box->setPlainText("one two three");
    const QFontMetrics metrics(boxFont());
    const int row = 4 + metrics.height() / 2;
    press(m_box.get(), "Ctrl+Home");
    press(m_box.get(), "Ctrl+Shift+Right");
    QCOMPARE(m_box->selectedText(), QString("one "));
    // Pressed on the selection, dragged to just before "three", released.
    const QPoint from = m_box->viewport()->mapToGlobal(QPoint(8, row));
    const QPoint to =
        m_box->viewport()->mapToGlobal(QPoint(4 + metrics.horizontalAdvance("one two ") + 1, row));
    QStringList steps{"mousemove", QString::number(from.x()), QString::number(from.y()), "sleep",
                      "0.3"};
    if (control)
        steps << "keydown"
              << "ctrl";
    steps << "mousedown"
          << "1";
    for (int i = 1; i <= 8; ++i) {
        const QPoint at = from + (to - from) * i / 8;
        steps << "sleep"
              << "0.1"
              << "mousemove" << QString::number(at.x()) << QString::number(at.y());
    }
    steps << "sleep"
          << "0.3"
          << "mouseup"
          << "1";
    if (control)
        steps << "keyup"
              << "ctrl";
    QProcess hand;
    hand.start("xdotool", steps);
    QTRY_COMPARE_WITH_TIMEOUT(m_box->toPlainText(), after, 10000);
    QTRY_COMPARE(hand.state(), QProcess::NotRunning);
    QCOMPARE(hand.exitCode(), 0);
    // One step for Undo.
    press(m_box.get(), "Ctrl+Z");
    QCOMPARE(m_box->toPlainText(), QString("one two three"));
}

QTEST_MAIN(TextBoxDesktopTest)
#include "tst_text_box_desktop.moc"
