// The text box with the mouse: clicks, drags and drops, double and triple clicks, the
// context menu, and selecting past the edge.
#include "BoxTestCase.h"
#include "ScreenChecks.h"
#include "TextBoxDriver.h"

#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimer>

using namespace orvak;
using namespace orvak::testing;

// Sends mouse, drag and menu events to the box's viewport and checks the cursor, the selection,
// the text or the menu's entries. Rows are taken to start 4 pixels from the top, so 4 + n * row +
// row / 2 is the middle of row n, counted from 0, whatever the font's height. Within a test the
// steps build on each other: a Shift+click extends from the click before it, and a press right
// after a double click at the same point counts as the third click.
class TextBoxMouseTest : public BoxTestCase {
    Q_OBJECT
private Q_SLOTS:
    void mouse();
    void dropInsertsWhereDropped();
    void tripleClickSelectsTheLine();
    void contextMenuShowsShortcuts_data();
    void contextMenuShowsShortcuts();
    void selectingPastTheEdgeScrolls();

};

void TextBoxMouseTest::mouse()
{
    // After each click, what is on screen is what painting the whole box shows.
    const SteadyCursor steady;
    m_box->setPlainText("first line\nsecond words here\nthird");
    const int row = QFontMetrics(boxFont()).lineSpacing();
    QWidget* area = m_box->viewport();
    // Just inside the left edge of the second row, so the cursor lands on its first position: 10
    // letters and a line break make 11.
    QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(6, 4 + row + row / 2));
    QCOMPARE(m_box->cursorPosition(), qsizetype(11));
    verifyShownAsWhole(*m_box);
    // The anchor stays at 11 from the click before. The point lies past the end of "third", so the
    // selection runs to the end of the text.
    QTest::mouseClick(area, Qt::LeftButton, Qt::ShiftModifier, QPoint(300, 4 + 2 * row + row / 2));
    QCOMPARE(m_box->selectedText(), QString("second words here\nthird"));
    verifyShownAsWhole(*m_box);
    QTest::mouseDClick(area, Qt::LeftButton, {}, QPoint(6, 4 + row / 2));
    QCOMPARE(m_box->selectedText(), QString("first"));
    verifyShownAsWhole(*m_box);
    // No pause and no move since the double click, so this press selects the whole line, its line
    // break included.
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(6, 4 + row / 2));
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(6, 4 + row / 2));
    QCOMPARE(m_box->selectedText(), QString("first line\n"));
    verifyShownAsWhole(*m_box);
}

void TextBoxMouseTest::dropInsertsWhereDropped()
{
    m_box->setPlainText("first\nsecond");
    const int row = QFontMetrics(boxFont()).lineSpacing();
    // The events keep only a pointer to this, so it must outlive both of them.
    QMimeData data;
    data.setText("<b>");
    const QPoint at(5, 4 + row + row / 2);
    // Sent by hand, as a real drag would run its own event loop. A widget gets a drop only after
    // accepting the drag that enters it, hence the check on this event first.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(m_box->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(m_box->viewport(), &drop);
    QVERIFY(drop.isAccepted());
    // The text goes in at 6, before "second", and the cursor ends up behind it, at 9.
    QCOMPARE(shown(*m_box), QString("first\n<b>|second"));
}

void TextBoxMouseTest::tripleClickSelectsTheLine()
{
    m_box->setPlainText("first line\nsecond words here\nthird");
    const int row = QFontMetrics(boxFont()).lineSpacing();
    const QPoint at(30, 4 + row + row / 2);
    QWidget* area = m_box->viewport();
    QTest::mouseDClick(area, Qt::LeftButton, {}, at);
    QCOMPARE(m_box->selectedText(), QString("second"));
    QTest::mousePress(area, Qt::LeftButton, {}, at);
    QTest::mouseRelease(area, Qt::LeftButton, {}, at);
    QCOMPARE(m_box->selectedText(), QString("second words here\n"));
    // Dragging on after a double click adds whole words.
    m_box->setPlainText("one two three");
    QTest::mouseDClick(area, Qt::LeftButton, {}, QPoint(8, 4 + row / 2));
    // The pointer stops inside "two", after its "w". Selecting by letters would give "one tw"; by
    // words it takes in the "o" as well.
    QTest::mouseMove(area,
                     QPoint(4 + QFontMetrics(boxFont()).horizontalAdvance("one tw"), 4 + row / 2));
    QCOMPARE(m_box->selectedText(), QString("one two"));
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(30, 4 + row / 2));
}

void TextBoxMouseTest::contextMenuShowsShortcuts_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("paste");
    // Each entry is the action's text, "&" included, then its shortcut, then " (off)" if it is
    // disabled.
    QTest::newRow("text on the clipboard") << "some text" << "&Paste Ctrl+V";
    QTest::newRow("nothing on the clipboard") << QString() << "&Paste Ctrl+V (off)";
}

void TextBoxMouseTest::contextMenuShowsShortcuts()
{
    QFETCH(QString, clipboard);
    QFETCH(QString, paste);
    if (clipboard.isEmpty())
        QGuiApplication::clipboard()->clear();
    else
        QGuiApplication::clipboard()->setText(clipboard);
    load(*m_box, "ab|c");
    // Selects "b", so that Cut, Copy and Delete have something to act on and are expected enabled.
    press(m_box.get(), "Shift+Left");
    QStringList entries;
    // Set before the event is sent: a menu that runs its own event loop holds up sendEvent() until
    // it closes, so only a timer firing inside that loop can read the entries and close it. If no
    // menu is open, the list stays empty and the comparison fails.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (const QAction* action : menu->actions()) {
            if (!action->isSeparator())
                entries << action->text() + " " + action->shortcut().toString() +
                               (action->isEnabled() ? "" : " (off)");
        }
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10),
                            m_box->mapToGlobal(QPoint(10, 10)));
    QCoreApplication::sendEvent(m_box->viewport(), &event);
    // Redo is Ctrl+Y on some desktops and Ctrl+Shift+Z on others.
    const QString redo = QKeySequence(QKeySequence::Redo).toString();
    // Nothing was edited since the text was loaded, so Undo and Redo are both off.
    QCOMPARE(entries,
             (QStringList{"&Undo Ctrl+Z (off)", "&Redo " + redo + " (off)", "Cu&t Ctrl+X",
                          "&Copy Ctrl+C", paste, "Delete Del", "Select All Ctrl+A"}));
}

void TextBoxMouseTest::selectingPastTheEdgeScrolls()
{
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QString("line %1").arg(i);
    m_box->setPlainText(lines.join('\n'));
    QWidget* area = m_box->viewport();
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(10, 10));
    const qsizetype pressed = m_box->cursorPosition();
    // Held below the box, the selection keeps growing as the text scrolls.
    QTest::mouseMove(area, QPoint(10, area->height() + 20));
    const qsizetype first = m_box->cursorPosition();
    QTRY_VERIFY(m_box->cursorPosition() > first + 100);
    QVERIFY(m_box->verticalScrollBar()->value() > 100);
    QCOMPARE(m_box->anchorPosition(), pressed);
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(10, area->height() + 20));
    // Released, it stops.
    const int stopped = m_box->verticalScrollBar()->value();
    // Events keep running during the wait, so scrolling that outlasted the release would change
    // the value.
    QTest::qWait(200);
    QCOMPARE(m_box->verticalScrollBar()->value(), stopped);
}

QTEST_MAIN(TextBoxMouseTest)
#include "tst_text_box_mouse.moc"
