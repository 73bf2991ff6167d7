// The text box from the keyboard: keys, selection, clipboard and Undo, and what an edit
// paints again.
#include "BoxTestCase.h"
#include "ScreenChecks.h"
#include "TextBoxDriver.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

using namespace orvak;
using namespace orvak::testing;

// Presses keys in m_box, the text box the tests share, and checks what it then holds and shows. In
// the texts a "|" stands for the cursor. keys() compares text and cursor after a list of keys,
// while shownAsAFullRepaintShowsIt() runs the same rows and longer, wrapped ones and compares what
// is on screen. Qt Test runs a slot ending in _data first, then the slot of that name once for
// each row, so a row must fill the columns in their order and types.
class TextBoxKeysTest : public BoxTestCase {
    Q_OBJECT
private Q_SLOTS:
    void keys_data();
    void keys();
    void shownAsAFullRepaintShowsIt_data();
    void shownAsAFullRepaintShowsIt();
    void pasteTurnsEveryLineBreakIntoOne();

};

void TextBoxKeysTest::keys_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("after");

    // This character lies outside the 16-bit range, so a QString holds it as two units. The rows
    // using it fail if a key moves over or deletes one unit and leaves half a character.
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
    // The two steps select "ab", from 0 to 2, and the typed letter takes the place of both.
    QTest::newRow("selection replaced by typing")
        << "|abc" << QStringList{"Shift+Right", "Shift+Right", "type:X"} << "X|c";
    // The selection runs from 1 to 3 with the cursor at 3. Left goes to its start, 1, not one step
    // back to 2.
    QTest::newRow("Left collapses a selection")
        << "a|bcd" << QStringList{"Shift+Right", "Shift+Right", "Left"} << "a|bcd";
    QTest::newRow("select all, delete") << "ab|\ncd" << QStringList{"Ctrl+A", "Backspace"} << "|";
    QTest::newRow("Home and End") << "ab|c" << QStringList{"Home"} << "|abc";
    QTest::newRow("End") << "a|bc\nd" << QStringList{"End"} << "abc|\nd";
    // The "!" marks where Ctrl+End went, since Ctrl+Home then takes the cursor away from there.
    QTest::newRow("start and end of the text")
        << "a\nb|\nc" << QStringList{"Ctrl+End", "type:!", "Ctrl+Home"} << "|a\nb\nc!";
    // With one letter throughout, the same column is also the same distance from the left edge,
    // whatever the font.
    QTest::newRow("Up keeps the column") << "aaaa\naa|aa" << QStringList{"Up"} << "aa|aa\naaaa";
    QTest::newRow("Down keeps the column") << "aa|aa\naaaa" << QStringList{"Down"} << "aaaa\naa|aa";
    QTest::newRow("Up on the first row") << "a|b" << QStringList{"Up"} << "|ab";
    // Both word moves end at 4, the start of "bar": going right passes the space after "foo" too.
    QTest::newRow("word left") << "foo bar|" << QStringList{"Ctrl+Left"} << "foo |bar";
    QTest::newRow("word right") << "|foo bar" << QStringList{"Ctrl+Right"} << "foo |bar";
    QTest::newRow("delete a word back") << "foo bar|" << QStringList{"Ctrl+Backspace"} << "foo |";
    QTest::newRow("typing is undone as one") << "x|" << QStringList{"type:abc", "Ctrl+Z"} << "x|";
    // The line break ends the run of typing, so one Ctrl+Z takes back "cd" and leaves "ab" and the
    // break.
    QTest::newRow("undo stops at a line break")
        << "|" << QStringList{"type:ab", "Return", "type:cd", "Ctrl+Z"} << "ab\n|";
    QTest::newRow("redo") << "|" << QStringList{"type:abc", "Ctrl+Z", "Ctrl+Shift+Z"} << "abc|";
    // One Ctrl+Z must take out "bye" and also put back "hello". The cursor comes back at 5, where
    // Ctrl+A had left it, not at 0 where it began.
    QTest::newRow("typing over a selection is undone as one")
        << "|hello" << QStringList{"Ctrl+A", "type:bye", "Ctrl+Z"} << "hello|";
    QTest::newRow("undo a deletion")
        << "ab|c" << QStringList{"Backspace", "Backspace", "Ctrl+Z"} << "ab|c";
    // Cutting "ab" leaves "c", End goes behind it, and the paste makes "cab".
    QTest::newRow("cut and paste")
        << "|abc" << QStringList{"Shift+Right", "Shift+Right", "Ctrl+X", "End", "Ctrl+V"} << "cab|";
    // End drops the selection first; otherwise the paste would replace "ab" with itself.
    QTest::newRow("copy and paste")
        << "|ab" << QStringList{"Shift+End", "Ctrl+C", "End", "Ctrl+V"} << "abab|";
}

void TextBoxKeysTest::keys()
{
    QFETCH(QString, before);
    QFETCH(QStringList, keys);
    QFETCH(QString, after);
    // The result carries the "|" as well, so one comparison covers both the text and the cursor.
    QCOMPARE(afterKeys(*m_box, before, keys), after);
}

void TextBoxKeysTest::shownAsAFullRepaintShowsIt_data()
{
    // Brings the columns along with the rows, so it must come before the rows added here. Those
    // leave "after" empty, as this test doesn't fetch it.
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
    // The selection's end goes from two rows below the anchor to two rows above it: rows below
    // lose their highlight and rows above gain one.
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
    // Ctrl+End drops the selection before the paste, so the copied lines are added at the end
    // instead of replacing themselves.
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

void TextBoxKeysTest::shownAsAFullRepaintShowsIt()
{
    // Edits paint only the rows they change: what is on screen then must be what painting
    // the whole box shows.
    QFETCH(QString, before);
    QFETCH(QStringList, keys);
    const SteadyCursor steady;
    load(*m_box, before);
    // Paints the loaded text before the first key; otherwise that key's edit could be shown by the
    // first full paint, which hides a row it failed to repaint.
    QCoreApplication::processEvents();
    for (const QString& key : keys) {
        press(m_box.get(), key);
        // Lets each key paint on its own. Qt merges waiting updates, so pressing all the keys
        // first could cover a row that one of them missed.
        QCoreApplication::processEvents();
    }
    verifyShownAsWhole(*m_box);
}

void TextBoxKeysTest::pasteTurnsEveryLineBreakIntoOne()
{
    // Four kinds of break, with "\r\n" counting as one and not two, so five lines come out. The
    // no-break space between "e" and "f" is no break and must stay as it is.
    QGuiApplication::clipboard()->setText(QString::fromUtf16(u"a\r\nb\rc\nd\u2029e\u00a0f"));
    load(*m_box, "|");
    press(m_box.get(), "Ctrl+V");
    QCOMPARE(shown(*m_box), QString::fromUtf16(u"a\nb\nc\nd\ne\u00a0f|"));
}

QTEST_MAIN(TextBoxKeysTest)
#include "tst_text_box_keys.moc"
