// The text box and input methods: the text being composed is shown at the cursor and
// underlined, with the input method's own cursor, without entering the text; what is
// committed replaces the selection or the text the input method names; and the box tells
// the input method what is around the cursor.
#include "TextBoxDriver.h"

#include <QInputMethodEvent>
#include <QTest>
#include <QTextCharFormat>

using namespace orvak;
using namespace orvak::testing;

namespace {

const QString wo = QString::fromUtf16(u"\u6211");

QVariant query(const HtmlBox& box, Qt::InputMethodQuery what)
{
    const QWidget& widget = box;
    return widget.inputMethodQuery(what);
}

// The input method composes `text`, its cursor at `cursor`, underlined.
void compose(HtmlBox& box, const QString& text, int cursor)
{
    QTextCharFormat underlined;
    underlined.setFontUnderline(true);
    QInputMethodEvent event(text, {{QInputMethodEvent::TextFormat, 0, int(text.size()), underlined},
                                   {QInputMethodEvent::Cursor, cursor, 1, QVariant()}});
    QCoreApplication::sendEvent(&box, &event);
}

void commit(HtmlBox& box, const QString& text, int replaceFrom = 0, int replaceLength = 0)
{
    QInputMethodEvent event;
    event.setCommitString(text, replaceFrom, replaceLength);
    QCoreApplication::sendEvent(&box, &event);
}

} // namespace

class TextBoxInputMethodTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void composingTextIsShownAtTheCursor();
    void commit_data();
    void commit();
    void surroundingTextIsAWindowOfTheLine();

private:
    std::unique_ptr<HtmlBox> m_box;
};

void TextBoxInputMethodTest::init()
{
    m_box = shownBox();
    QVERIFY(m_box);
}

void TextBoxInputMethodTest::cleanup()
{
    m_box.reset();
}

void TextBoxInputMethodTest::composingTextIsShownAtTheCursor()
{
    load(*m_box, "ab|cd");
    const QRect caretBefore = query(*m_box, Qt::ImCursorRectangle).toRect();
    const QImage before = m_box->viewport()->grab().toImage();

    compose(*m_box, "hqi", 2);
    // Shown, not typed: the text is unchanged, the input method's cursor sits inside what
    // it composes, and the row is drawn differently.
    QCOMPARE(shown(*m_box), QString("ab|cd"));
    const QRect caret = query(*m_box, Qt::ImCursorRectangle).toRect();
    const QFontMetrics metrics(boxFont());
    // (Widths are fractional; the rectangle is in whole pixels.)
    QVERIFY(qAbs(caret.x() - caretBefore.x() - metrics.horizontalAdvance("hq")) <= 1);
    QCOMPARE(caret.y(), caretBefore.y());
    const QImage during = m_box->viewport()->grab().toImage();
    QVERIFY(during != before);
    // Underlined: text-coloured pixels just below the composed letters' baseline, where an
    // unbroken line runs under "q" (whose tail aside, nothing of the letters is there).
    const int underlineY = 4 + metrics.ascent() + metrics.underlinePos();
    const QColor text = m_box->palette().color(QPalette::Text);
    const int from = caretBefore.x() - m_box->viewport()->x();
    int underlined = 0;
    for (int x = from; x < from + metrics.horizontalAdvance("hqi"); ++x) {
        for (int y = underlineY - 1; y <= underlineY + 1; ++y)
            underlined += during.pixelColor(x, y) == text && before.pixelColor(x, y) != text;
    }
    QVERIFY2(underlined >= metrics.horizontalAdvance("hqi") / 2,
             qPrintable(QString::number(underlined)));

    // The composition changes, then is committed: only the committed text enters.
    compose(*m_box, wo, 1);
    QCOMPARE(shown(*m_box), QString("ab|cd"));
    ::commit(*m_box, wo);
    QCOMPARE(shown(*m_box), "ab" + wo + "|cd");
    QVERIFY(qAbs(query(*m_box, Qt::ImCursorRectangle).toRect().x() - caretBefore.x() -
                 metrics.horizontalAdvance(wo)) <= 1);
    QCOMPARE(m_box->viewport()->grab().toImage() == during, false);
    // Undo takes the committed text back.
    press(m_box.get(), "Ctrl+Z");
    QCOMPARE(shown(*m_box), QString("ab|cd"));
}

void TextBoxInputMethodTest::commit_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("selectToEnd");
    QTest::addColumn<QString>("commit");
    QTest::addColumn<int>("replaceFrom");
    QTest::addColumn<int>("replaceLength");
    QTest::addColumn<QString>("after");

    QTest::newRow("at the cursor") << "ab|" << false << "c" << 0 << 0 << "abc|";
    QTest::newRow("replacing one before") << "ab| cd" << false << "Q" << -1 << 1 << "aQ| cd";
    QTest::newRow("replacing two after") << "a|bcd" << false << "X" << 0 << 2 << "aX|d";
    QTest::newRow("deleting before, nothing committed") << "abc|" << false << "" << -2 << 2 << "a|";
    QTest::newRow("over the selection") << "a|bcd" << true << "Z" << 0 << 0 << "aZ|";
    QTest::newRow("line breaks become one") << "|" << false << "x\r\ny" << 0 << 0 << "x\ny|";
    QTest::newRow("a range past the start is cut") << "a|b" << false << "Q" << -5 << 5 << "Q|b";
}

void TextBoxInputMethodTest::commit()
{
    QFETCH(QString, before);
    QFETCH(bool, selectToEnd);
    QFETCH(QString, commit);
    QFETCH(int, replaceFrom);
    QFETCH(int, replaceLength);
    QFETCH(QString, after);
    load(*m_box, before);
    if (selectToEnd)
        press(m_box.get(), "Shift+End");
    ::commit(*m_box, commit, replaceFrom, replaceLength);
    QCOMPARE(shown(*m_box), after);
}

void TextBoxInputMethodTest::surroundingTextIsAWindowOfTheLine()
{
    // The input method gets the line around the cursor, and the cursor within it.
    load(*m_box, "first\nse|cond\nthird");
    QCOMPARE(query(*m_box, Qt::ImSurroundingText).toString(), QString("second"));
    QCOMPARE(query(*m_box, Qt::ImCursorPosition).toInt(), 2);
    QCOMPARE(query(*m_box, Qt::ImAbsolutePosition).toInt(), 8);
    QCOMPARE(query(*m_box, Qt::ImTextBeforeCursor).toString(), QString("se"));
    QCOMPARE(query(*m_box, Qt::ImTextAfterCursor).toString(), QString("cond"));

    // Of a very long line only a window around the cursor, consistent with the position.
    const QString line = QString("0123456789").repeated(100000);
    m_box->setPlainText(line);
    m_box->setCursorPosition(500000);
    const QString around = query(*m_box, Qt::ImSurroundingText).toString();
    QVERIFY(around.size() < 10000);
    const int cursor = query(*m_box, Qt::ImCursorPosition).toInt();
    QCOMPARE(around.left(cursor), line.mid(500000 - cursor, cursor));
    QCOMPARE(around.mid(cursor), line.mid(500000, around.size() - cursor));

    // A selection given by the input method is counted from that window's start.
    QInputMethodEvent select(QString(),
                             {{QInputMethodEvent::Selection, cursor - 3, 3, QVariant()}});
    QCoreApplication::sendEvent(m_box.get(), &select);
    QCOMPARE(m_box->anchorPosition(), qsizetype(500000 - 3));
    QCOMPARE(m_box->cursorPosition(), qsizetype(500000));
}

QTEST_MAIN(TextBoxInputMethodTest)
#include "tst_text_box_input_method.moc"
