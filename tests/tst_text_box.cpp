// The text box as a user drives it: keys, selection, clipboard, undo, the mouse, wrapping
// long lines on screen only. Also its line and row
// bookkeeping against a fresh count after many random edits.
#include "SteadyScrollBar.h"
#include "TextBoxDriver.h"
#include "TextModel.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QRandomGenerator>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <optional>

using namespace orvak;

using namespace orvak::testing;

namespace {

// What is on screen, once what waits to be painted is. Only the requests to paint are sent:
// on Windows a timer of no interval (the box's idle work) fires from the posted events too,
// and would change the text between two looks.
QImage onScreen(HtmlBox& box)
{
    QCoreApplication::sendPostedEvents(box.window(), QEvent::UpdateRequest);
    return box.screen()->grabWindow(box.winId()).toImage();
}

// The box paints only what changed, its scroll bar too: what is on screen must be what
// painting it all shows.
void verifyShownAsWhole(HtmlBox& box)
{
    const QImage shown = onScreen(box);
    box.viewport()->repaint();
    box.verticalScrollBar()->repaint();
    QVERIFY(!shown.isNull());
    QCOMPARE(shown, onScreen(box));
}

// While it lives, the cursor stays on: two looks at the screen see it alike.
class SteadyCursor {
public:
    SteadyCursor() { QApplication::setCursorFlashTime(0); }
    ~SteadyCursor() { QApplication::setCursorFlashTime(m_flashTime); }
    SteadyCursor(const SteadyCursor&) = delete;
    SteadyCursor& operator=(const SteadyCursor&) = delete;

private:
    const int m_flashTime = QApplication::cursorFlashTime();
};

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

} // namespace

class TextBoxTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void keys_data();
    void keys();
    void shownAsAFullRepaintShowsIt_data();
    void shownAsAFullRepaintShowsIt();
    void pasteTurnsEveryLineBreakIntoOne();
    void wrappedRowsAndTheirEnds();
    void rowsAreAsWideAsMeasured_data();
    void rowsAreAsWideAsMeasured();
    void mouse();
    void dropInsertsWhereDropped();
    void selectionIsDrawn();
    void tripleClickSelectsTheLine();
    void contextMenuShowsShortcuts();
    void selectingPastTheEdgeScrolls();
    void theTopRowIsWhole_data();
    void theTopRowIsWhole();
    void scrollsPastWhatAnIntCountsInPixels_data();
    void scrollsPastWhatAnIntCountsInPixels();
    void longLineIsWrappedWhileIdle();
    void wrappingAboveTheScreenPaintsNothing();
    void scrollBarPaintsOnlyANewPicture_data();
    void scrollBarPaintsOnlyANewPicture();
    void scrollBarLooksAsQtsOwn_data();
    void scrollBarLooksAsQtsOwn();

private:
    std::unique_ptr<HtmlBox> m_box;
};

void TextBoxTest::init()
{
    m_box = shownBox();
    QVERIFY(m_box);
}

void TextBoxTest::cleanup()
{
    m_box.reset();
}

void TextBoxTest::keys_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("after");

    const QString emoji = QString::fromUtf16(u"\U0001F600");
    QTest::newRow("typing") << "|" << QStringList{"type:<p>"} << "<p>|";
    QTest::newRow("Enter is a line break") << "ab|c" << QStringList{"Return"} << "ab\n|c";
    QTest::newRow("Ctrl+Tab types a tab") << "a|" << QStringList{"Ctrl+Tab"} << "a\t|";
    QTest::newRow("Backspace") << "ab|c" << QStringList{"Backspace"} << "a|c";
    QTest::newRow("Backspace at the start") << "|ab" << QStringList{"Backspace"} << "|ab";
    QTest::newRow("Backspace over an emoji")
        << "a" + emoji + "|" << QStringList{"Backspace"} << "a|";
    QTest::newRow("Backspace joins lines") << "a\n|b" << QStringList{"Backspace"} << "a|b";
    QTest::newRow("Delete") << "a|bc" << QStringList{"Delete"} << "a|c";
    QTest::newRow("Delete at the end") << "ab|" << QStringList{"Delete"} << "ab|";
    QTest::newRow("Right over an emoji")
        << "|" + emoji + "b" << QStringList{"Right"} << emoji + "|b";
    QTest::newRow("Left and Right") << "ab|c" << QStringList{"Left", "Left", "Right"} << "a|bc";
    QTest::newRow("selection replaced by typing")
        << "|abc" << QStringList{"Shift+Right", "Shift+Right", "type:X"} << "X|c";
    QTest::newRow("Left collapses a selection")
        << "a|bcd" << QStringList{"Shift+Right", "Shift+Right", "Left"} << "a|bcd";
    QTest::newRow("select all, delete") << "ab|\ncd" << QStringList{"Ctrl+A", "Backspace"} << "|";
    QTest::newRow("Home and End") << "ab|c" << QStringList{"Home"} << "|abc";
    QTest::newRow("End") << "a|bc\nd" << QStringList{"End"} << "abc|\nd";
    QTest::newRow("start and end of the text")
        << "a\nb|\nc" << QStringList{"Ctrl+End", "type:!", "Ctrl+Home"} << "|a\nb\nc!";
    QTest::newRow("Up keeps the column") << "aaaa\naa|aa" << QStringList{"Up"} << "aa|aa\naaaa";
    QTest::newRow("Down keeps the column") << "aa|aa\naaaa" << QStringList{"Down"} << "aaaa\naa|aa";
    QTest::newRow("Up on the first row") << "a|b" << QStringList{"Up"} << "|ab";
    QTest::newRow("word left") << "foo bar|" << QStringList{"Ctrl+Left"} << "foo |bar";
    QTest::newRow("word right") << "|foo bar" << QStringList{"Ctrl+Right"} << "foo |bar";
    QTest::newRow("delete a word back") << "foo bar|" << QStringList{"Ctrl+Backspace"} << "foo |";
    QTest::newRow("typing is undone as one") << "x|" << QStringList{"type:abc", "Ctrl+Z"} << "x|";
    QTest::newRow("undo stops at a line break")
        << "|" << QStringList{"type:ab", "Return", "type:cd", "Ctrl+Z"} << "ab\n|";
    QTest::newRow("redo") << "|" << QStringList{"type:abc", "Ctrl+Z", "Ctrl+Shift+Z"} << "abc|";
    QTest::newRow("typing over a selection is undone as one")
        << "|hello" << QStringList{"Ctrl+A", "type:bye", "Ctrl+Z"} << "hello|";
    QTest::newRow("undo a deletion")
        << "ab|c" << QStringList{"Backspace", "Backspace", "Ctrl+Z"} << "ab|c";
    QTest::newRow("cut and paste")
        << "|abc" << QStringList{"Shift+Right", "Shift+Right", "Ctrl+X", "End", "Ctrl+V"} << "cab|";
    QTest::newRow("copy and paste")
        << "|ab" << QStringList{"Shift+End", "Ctrl+C", "End", "Ctrl+V"} << "abab|";
}

void TextBoxTest::keys()
{
    QFETCH(QString, before);
    QFETCH(QStringList, keys);
    QFETCH(QString, after);
    QCOMPARE(afterKeys(*m_box, before, keys), after);
}

void TextBoxTest::shownAsAFullRepaintShowsIt_data()
{
    keys_data();
    const QString row = QStringLiteral("<li><a href=\"/x\">one two</a></li> ");
    const QString page = row.repeated(40) + u'\n' + row.repeated(3);
    QTest::newRow("typing moves words to the next row")
        << "<p>|" + page << QStringList{"type:some more words"} << QString();
    QTest::newRow("deleting pulls words back")
        << row.repeated(3) + "|" + row.repeated(8) << QStringList{"Ctrl+Delete", "Ctrl+Delete"}
        << QString();
    QTest::newRow("a new line in a wrapped line")
        << row + "|" + page << QStringList{"Return"} << QString();
    // Undo and redo put the cursor where the edit was: a selection elsewhere goes.
    QTest::newRow("undo with a selection elsewhere")
        << "|" + page << QStringList{"type:X", "Ctrl+End", "Shift+Home", "Ctrl+Z"} << QString();
    QTest::newRow("redo with a selection elsewhere")
        << "|" + page << QStringList{"type:X", "Ctrl+Z", "Ctrl+End", "Shift+Home", "Ctrl+Shift+Z"}
        << QString();
    // A selection paints again only the rows whose look changes.
    QTest::newRow("a selection over rows collapses")
        << "<p>|" + page << QStringList{"Shift+Down", "Shift+Down", "Shift+Down", "Left"}
        << QString();
    QTest::newRow("a selection's end passes its anchor")
        << row.repeated(6) + "|" + page
        << QStringList{"Shift+Down", "Shift+Down", "Shift+Up", "Shift+Up", "Shift+Up", "Shift+Up"}
        << QString();
    QTest::newRow("everything selected")
        << "<p>|" + row.repeated(12) << QStringList{"Ctrl+A"} << QString();
    QTest::newRow("selected to the end")
        << "<p>|" + row.repeated(12) << QStringList{"Ctrl+Shift+End"} << QString();
    QTest::newRow("everything selected, then nothing")
        << "<p>|" + page << QStringList{"Ctrl+A", "Right"} << QString();
    // The box scrolls in the same turn as it changes: what is painted must be the rows as
    // they stand after the scroll.
    const QString lines = QStringLiteral("<li>an item</li>\n").repeated(60);
    QTest::newRow("a paste at the bottom scrolls")
        << row.repeated(2) + "|" + lines
        << QStringList{"Ctrl+Shift+End", "Ctrl+C", "Ctrl+End", "Ctrl+V"} << QString();
    QTest::newRow("a new line at the bottom scrolls a row")
        << lines + "|" << QStringList{"Ctrl+Home", "Ctrl+End", "type:<p>", "Return"} << QString();
    QTest::newRow("typing above the screen brings it back")
        << "<p>|" + page + lines << QStringList{"PgDown", "PgDown", "type:x"} << QString();
    QTest::newRow("Up at the top scrolls back a row")
        << lines + "|" << QStringList{"PgUp", "Up", "Up", "Backspace"} << QString();
}

void TextBoxTest::shownAsAFullRepaintShowsIt()
{
    // Edits paint only the rows they change: what is on screen then must be what painting
    // the whole box shows.
    QFETCH(QString, before);
    QFETCH(QStringList, keys);
    const SteadyCursor steady;
    load(*m_box, before);
    QCoreApplication::processEvents();
    for (const QString& key : keys) {
        press(m_box.get(), key);
        QCoreApplication::processEvents();
    }
    verifyShownAsWhole(*m_box);
}

void TextBoxTest::pasteTurnsEveryLineBreakIntoOne()
{
    QGuiApplication::clipboard()->setText(QString::fromUtf16(u"a\r\nb\rc\nd\u2029e\u00a0f"));
    load(*m_box, "|");
    press(m_box.get(), "Ctrl+V");
    QCOMPARE(shown(*m_box), QString::fromUtf16(u"a\nb\nc\nd\ne\u00a0f|"));
}

void TextBoxTest::wrappedRowsAndTheirEnds()
{
    const QFontMetricsF metrics(boxFont());
    const QString words = QString("lorem ipsum dolor ").repeated(40);
    const QString solid = QString("x").repeated(2000);
    for (const QString& text : {words, solid}) {
        m_box->setPlainText(text);
        QCOMPARE(m_box->model().lineCount(), 1);
        QCOMPARE(m_box->toPlainText(), text);
        const int rows = m_box->rowCount();
        QVERIFY(rows > 5);
        const std::vector<qsizetype> starts = m_box->model().rowStarts(0);
        QCOMPARE(int(starts.size()), rows);
        const double width = m_box->viewport()->width() - 8;
        for (int row = 0; row < rows; ++row) {
            const qsizetype end = m_box->model().rowEnd(0, row);
            const QString rowText = text.mid(starts[size_t(row)], end - starts[size_t(row)]);
            QVERIFY2(metrics.horizontalAdvance(rowText.trimmed()) <= width, qPrintable(rowText));
            // Words stay whole: a row of words ends after a space.
            if (text == words && row + 1 < rows)
                QVERIFY2(rowText.endsWith(' '), qPrintable(rowText));
        }
    }

    // End stays on its row of a wrapped line; Down goes to the next row.
    m_box->setPlainText(words);
    m_box->setCursorPosition(0);
    press(m_box.get(), "End");
    QVERIFY(m_box->cursorPosition() < m_box->model().rowStarts(0)[1]);
    press(m_box.get(), "Home");
    press(m_box.get(), "Down");
    QCOMPARE(m_box->cursorPosition(), m_box->model().rowStarts(0)[1]);
}

void TextBoxTest::rowsAreAsWideAsMeasured_data()
{
    QTest::addColumn<QString>("text");
    // Drawn as Windows draws a text box: no kerning pulls "AV" or "To" together.
    QTest::newRow("Latin letters that kerning would pull together")
        << QStringLiteral("AVATAR To. Wa Yo \u201cCaf\u00e9\u201d");
    // Still shaped: drawn one by one, these letters would stand apart and take more room.
    QTest::newRow("Arabic, its letters joined") << QString::fromUtf16(
        u"\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645");
}

void TextBoxTest::rowsAreAsWideAsMeasured()
{
    // From the start of a row to its end, the cursor goes as far as the row's text is wide,
    // measured unkerned and shaped where the script needs it.
    QFETCH(QString, text);
    const auto cursorX = [&] {
        const QWidget& box = *m_box;
        return box.inputMethodQuery(Qt::ImCursorRectangle).toRect().x();
    };
    load(*m_box, "|" + text);
    const int start = cursorX();
    press(m_box.get(), "End");
    QFont unkerned = boxFont();
    unkerned.setKerning(false);
    const double width = QFontMetricsF(unkerned).horizontalAdvance(text);
    QVERIFY2(
        std::abs(std::abs(cursorX() - start) - width) <= 1,
        qPrintable(QStringLiteral("%1 against %2").arg(std::abs(cursorX() - start)).arg(width)));
}

void TextBoxTest::mouse()
{
    // After each click, what is on screen is what painting the whole box shows.
    const SteadyCursor steady;
    m_box->setPlainText("first line\nsecond words here\nthird");
    const int row = QFontMetrics(boxFont()).lineSpacing();
    QWidget* area = m_box->viewport();
    QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(6, 4 + row + row / 2));
    QCOMPARE(m_box->cursorPosition(), qsizetype(11));
    verifyShownAsWhole(*m_box);
    QTest::mouseClick(area, Qt::LeftButton, Qt::ShiftModifier, QPoint(300, 4 + 2 * row + row / 2));
    QCOMPARE(m_box->selectedText(), QString("second words here\nthird"));
    verifyShownAsWhole(*m_box);
    QTest::mouseDClick(area, Qt::LeftButton, {}, QPoint(6, 4 + row / 2));
    QCOMPARE(m_box->selectedText(), QString("first"));
    verifyShownAsWhole(*m_box);
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(6, 4 + row / 2));
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(6, 4 + row / 2));
    QCOMPARE(m_box->selectedText(), QString("first line\n"));
    verifyShownAsWhole(*m_box);
}

void TextBoxTest::dropInsertsWhereDropped()
{
    m_box->setPlainText("first\nsecond");
    const int row = QFontMetrics(boxFont()).lineSpacing();
    QMimeData data;
    data.setText("<b>");
    const QPoint at(5, 4 + row + row / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(m_box->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(m_box->viewport(), &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(shown(*m_box), QString("first\n<b>|second"));
}

void TextBoxTest::selectionIsDrawn()
{
    m_box->setPlainText("IIIIIIIIII");
    press(m_box.get(), "Ctrl+A");
    const QImage shot = m_box->viewport()->grab().toImage();
    const QColor highlight = m_box->palette().color(QPalette::Highlight);
    bool found = false;
    for (int x = 4; x < 40 && !found; ++x)
        found = shot.pixelColor(x, 8) == highlight;
    QVERIFY(found);
}

void TextBoxTest::tripleClickSelectsTheLine()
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
    QTest::mouseMove(area,
                     QPoint(4 + QFontMetrics(boxFont()).horizontalAdvance("one tw"), 4 + row / 2));
    QCOMPARE(m_box->selectedText(), QString("one two"));
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(30, 4 + row / 2));
}

void TextBoxTest::contextMenuShowsShortcuts()
{
    load(*m_box, "ab|c");
    press(m_box.get(), "Shift+Left");
    QStringList entries;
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
    QCOMPARE(entries,
             (QStringList{"&Undo Ctrl+Z (off)", "&Redo " + redo + " (off)", "Cu&t Ctrl+X",
                          "&Copy Ctrl+C", "&Paste Ctrl+V", "Delete Del", "Select All Ctrl+A"}));
}

void TextBoxTest::selectingPastTheEdgeScrolls()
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
    QTest::qWait(200);
    QCOMPARE(m_box->verticalScrollBar()->value(), stopped);
}

void TextBoxTest::theTopRowIsWhole_data()
{
    // Paging and dragging the scroll bar's handle leave a whole row at the top, as in Qt's
    // own text boxes: none is cut in half.
    QTest::addColumn<QStringList>("actions");
    QTest::newRow("Page Down") << QStringList{"PgDown", "PgDown", "PgDown"};
    QTest::newRow("Page Up from the end") << QStringList{"Ctrl+End", "PgUp", "PgUp"};
    QTest::newRow("Down past the bottom") << QStringList(40, "Down");
    QTest::newRow("Up from the end") << QStringList{"Ctrl+End"} + QStringList(50, "Up");
    QTest::newRow("the bar paged") << QStringList{"bar page", "bar page"};
    QTest::newRow("the handle dragged") << QStringList{"drag 1000", "drag 2222", "drag 3917"};
    QTest::newRow("the handle dragged to the end") << QStringList{"drag 1000000"};
}

void TextBoxTest::theTopRowIsWhole()
{
    QFETCH(QStringList, actions);
    QStringList lines;
    for (int i = 0; i < 300; ++i)
        lines << QString("line %1").arg(i);
    m_box->setPlainText(lines.join('\n'));
    QScrollBar* bar = m_box->verticalScrollBar();
    for (const QString& action : actions) {
        if (action == "bar page") {
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        } else if (action.startsWith("drag ")) {
            bar->setSliderDown(true);
            bar->setSliderPosition(action.mid(5).toInt());
            bar->setSliderDown(false);
        } else {
            press(m_box.get(), action);
        }
        // The row at the top edge starts there, not above it.
        const QRect top = m_box->characterRect(m_box->positionAt(QPoint(10, 0)));
        QVERIFY2(top.top() >= 0, qPrintable(QString("%1: the top row at %2, the bar at %3")
                                                .arg(action)
                                                .arg(top.top())
                                                .arg(bar->value())));
        QVERIFY(top.top() < top.height());
    }
    QVERIFY(bar->value() > 0);
}

void TextBoxTest::scrollsPastWhatAnIntCountsInPixels_data()
{
    // Two million short lines: at the box's font, 32 million pixels; at a font of 1000
    // pixels, more than 2^31 pixels, past what the scroll bar's int counts.
    QTest::addColumn<int>("pixelSize");
    QTest::newRow("the box's font") << 0;
    QTest::newRow("rows taller than an int counts") << 1000;
}

void TextBoxTest::scrollsPastWhatAnIntCountsInPixels()
{
    QFETCH(int, pixelSize);
    const int lines = 2'000'000;
    m_box->resize(529, 2600);
    if (pixelSize > 0) {
        QFont big = m_box->font();
        big.setPixelSize(pixelSize);
        m_box->setFont(big);
    }
    m_box->setPlainText(QString("x\n").repeated(lines));
    if (pixelSize > 0)
        QVERIFY(m_box->model().height() > std::numeric_limits<int>::max());
    QScrollBar* bar = m_box->verticalScrollBar();
    const auto lineAtTop = [&] { return m_box->model().lineOf(m_box->positionAt(QPoint(10, 0))); };
    const auto cursorShown = [&] {
        const QWidget* box = m_box.get();
        const QRect cursor = box->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        return m_box->viewport()->rect().contains(cursor.center());
    };
    const auto topRowWhole = [&] {
        const QRect top = m_box->characterRect(m_box->positionAt(QPoint(10, 0)));
        return top.top() >= 0 && top.top() < top.height();
    };

    press(m_box.get(), "Ctrl+End");
    QVERIFY(cursorShown());
    QVERIFY(topRowWhole());
    QVERIFY(bar->value() > bar->maximum() - bar->pageStep());
    press(m_box.get(), "PgUp");
    QVERIFY(cursorShown());
    QVERIFY(m_box->model().lineOf(m_box->cursorPosition()) < lines);

    // The handle dragged to the middle shows the middle of the text.
    bar->setSliderDown(true);
    bar->setSliderPosition(bar->maximum() / 2);
    bar->setSliderDown(false);
    QVERIFY2(std::abs(lineAtTop() - lines / 2) < lines / 100,
             qPrintable(QString::number(lineAtTop())));
    QVERIFY(topRowWhole());
    // A click there puts the cursor under the pointer.
    QTest::mouseClick(m_box->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(m_box->model().lineOf(m_box->cursorPosition()), lineAtTop());

    press(m_box.get(), "Ctrl+Home");
    QCOMPARE(bar->value(), 0);
    QVERIFY(cursorShown());
}

void TextBoxTest::longLineIsWrappedWhileIdle()
{
    // A long line shows at once, its first rows wrapped; the rest follows while the box is
    // idle. What shows follows the wrapping, and the end of the line, once shown, stays in
    // view as the rows above change.
    const QString piece = QStringLiteral("<div class=\"c\"><a href=\"/x\">link</a></div>");
    const int flashTime = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0); // the cursor stays on
    QScrollBar* bar = m_box->verticalScrollBar();
    for (const QString& key : {QStringLiteral("Ctrl+End"), QString()}) {
        m_box->setPlainText(piece.repeated(30000));
        QVERIFY(m_box->model().hasPendingRows());
        if (key.isEmpty())
            bar->setValue(bar->maximum() / 2); // the scroll bar dragged half way
        else
            press(m_box.get(), key);
        for (int i = 0; i < 5 && m_box->hasIdleWork(); ++i) {
            QTest::qWait(20); // a few slices of wrapping
            verifyShownAsWhole(*m_box);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!m_box->hasIdleWork(), 20000);
        verifyShownAsWhole(*m_box);
    }
    QApplication::setCursorFlashTime(flashTime);

    press(m_box.get(), QStringLiteral("Ctrl+End"));
    QCOMPARE(m_box->cursorPosition(), piece.size() * 30000);
    QVERIFY(m_box->viewport()->rect().contains(m_box->characterRect(m_box->cursorPosition() - 1)));
    press(m_box.get(), QStringLiteral("type:x"));
    QCOMPARE(m_box->toPlainText().right(3), QStringLiteral("v>x"));
    // Far from the last edit, the text is readied for edits where the cursor went.
    press(m_box.get(), QStringLiteral("Ctrl+Home"));
    QVERIFY(!m_box->model().editIsPrepared(0));
    QTRY_VERIFY_WITH_TIMEOUT(!m_box->hasIdleWork(), 20000);
    QVERIFY(m_box->model().editIsPrepared(0));
}

void TextBoxTest::wrappingAboveTheScreenPaintsNothing()
{
    // Rows wrapped while idle above the end of a long line, which is on screen, change the
    // scroll range but not what shows: the text is not painted again.
    const QString piece = QStringLiteral("<div class=\"c\"><a href=\"/x\">link</a></div>");
    const int flashTime = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0); // the cursor stays on
    m_box->setPlainText(piece.repeated(200000));
    press(m_box.get(), QStringLiteral("Ctrl+End"));
    QCoreApplication::sendPostedEvents();
    PaintCounter text(m_box->viewport());
    PaintCounter bar(m_box->verticalScrollBar());
    // A few slices of wrapping.
    for (int slice = 0; slice < 3; ++slice)
        QTest::qWait(4);
    QVERIFY(m_box->hasIdleWork()); // still wrapping, far above
    QCOMPARE(text.count, 0);
    // What does change the picture is painted.
    m_box->verticalScrollBar()->setValue(0);
    QTRY_VERIFY(text.count > 0 && bar.count > 0);
    QApplication::setCursorFlashTime(flashTime);
}

void TextBoxTest::scrollBarPaintsOnlyANewPicture_data()
{
    // From a bar at the end of a range of 100000 (the handle at its least length): new
    // maximum and value, set one after the other or together in a batch.
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("batch");
    QTest::addColumn<bool>("painted");
    QTest::newRow("range shrinks, the value kept at its end") << 99990 << 99990 << false << false;
    QTest::newRow("range grows, the value follows in a batch") << 100010 << 100010 << true << false;
    QTest::newRow("range grows, the value follows alone") << 100010 << 100010 << false << true;
    QTest::newRow("value leaves the end by a little") << 100000 << 99990 << false << true;
    QTest::newRow("value moves half way") << 100000 << 50000 << true << true;
    QTest::newRow("range shrinks to a page, the handle grows") << 400 << 400 << true << true;
}

void TextBoxTest::scrollBarPaintsOnlyANewPicture()
{
    QFETCH(int, maximum);
    QFETCH(int, value);
    QFETCH(bool, batch);
    QFETCH(bool, painted);
    SteadyScrollBar bar(Qt::Vertical);
    bar.resize(14, 400);
    bar.setPageStep(400);
    bar.setRange(0, 100000);
    bar.setValue(100000);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QCoreApplication::sendPostedEvents();
    PaintCounter paints(&bar);
    {
        std::optional<SteadyScrollBar::Batch> once;
        if (batch)
            once.emplace(&bar);
        bar.setMaximum(maximum);
        bar.setValue(value);
    }
    QCoreApplication::sendPostedEvents();
    QCOMPARE(paints.count > 0, painted);
}

void TextBoxTest::scrollBarLooksAsQtsOwn_data()
{
    // Bars taller than the strips the bar is drawn in, with their handle at each place from
    // one end to the other; a disabled bar; a bar across.
    QTest::addColumn<Qt::Orientation>("orientation");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("short handle") << Qt::Vertical << QSize(14, 400) << 1000 << true;
    QTest::newRow("long handle") << Qt::Vertical << QSize(17, 301) << 150 << true;
    QTest::newRow("disabled") << Qt::Vertical << QSize(14, 400) << 1000 << false;
    QTest::newRow("across") << Qt::Horizontal << QSize(300, 14) << 1000 << true;
}

void TextBoxTest::scrollBarLooksAsQtsOwn()
{
    QFETCH(Qt::Orientation, orientation);
    QFETCH(QSize, size);
    QFETCH(int, maximum);
    QFETCH(bool, enabled);
    SteadyScrollBar steady(orientation);
    QScrollBar plain(orientation);
    for (QScrollBar* bar : {static_cast<QScrollBar*>(&steady), &plain}) {
        bar->resize(size);
        bar->setPageStep(200);
        bar->setRange(0, maximum);
        bar->setEnabled(enabled);
    }
    // A value a pixel's worth apart, or less.
    const int step = std::max(1, maximum / std::max(size.width(), size.height()));
    for (int value = 0; value <= maximum; value += step) {
        steady.setValue(value);
        plain.setValue(value);
        const QImage drawn = steady.grab().toImage();
        QVERIFY(!drawn.isNull());
        QVERIFY2(drawn == plain.grab().toImage(), qPrintable(QString::number(value)));
    }
}

QTEST_MAIN(TextBoxTest)
#include "tst_text_box.moc"
