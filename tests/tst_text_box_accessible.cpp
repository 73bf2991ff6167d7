// The text box as screen readers see it in the program (QAccessible): its role and text, where
// characters are, the text by unit (character, word, sentence, row, line), its attributes,
// and edits that leave the user's cursor with its text.
#include "BoxTestCase.h"
#include "TextBoxDriver.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QScrollBar>
#include <QTest>

using namespace orvak;
using namespace orvak::testing;

Q_DECLARE_METATYPE(QAccessible::TextBoundaryType)

namespace {

// The notation: the text with '|' at the cursor and '[' or ']' at the anchor.
void loadWithAnchor(HtmlBox& box, QString marked)
{
    const qsizetype anchorMark = std::max(marked.indexOf('['), marked.indexOf(']'));
    qsizetype anchor = -1;
    if (anchorMark >= 0) {
        marked.remove(anchorMark, 1);
        anchor = anchorMark;
    }
    const qsizetype cursor = marked.indexOf('|');
    marked.remove(cursor, 1);
    if (anchor > cursor)
        --anchor;
    box.setPlainText(marked);
    box.setCursorPosition(anchor >= 0 ? anchor : cursor);
    box.setCursorPosition(cursor, anchor >= 0);
}

QString shownWithAnchor(const HtmlBox& box)
{
    QString text = box.toPlainText();
    const qsizetype cursor = box.cursorPosition();
    const qsizetype anchor = box.anchorPosition();
    text.insert(cursor, '|');
    if (anchor != cursor)
        text.insert(anchor + (anchor > cursor ? 1 : 0), anchor < cursor ? '[' : ']');
    return text;
}

} // namespace

class TextBoxAccessibleTest : public BoxTestCase {
    Q_OBJECT
private Q_SLOTS:
    void roleStateAndText();
    void geometry();
    void textByUnit_data();
    void textByUnit();
    void attributes();
    void editsKeepTheCursorWithItsText_data();
    void editsKeepTheCursorWithItsText();
    void scrollingToTextLeavesTheCursor();
    void offsetsFallBetweenCharacters_data();
    void offsetsFallBetweenCharacters();
    void charactersOffTheViewAreOffTheWindowAndScreen();
    void cursorPutFromOutsideIsWhereDownStarts_data();
    void cursorPutFromOutsideIsWhereDownStarts();

private:
    QAccessibleTextInterface* textFace() const
    {
        return QAccessible::queryAccessibleInterface(m_box.get())->textInterface();
    }
};

void TextBoxAccessibleTest::roleStateAndText()
{
    load(*m_box, "<p>|hi</p>");
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(m_box.get());
    QVERIFY(face);
    QCOMPARE(face->role(), QAccessible::EditableText);
    QVERIFY(face->state().editable && face->state().multiLine);
    QAccessibleTextInterface* text = face->textInterface();
    QVERIFY(text);
    QCOMPARE(text->characterCount(), 9);
    QCOMPARE(text->text(0, 3), QString("<p>"));
    QCOMPARE(text->cursorPosition(), 3);
    face->editableTextInterface()->insertText(9, "!");
    QCOMPARE(m_box->toPlainText(), QString("<p>hi</p>!"));
    QCOMPARE(face->text(QAccessible::Value), QString("<p>hi</p>!"));

    // A long text's value is its first mebi-unit, not a copy of it all at every question;
    // the text interface reads all of it.
    const QString line = QString(1 << 20, u'a') + QStringLiteral("<end>");
    m_box->setPlainText(line);
    QCOMPARE(face->text(QAccessible::Value), line.first(1 << 20));
    const int size = int(line.size());
    QCOMPARE(text->characterCount(), size);
    QCOMPARE(text->text(size - 5, size), QString("<end>"));
}

void TextBoxAccessibleTest::geometry()
{
    // A screen reader asks where characters are and which one is at a point, on the screen.
    m_box->setPlainText("<p>hi</p>\nsecond line");
    QAccessibleTextInterface* text =
        QAccessible::queryAccessibleInterface(m_box.get())->textInterface();
    const QRect first = text->characterRect(0);
    const QRect h = text->characterRect(3);
    const QRect s = text->characterRect(10);
    QVERIFY(!first.isEmpty() && !h.isEmpty() && !s.isEmpty());
    const QPoint origin = m_box->viewport()->mapToGlobal(QPoint(0, 0));
    QCOMPARE(first.topLeft(), origin + QPoint(4, 4));
    QCOMPARE(h.y(), first.y());
    QVERIFY(h.x() >= first.right());
    QCOMPARE(h.width(), QFontMetrics(boxFont()).horizontalAdvance('h'));
    QCOMPARE(s.x(), first.x());
    // Rows are whole pixels apart, the font's line spacing rounded up.
    const qreal spacing = QFontMetricsF(boxFont()).lineSpacing();
    QVERIFY2(
        s.y() - first.y() >= spacing && s.y() - first.y() < spacing + 1,
        qPrintable(QString("rows %1 apart, line spacing %2").arg(s.y() - first.y()).arg(spacing)));
    for (const int offset : {0, 3, 8, 10, 15})
        QCOMPARE(text->offsetAtPoint(text->characterRect(offset).center()), offset);
    QCOMPARE(text->offsetAtPoint(origin - QPoint(10, 10)), -1);
    QVERIFY(text->characterRect(int(m_box->toPlainText().size())).isNull());
}

void TextBoxAccessibleTest::textByUnit_data()
{
    // The text at, before and after an offset, as start, end and the text between. A line
    // (for AT-SPI) is the row on screen; a paragraph the line the user typed.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QAccessible::TextBoundaryType>("type");
    QTest::addColumn<QString>("at");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");

    const QString words = "Hello, world. Foo bar\nNext";
    QTest::newRow("character") << words << 1 << QAccessible::CharBoundary << "1 2 e"
                               << "0 1 H"
                               << "2 3 l";
    QTest::newRow("word") << words << 9 << QAccessible::WordBoundary << "7 14 world. "
                          << "0 7 Hello, "
                          << "14 18 Foo ";
    QTest::newRow("sentence") << words << 16 << QAccessible::SentenceBoundary << "14 22 Foo bar\n"
                              << "0 14 Hello, world. "
                              << "22 26 Next";
    QTest::newRow("paragraph") << words << 3 << QAccessible::ParagraphBoundary
                               << "0 22 Hello, world. Foo bar\n"
                               << "0 0 "
                               << "22 26 Next";
    QTest::newRow("all") << words << 3 << QAccessible::NoBoundary << "0 26 " + words << "0 0 "
                         << "26 26 ";
    // A screen reader asking for the sentence at the very end once froze the program.
    QTest::newRow("sentence at the end") << "x" << 1 << QAccessible::SentenceBoundary << "0 1 x"
                                         << "0 0 "
                                         << "1 1 ";
    QTest::newRow("past the end") << "x" << 2 << QAccessible::SentenceBoundary << "-1 -1 "
                                  << "-1 -1 "
                                  << "-1 -1 ";

    // The box's rows: 529 pixels wide, 40 words of "word " make several.
    const QString line = QString("word ").repeated(40);
    QTest::newRow("line, a row of a wrapped line")
        << line << 0 << QAccessible::LineBoundary << "0 rows "
        << "0 0 "
        << "rows rows ";
}

void TextBoxAccessibleTest::textByUnit()
{
    QFETCH(QString, text);
    QFETCH(int, offset);
    QFETCH(QAccessible::TextBoundaryType, type);
    QFETCH(QString, at);
    QFETCH(QString, before);
    QFETCH(QString, after);
    m_box->setPlainText(text);
    // "rows" stands for where the first row ends, and "rows rows" for the second row.
    if (at == "0 rows ") {
        QVERIFY(m_box->textRows().rowsIn(0) > 2);
        const qsizetype row = m_box->rowStarts(0)[1];
        at = QString("0 %1 %2").arg(row).arg(text.left(row));
        const qsizetype next = m_box->rowStarts(0)[2];
        after = QString("%1 %2 %3").arg(row).arg(next).arg(text.mid(row, next - row));
    }
    const auto answer = [](int start, int end, const QString& found) {
        return QString("%1 %2 %3").arg(start).arg(end).arg(found);
    };
    int start = 0;
    int end = 0;
    QString found = textFace()->textAtOffset(offset, type, &start, &end);
    QCOMPARE(answer(start, end, found), at);
    found = textFace()->textBeforeOffset(offset, type, &start, &end);
    QCOMPARE(answer(start, end, found), before);
    found = textFace()->textAfterOffset(offset, type, &start, &end);
    QCOMPARE(answer(start, end, found), after);
}

void TextBoxAccessibleTest::attributes()
{
    // The box's font and colours, the line being the run; a right-to-left line says so.
    m_box->setPlainText(QString::fromUtf16(u"<p>hi</p>\n\u05D0\u05D1 ab"));
    int start = 0;
    int end = 0;
    const QString latin = textFace()->attributes(4, &start, &end);
    QCOMPARE(QString("%1 %2").arg(start).arg(end), QString("0 10"));
    for (const char* expected :
         {"font-family:\"Arial\";", "font-size:10pt;", "font-weight:bold;", "font-style:normal;",
          "color:rgb(255,255,0);", "background-color:rgb(0,0,0);", "text-align:left;"})
        QVERIFY2(latin.contains(expected), qPrintable(latin));
    QVERIFY(!latin.contains("writing-mode"));
    const QString hebrew = textFace()->attributes(12, &start, &end);
    QCOMPARE(QString("%1 %2").arg(start).arg(end), QString("10 15"));
    QVERIFY2(hebrew.contains("writing-mode:rl;") && hebrew.contains("text-align:right;"),
             qPrintable(hebrew));
    // At the end, the last character's; the cursor's place by IAccessible2's -2.
    QCOMPARE(textFace()->attributes(15, &start, &end), hebrew);
    m_box->setCursorPosition(2);
    QCOMPARE(textFace()->attributes(-2, &start, &end), latin);
    QVERIFY(textFace()->attributes(16, &start, &end).isEmpty());
    QCOMPARE(start, -1);
}

void TextBoxAccessibleTest::editsKeepTheCursorWithItsText_data()
{
    // A screen reader edits the text away from the user's cursor: the cursor (|) and the
    // selection's other end ([ or ]) stay with the text around them.
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<QString>("after");

    QTest::newRow("insert before the cursor") << "ab|cd"
                                              << "insert" << 0 << 0 << "XY"
                                              << "XYab|cd";
    QTest::newRow("insert after the cursor") << "ab|cd"
                                             << "insert" << 3 << 3 << "XY"
                                             << "ab|cXYd";
    QTest::newRow("insert at the cursor") << "ab|cd"
                                          << "insert" << 2 << 2 << "X"
                                          << "abX|cd";
    QTest::newRow("delete before the cursor") << "abc|d"
                                              << "delete" << 0 << 2 << ""
                                              << "c|d";
    QTest::newRow("delete around the cursor") << "ab|cd"
                                              << "delete" << 1 << 3 << ""
                                              << "a|d";
    QTest::newRow("delete after the cursor") << "a|bcd"
                                             << "delete" << 2 << 4 << ""
                                             << "a|b";
    QTest::newRow("replace before the cursor") << "abc|d"
                                               << "replace" << 0 << 1 << "XYZ"
                                               << "XYZbc|d";
    QTest::newRow("a selection moves with its text") << "a[bc|d"
                                                     << "insert" << 0 << 0 << "X"
                                                     << "Xa[bc|d";
    QTest::newRow("a selection after the edit stays") << "[ab|cd"
                                                      << "insert" << 4 << 4 << "X"
                                                      << "[ab|cdX";
    QTest::newRow("line breaks as typed") << "|ab"
                                          << "insert" << 1 << 1 << "x\r\ny"
                                          << "|ax\nyb";
}

void TextBoxAccessibleTest::editsKeepTheCursorWithItsText()
{
    QFETCH(QString, before);
    QFETCH(QString, edit);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, inserted);
    QFETCH(QString, after);
    loadWithAnchor(*m_box, before);
    QAccessibleEditableTextInterface* editable =
        QAccessible::queryAccessibleInterface(m_box.get())->editableTextInterface();
    if (edit == "insert")
        editable->insertText(start, inserted);
    else if (edit == "delete")
        editable->deleteText(start, end);
    else
        editable->replaceText(start, end, inserted);
    QCOMPARE(shownWithAnchor(*m_box), after);
    // One step for Undo, which brings the cursor back too.
    press(m_box.get(), "Ctrl+Z");
    QCOMPARE(shownWithAnchor(*m_box), before);
}

void TextBoxAccessibleTest::scrollingToTextLeavesTheCursor()
{
    m_box->setPlainText(QString("line\n").repeated(300));
    m_box->setCursorPosition(3);
    const qsizetype far = 250 * 5;
    textFace()->scrollToSubstring(int(far), int(far + 4));
    QCOMPARE(m_box->cursorPosition(), qsizetype(3));
    QVERIFY(m_box->viewport()->rect().contains(m_box->characterRect(far)));
}

void TextBoxAccessibleTest::offsetsFallBetweenCharacters_data()
{
    // A screen reader's offsets count UTF-16 units: one may fall between the halves of an
    // emoji or inside an accented letter made of two. The caret goes before that character,
    // a selection or an edit takes all of it, an insertion goes before it; what the user
    // types next leaves it whole.
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("typed");

    const QString smile = QString::fromUtf16(u"\U0001F600");
    const QString accented = QString::fromUtf16(u"e\u0301");
    QTest::newRow("caret inside an emoji") << "a" + smile + "b|"
                                           << "caret" << 2 << 2 << "a|" + smile + "b"
                                           << "ax|" + smile + "b";
    QTest::newRow("caret before an accent") << "|a" + accented << "caret" << 2 << 2
                                            << "a|" + accented << "ax|" + accented;
    QTest::newRow("caret between characters stays") << "|ab" + smile << "caret" << 1 << 1
                                                    << "a|b" + smile << "ax|b" + smile;
    QTest::newRow("selection ending inside an emoji")
        << "|a" + smile + "b" << "select" << 0 << 2 << "[a" + smile + "|b"
        << "x|b";
    QTest::newRow("selection starting inside an emoji, backwards")
        << "|a" + smile + "b" << "select" << 4 << 2 << "a|" + smile + "b]"
        << "ax|";
    QTest::newRow("deleting half an emoji") << "a" + smile + "b|"
                                            << "delete" << 1 << 2 << "ab|"
                                            << "abx|";
    QTest::newRow("deleting an accent alone") << "a" + accented + "|" << "delete" << 2 << 3
                                              << "a|" << "ax|";
    QTest::newRow("inserting inside an emoji") << "|a" + smile << "insert" << 2 << 2
                                               << "|aQ" + smile << "x|aQ" + smile;
}

void TextBoxAccessibleTest::offsetsFallBetweenCharacters()
{
    QFETCH(QString, before);
    QFETCH(QString, call);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, after);
    QFETCH(QString, typed);
    loadWithAnchor(*m_box, before);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(m_box.get());
    if (call == "caret")
        face->textInterface()->setCursorPosition(start);
    else if (call == "select")
        face->textInterface()->setSelection(0, start, end);
    else if (call == "delete")
        face->editableTextInterface()->deleteText(start, end);
    else
        face->editableTextInterface()->insertText(start, "Q");
    QCOMPARE(shownWithAnchor(*m_box), after);
    press(m_box.get(), "x");
    QCOMPARE(shownWithAnchor(*m_box), typed);
}

// A reader that keeps to the window or to the screen (Orca's flat review keeps to the window)
// must find the characters above and below the view outside them both: those shown are
// inside the view.
void TextBoxAccessibleTest::charactersOffTheViewAreOffTheWindowAndScreen()
{
    QStringList lines;
    for (int i = 0; i < 400; ++i)
        lines << QString("<p>line %1</p>").arg(i);
    m_box->setPlainText(lines.join('\n'));
    const qsizetype line = lines.first().size() + 1;
    m_box->setCursorPosition(200 * line);
    QCoreApplication::processEvents();
    const QRect window(m_box->window()->mapToGlobal(QPoint(0, 0)), m_box->window()->size());
    const QRect screen = m_box->screen()->geometry();
    const QRect view(m_box->viewport()->mapToGlobal(QPoint(0, 0)), m_box->viewport()->size());
    int shown = 0;
    for (int i = 0; i < 400; i += 7) {
        const QRect rect = textFace()->characterRect(int(i * line));
        QVERIFY(!rect.isNull());
        if (view.intersects(rect)) {
            ++shown;
            continue;
        }
        QVERIFY2(!window.intersects(rect) && !screen.intersects(rect),
                 qPrintable(QStringLiteral("line %1 at y %2, the window from %3 to %4")
                                .arg(i)
                                .arg(rect.y())
                                .arg(window.top())
                                .arg(window.bottom())));
    }
    QVERIFY(shown > 0 && shown < 10);
}

// Down goes on from the column the cursor was put at from outside, not from the one an
// earlier Down was aiming for.
void TextBoxAccessibleTest::cursorPutFromOutsideIsWhereDownStarts_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("a screen reader's caret") << "caret";
    QTest::newRow("a screen reader's selection") << "selection";
    QTest::newRow("the program") << "program";
}

void TextBoxAccessibleTest::cursorPutFromOutsideIsWhereDownStarts()
{
    QFETCH(QString, how);
    const QString line = QString(50, 'a');
    load(*m_box, line.left(40) + "|" + line.mid(40) + "\n" + line + "\n" + line);
    press(m_box.get(), "Down");
    QCOMPARE(m_box->cursorPosition(), 51 + 40);
    if (how == u"caret")
        textFace()->setCursorPosition(51 + 2);
    else if (how == u"selection")
        textFace()->setSelection(0, 51 + 5, 51 + 2);
    else
        m_box->setCursorPosition(51 + 2);
    QCOMPARE(m_box->cursorPosition(), 51 + 2);
    press(m_box.get(), "Down");
    QCOMPARE(m_box->cursorPosition(), 102 + 2);
}

QTEST_MAIN(TextBoxAccessibleTest)
#include "tst_text_box_accessible.moc"
