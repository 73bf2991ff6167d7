// The text box by Unicode's rules: the cursor steps over what shows as one character, word
// moves take whole words in any script, arrows follow a right-to-left line, and rows break
// where the line breaking rules allow, never inside a character.
#include "BoxTestCase.h"
#include "TextBoxDriver.h"

#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextLayout>

using namespace orvak;
using namespace orvak::testing;

namespace {

// Four people joined by three zero width joiners show as one picture but take 11 UTF-16 units: 4 ×
// 2 for the surrogate pairs and 3 for the joiners. Positions in these tests count units, so one
// press of Right over it moves the cursor by 11.
const QString family =
    QString::fromUtf16(u"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
// Two regional indicators of two units each make one flag, so the pairing matters: in flag + flag
// a cluster ends at 4, and not at 2 or 6.
const QString flag = QString::fromUtf16(u"\U0001F1E9\U0001F1EA");
const QString skinTone = QString::fromUtf16(u"\U0001F44B\U0001F3FD");
const QString accented = QString::fromUtf16(u"e\u0301"); // e and a combining acute
// The virama (U+094D) joins the letters on its two sides, and the last character is a vowel sign.
// A word search that takes just letters would stop in the middle.
const QString hindi = QString::fromUtf16(u"\u0928\u092E\u0938\u094D\u0924\u0947");
const QString hebrew = QString::fromUtf16(u"\u05D0\u05D1\u05D2");

} // namespace

// Qt Test runs each slot named like a test with _data at its end first, then the test once for
// each row of that table. The box under test is m_box, from the base class.
class TextBoxUnicodeTest : public BoxTestCase {
    Q_OBJECT
private Q_SLOTS:
    void keys_data();
    void keys();
    void doubleClickTakesAWholeWord();
    void doubleClickTakesTheWordUnderThePointer_data();
    void doubleClickTakesTheWordUnderThePointer();
    void endOfARowWrappedInsideAWord();
    void rightToLeftRowsStandAtTheRightEdge();
    void rowsBreakWhereTheRulesAllow_data();
    void rowsBreakWhereTheRulesAllow();
    void rowsAreFilledAsQtsOwnBoxFillsThem_data();
    void rowsAreFilledAsQtsOwnBoxFillsThem();
    void rowsAreAsTallAsTheirFontsNeed();

};

// The bar in "before" and "after" stands for the cursor and is no part of the text: "x|y" is the
// text "xy" with the cursor at 1.
void TextBoxUnicodeTest::keys_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("after");

    const QStringList right{"Right"};
    QTest::newRow("Right over a family") << "x|" + family + "y" << right << "x" + family + "|y";
    QTest::newRow("Left over a family")
        << "x" + family + "|y" << QStringList{"Left"} << "x|" + family + "y";
    // The text is 8 units long. From 0 the cursor must land at 4: a stop at 2 would split the
    // first flag, and a stop at 8 would take all four indicators as one character.
    QTest::newRow("Right over a flag") << "|" + flag + flag << right << flag + "|" + flag;
    QTest::newRow("Right over a skin tone") << "|" + skinTone + "!" << right << skinTone + "|!";
    QTest::newRow("Right over an accent") << "|" + accented + "x" << right << accented + "|x";
    QTest::newRow("Delete takes a family whole")
        << "a|" + family + "b" << QStringList{"Delete"} << "a|b";
    QTest::newRow("Delete takes e and its accent")
        << "|" + accented + "x" << QStringList{"Delete"} << "|x";
    // As in other Qt editors, Backspace takes back the last code point typed.
    QTest::newRow("Backspace takes the accent alone")
        << accented + "|" << QStringList{"Backspace"} << "e|";
    QTest::newRow("Ctrl+Backspace takes a Hindi word")
        << "x " + hindi + "|" << QStringList{"Ctrl+Backspace"} << "x |";
    QTest::newRow("Ctrl+Right over a Hindi word")
        << "|" + hindi + " x" << QStringList{"Ctrl+Right"} << hindi + " |x";
    QTest::newRow("Ctrl+Left over a Hindi word")
        << "x " + hindi + "|" << QStringList{"Ctrl+Left"} << "x |" + hindi;
    // Two presses tell where the first one stopped. Had it taken "<div " in one go, the second
    // would have run on over "class" to the end.
    QTest::newRow("Ctrl+Right stops after punctuation")
        << "|<div class" << QStringList{"Ctrl+Right", "Ctrl+Right"} << "<div |class";
    // The two punctuation characters go as one run, and the space before them stays on the
    // cursor's left.
    QTest::newRow("Ctrl+Left over punctuation")
        << "a.b </|" << QStringList{"Ctrl+Left"} << "a.b |</";
    // The line's end is a stop of its own: the press crosses the newline and leaves "cd" ahead of
    // the cursor.
    QTest::newRow("Ctrl+Right at a line's end goes to the next")
        << "ab|\ncd" << QStringList{"Ctrl+Right"} << "ab\n|cd";
    // Position 0 of a right-to-left line is at its right end. Right asks for the position before
    // it, and as there is none the cursor stays.
    QTest::newRow("Right in a right-to-left line goes back")
        << "|" + hebrew + " abc" << right << "|" + hebrew + " abc";
    QTest::newRow("Left in a right-to-left line goes on")
        << "|" + hebrew + " abc" << QStringList{"Left"}
        << hebrew.left(1) + "|" + hebrew.mid(1) + " abc";
    // The first strong letter sets a line's direction. Here it is "a", so the line runs left to
    // right despite the Hebrew at its end, and Right goes from 0 to 1.
    QTest::newRow("arrows in a left-to-right line with Hebrew")
        << "|abc " + hebrew << right << "a|bc " + hebrew;

    // Word deletes follow the text, whichever way the line runs on screen.
    const QString shalom = QString::fromUtf16(u"\u05E9\u05DC\u05D5\u05DD");
    const QString olam = QString::fromUtf16(u"\u05E2\u05D5\u05DC\u05DD");
    const QString tov = QString::fromUtf16(u"\u05D8\u05D5\u05D1");
    // This character opens a right-to-left isolate and the next one closes it. Both are invisible,
    // yet each counts as a position in the text, so a word move has to step over them along with
    // the word.
    const QString rli = QString(QChar(0x2067));
    const QString pdi = QString(QChar(0x2069));
    QTest::newRow("Ctrl+Backspace in a right-to-left line takes the word before")
        << shalom + "| " + olam + " " + tov << QStringList{"Ctrl+Backspace"}
        << "| " + olam + " " + tov;
    // The space after the word goes with it, while the one before the cursor stays: one space is
    // left between the two words that remain.
    QTest::newRow("Ctrl+Delete in a right-to-left line takes the word after")
        << shalom + " |" + olam + " " + tov << QStringList{"Ctrl+Delete"} << shalom + " |" + tov;
    // One press removes 7 characters: the opening mark, 4 letters, the closing mark and the space.
    QTest::newRow("Ctrl+Delete takes an isolate at the line's start with its word")
        << "|" + rli + shalom + pdi + " " + olam << QStringList{"Ctrl+Delete"} << "|" + olam;
    // The word is followed by a right-to-left mark and a closing isolate mark. One press takes all
    // 6 characters, where stopping at the marks would seem to the user to delete nothing.
    QTest::newRow("Ctrl+Backspace takes a word with the marks after it")
        << "a " + shalom + QChar(0x200F) + pdi + "|" << QStringList{"Ctrl+Backspace"} << "a |";
    // A narrow no-break space stands between the quote and the word. It is kept, so the delete
    // must not treat it as an ordinary space that goes with what precedes it.
    QTest::newRow("Ctrl+Delete before French quotes takes the quote alone")
        << QString::fromUtf16(u"|\u00AB\u202Fbonjour\u202F\u00BB x") << QStringList{"Ctrl+Delete"}
        << QString::fromUtf16(u"|\u202Fbonjour\u202F\u00BB x");
    QTest::newRow("Ctrl+Right past an isolate and its word")
        << "|" + rli + "abc" + pdi + " d" << QStringList{"Ctrl+Right"}
        << rli + "abc" + pdi + " |d";
}

void TextBoxUnicodeTest::keys()
{
    QFETCH(QString, before);
    QFETCH(QStringList, keys);
    QFETCH(QString, after);
    // The result comes back in the notation of the table, so one comparison checks both the text
    // and the cursor.
    QCOMPARE(afterKeys(*m_box, before, keys), after);
}

void TextBoxUnicodeTest::doubleClickTakesAWholeWord()
{
    m_box->setPlainText("x " + hindi + " y");
    // Somewhere inside the Hindi word.
    const QFontMetrics metrics(boxFont());
    // The 4 is the margin between the viewport's edge and the text. With "x " 12 pixels wide and
    // the word 40, the click lands at 4 + 12 + 20 = 36.
    const int x = 4 + metrics.horizontalAdvance("x ") + metrics.horizontalAdvance(hindi) / 2;
    QTest::mouseDClick(m_box->viewport(), Qt::LeftButton, {}, QPoint(x, 4 + metrics.height() / 2));
    QCOMPARE(m_box->selectedText(), hindi);
}

// On the right half of a word's last letter, the pointer is nearer the word's end than its
// start: the word is still the one under it.
void TextBoxUnicodeTest::doubleClickTakesTheWordUnderThePointer_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("lastLetter");
    QTest::newRow("Latin") << QString("world") << QString("d");
    // The word opens with a conjunct, but its last letter carries no mark and joins nothing, so
    // its width can be measured by itself.
    const QString kshatriya = QString::fromUtf16(u"\u0915\u094D\u0937\u0924\u094D\u0930\u093F\u092F");
    QTest::newRow("Hindi") << kshatriya << QString::fromUtf16(u"\u092F");
}

void TextBoxUnicodeTest::doubleClickTakesTheWordUnderThePointer()
{
    QFETCH(QString, word);
    QFETCH(QString, lastLetter);
    m_box->setPlainText("x " + word + " y");
    const QFontMetricsF metrics(boxFont());
    const qreal wordEnd = metrics.horizontalAdvance("x " + word);
    // A quarter of the letter back from the word's end is inside its right half. If the word ends
    // at 50 and the letter is 8 wide, it spans 46 to 54 with the margin, and the click is at 52.
    const qreal x = 4 + wordEnd - metrics.horizontalAdvance(lastLetter) / 4;
    QTest::mouseDClick(m_box->viewport(), Qt::LeftButton, {},
                       QPoint(int(x), 4 + int(metrics.height() / 2)));
    QCOMPARE(m_box->selectedText(), word);
}

void TextBoxUnicodeTest::endOfARowWrappedInsideAWord()
{
    // A line of digits wraps inside its one word: End puts the cursor after the row's last
    // digit, on that row, and what is typed lands there.
    const QString digits = QString("0123456789").repeated(15);
    m_box->setPlainText(digits);
    QVERIFY(m_box->rowCount() >= 2);
    // This offset is both the end of the first row and the start of the second. The position alone
    // can't tell the two places apart, hence the check of the caret's row beside it.
    const qsizetype secondRow = m_box->rowStarts(0)[1];
    // Finds the row from the middle of the caret's rectangle, less the viewport's offset and the
    // margin of 4. With rows 16 high, a middle 8 below the text's top gives 8 / 16 = 0, and one 24
    // below gives 1.
    const auto caretRow = [&] {
        const QWidget* widget = m_box.get();
        const QRect caret = widget->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        return (caret.center().y() - m_box->viewport()->y() - 4) /
               QFontMetrics(boxFont()).lineSpacing();
    };
    press(m_box.get(), "Ctrl+Home");
    press(m_box.get(), "End");
    QCOMPARE(m_box->cursorPosition(), secondRow);
    QCOMPARE(caretRow(), 0);
    press(m_box.get(), "type:X");
    QCOMPARE(m_box->toPlainText().indexOf('X'), secondRow);

    // A click right of the first row does the same.
    m_box->setPlainText(digits);
    // The point is 2 pixels from the right edge, past the last digit, and at a height of 6 it is
    // within the first row, which starts at 4.
    QTest::mouseClick(m_box->viewport(), Qt::LeftButton, {},
                      QPoint(m_box->viewport()->width() - 2, 6));
    QCOMPARE(m_box->cursorPosition(), secondRow);
    QCOMPARE(caretRow(), 0);
    // Home shows which row the box itself takes the cursor to be on: from the second row it would
    // stay at secondRow instead of going to 0.
    press(m_box.get(), "Home");
    QCOMPARE(m_box->cursorPosition(), qsizetype(0));
}

void TextBoxUnicodeTest::rightToLeftRowsStandAtTheRightEdge()
{
    // Rows of a right-to-left line start at the right edge; the space that ends a wrapped
    // row hangs past the left edge instead of leaving a blank inside the box.
    const QString piece = hebrew + " " + hebrew.left(2) + " ";
    const double width = QFontMetricsF(boxFont()).horizontalAdvance(piece);
    // A width of zero would also break the division below.
    QVERIFY2(width > 0, "a font here draws Hebrew");
    // Enough pieces to pass four viewport widths: at 500 pixels and 60 a piece, 2000 / 60 + 1
    // gives 34 pieces, or 2040 pixels.
    const QString words = piece.repeated(int(4 * m_box->viewport()->width() / width) + 1);
    m_box->setPlainText(words + "\nabc");
    const std::vector<qsizetype> starts = m_box->rowStarts(0);
    QVERIFY(starts.size() > 2);
    const int rightEdge = m_box->viewport()->width() - 4;
    // The last row is left out, since its end can't be read from the start of a next row.
    for (size_t row = 0; row + 1 < starts.size(); ++row) {
        const QRect first = m_box->characterRect(starts[row]);
        // QRect's right() is the last pixel inside, so 1 is added to get the edge: in a viewport
        // 500 wide the edge is 496 and right() should be about 495. Two pixels either way are
        // allowed.
        QVERIFY2(qAbs(first.right() + 1 - rightEdge) <= 2,
                 qPrintable(QString::number(first.right())));
        // The character before the next row's start is the space on which this row was wrapped.
        // Running right to left, it must lie wholly left of the letter before it.
        const qsizetype space = starts[row + 1] - 1;
        QCOMPARE(words[space], QChar(' '));
        QVERIFY(m_box->characterRect(space).right() <= m_box->characterRect(space - 1).left());
    }
    // A left-to-right line after it starts at the left edge.
    QCOMPARE(m_box->characterRect(words.size() + 1).left(), 4);
}

void TextBoxUnicodeTest::rowsBreakWhereTheRulesAllow_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("families") << family.repeated(100);
    QTest::newRow("flags and skin tones") << (flag + skinTone).repeated(60);
    // There is no place to break in these 600 units, so rows are cut inside the word. What is left
    // to check is that none starts with an accent parted from its e.
    QTest::newRow("accents") << accented.repeated(300);
    QTest::newRow("words") << QString("lorem ipsum dolor sit amet ").repeated(20);
    // A row may start at an ideograph but not at the full stop (U+3002), which has to stay with
    // the character before it.
    QTest::newRow("Chinese") << QString::fromUtf16(u"\u4E2D\u6587\u6587\u5B57\u3002").repeated(60);
    QTest::newRow("an address") << "https://www.kestlow.example/" +
                                       QString("path-to/page?x=1&").repeated(20);
    QTest::newRow("Hindi words") << (hindi + " ").repeated(60);
}

void TextBoxUnicodeTest::rowsBreakWhereTheRulesAllow()
{
    QFETCH(QString, text);
    m_box->setPlainText(text);
    const std::vector<qsizetype> starts = m_box->rowStarts(0);
    QVERIFY2(starts.size() > 2, "the text is long enough to wrap");
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    const QFontMetricsF metrics(boxFont());
    // A margin of 4 is taken off on each side.
    const double width = m_box->viewport()->width() - 8;
    for (size_t row = 1; row < starts.size(); ++row) {
        const qsizetype start = starts[row];
        clusters.setPosition(start);
        QVERIFY2(clusters.isAtBoundary(),
                 qPrintable(QString("row %1 starts inside a character").arg(row)));
        // Where the row before holds a place to break, the row starts at one.
        lines.setPosition(start);
        const QString previous = text.mid(starts[row - 1], start - starts[row - 1]);
        // Looks for breaks within the previous row, with one character of the next row added. For
        // "lorem ipsum " and "d" the breaks are at 6 and 12: 6 counts, while 12 is the row's own
        // end and is excluded by the loop. The finder returns -1 when it runs out, which ends the
        // loop too.
        QTextBoundaryFinder inPrevious(QTextBoundaryFinder::Line,
                                       text.mid(starts[row - 1], start - starts[row - 1] + 1));
        bool previousCouldBreak = false;
        for (qsizetype at = inPrevious.toNextBoundary(); at > 0 && at < previous.size();
             at = inPrevious.toNextBoundary())
            previousCouldBreak = true;
        // A word wider than a row has to be cut somewhere, and then the grapheme check above is
        // the one that holds. A row that had a break inside must have used one.
        if (previousCouldBreak)
            QVERIFY2(lines.isAtBoundary(),
                     qPrintable(QString("row %1 starts between two breaks").arg(row)));
        // Spaces at the row's end may hang past the edge, so they are trimmed before measuring.
        // The extra pixel allows for fractions in the widths.
        QVERIFY2(metrics.horizontalAdvance(previous.trimmed()) <= width + 1,
                 qPrintable(QString("row %1 is too wide: %2").arg(row - 1).arg(previous)));
    }
}

void TextBoxUnicodeTest::rowsAreFilledAsQtsOwnBoxFillsThem_data()
{
    // Scripts whose letters join or stack are narrower shaped than their characters added
    // up: the rows hold what fits as shaped, and break where QPlainTextEdit's do (same
    // width, same font without kerning, as the box draws).
    QTest::addColumn<QString>("text");
    QTest::newRow("Arabic with its vowel marks")
        << QString::fromUtf16(u"\u0645\u064E\u0631\u0652\u062D\u064E\u0628\u064B\u0627 "
                              u"\u0628\u0650\u0643\u064F\u0645\u0652 \u0641\u0650\u064A "
                              u"\u0627\u0644\u0652\u0628\u064E\u064A\u0652\u062A\u0650 ")
               .repeated(6);
    QTest::newRow("emoji sequences and Hindi conjuncts")
        << (family + " " +
            QString::fromUtf16(u"\u0915\u094D\u0937\u0924\u094D\u0930\u093F\u092F ") + skinTone +
            hindi + " ")
               .repeated(12);
    QTest::newRow("Latin words") << QString("lorem ipsum dolor sit amet ").repeated(20);
    QTest::newRow("Arabic without vowel marks")
        << QString::fromUtf16(u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0643\u0645 \u0641\u064A "
                              u"\u0627\u0644\u0628\u064A\u062A ")
               .repeated(12);
    QTest::newRow("tags and Arabic")
        << QString::fromUtf16(u"<p dir=\"rtl\">\u0645\u0631\u062D\u0628\u0627 <b>\u0628\u0627\u0644"
                              u"\u0639\u0627\u0644\u0645</b> 2027</p> ")
               .repeated(8);
    // A soft hyphen permits a break and shows just where a row breaks at it, so its width must not
    // be counted in the middle of a row.
    QTest::newRow("words joined by soft hyphens")
        << QString::fromUtf16(u"hy\u00ADphen\u00ADa\u00ADtion ").repeated(30);
    QTest::newRow("Bengali conjuncts")
        << QString::fromUtf16(u"\u0995\u09CD\u09B7\u09AE\u09BE \u09B8\u09CD\u09AC\u09BE\u09A7"
                              u"\u09C0\u09A8\u09A4\u09BE ")
               .repeated(16);
    QTest::newRow("numbers after spaces") << QString("x 2027 <b> a 123, 456 b ").repeated(24);
    QTest::newRow("Hebrew and markup")
        << QString::fromUtf16(u"<li>\u05E9\u05DC\u05D5\u05DD, world (123)</li> ").repeated(12);
}

void TextBoxUnicodeTest::rowsAreFilledAsQtsOwnBoxFillsThem()
{
    QFETCH(QString, text);
    m_box->setPlainText(text);
    QPlainTextEdit qts;
    // With the bar shown from the start, the viewport's width doesn't depend on how long the text
    // is, and rows aren't wrapped anew when a bar appears.
    qts.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont unkerned = boxFont();
    unkerned.setKerning(false);
    qts.setFont(unkerned);
    qts.resize(m_box->size());
    qts.show();
    QVERIFY(QTest::qWaitForWindowExposed(&qts));
    // Both boxes must wrap at the same width, or a difference in rows would say nothing about how
    // they are filled.
    QCOMPARE(qts.viewport()->width(), m_box->viewport()->width());
    qts.setPlainText(text);
    // No text in the table holds a newline, so the first block is the whole text and the row
    // starts in its layout can be compared with the box's positions as they are.
    const QTextLayout* layout = qts.document()->firstBlock().layout();
    std::vector<qsizetype> expected;
    for (int row = 0; row < layout->lineCount(); ++row)
        expected.push_back(layout->lineAt(row).textStart());
    // A single row, or a layout with no lines yet, would make the comparison prove nothing.
    QVERIFY(expected.size() > 1);
    QCOMPARE(m_box->rowStarts(0), expected);
}

void TextBoxUnicodeTest::rowsAreAsTallAsTheirFontsNeed()
{
    // Thai comes in a fallback font with marks far above and below its letters: its row is
    // taller, and nothing of it is drawn over the rows around it.
    const QString latin = QString::fromUtf16(u"\u00C9\u00C2\u00C7 Hg|");
    const QString thai = QString::fromUtf16(u"\u0E01\u0E38 \u0E0D\u0E39 \u0E10\u0E38 "
                                            u"\u0E1B\u0E39\u0E48 \u0E0E\u0E38");
    // As long as the Latin line, so the positions of the rows below stay the same when it takes
    // that line's place.
    const QString blank(latin.size(), u' ');
    m_box->setPlainText(latin + "\n" + thai + "\n" + latin);
    // Each newline takes one position: with 7 Latin and 15 Thai characters, the second row starts
    // at 8 and the third at 8 + 15 + 1 = 24.
    const qsizetype second = latin.size() + 1;
    const qsizetype third = second + thai.size() + 1;
    const QRect rows[] = {m_box->characterRect(0), m_box->characterRect(second),
                          m_box->characterRect(third)};
    const int height = rows[0].height();
    // The bottom() of a QRect is its last pixel row, so a difference of 1 means that the rows
    // touch, with neither gap nor overlap.
    QCOMPARE(rows[1].top(), rows[0].bottom() + 1);
    QCOMPARE(rows[2].top(), rows[1].bottom() + 1);
    QVERIFY2(rows[1].height() > height + 4,
             qPrintable(QString("rows %1 and %2 high").arg(height).arg(rows[1].height())));
    QCOMPARE(rows[2].height(), height);

    // With the Latin rows blank, no ink is left in their bands (the cursor stands in the
    // Thai row).
    const auto inkIn = [](const QImage& image, const QRect& band) {
        // Counts the pixels whose HSV value is above 60. This takes bright text on a dark ground
        // for granted: on a light ground the blank pixels would count as ink.
        int ink = 0;
        for (int y = band.top(); y <= band.bottom(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                ink += image.pixelColor(x, y).value() > 60;
        }
        return ink;
    };
    m_box->setPlainText(blank + "\n" + thai + "\n" + blank);
    m_box->setCursorPosition(second + 1);
    const QImage shown = m_box->viewport()->grab().toImage();
    // The bands come from the first layout, with Latin text in the outer rows, and are used
    // directly as image coordinates, so a viewport pixel must equal an image pixel.
    const QRect above(0, rows[0].top(), shown.width(), rows[0].height());
    const QRect below(0, rows[2].top(), shown.width(), rows[2].height());
    QCOMPARE(inkIn(shown, above), 0);
    QCOMPARE(inkIn(shown, below), 0);
    // And the Thai row does hold ink: the look sees it.
    QVERIFY(inkIn(shown, QRect(0, rows[1].top(), shown.width(), rows[1].height())) > 20);
}

QTEST_MAIN(TextBoxUnicodeTest)
#include "tst_text_box_unicode.moc"
