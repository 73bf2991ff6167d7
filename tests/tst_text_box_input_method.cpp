// The text box and input methods: the text being composed is shown at the cursor and
// underlined, with the input method's own cursor, without entering the text; what is
// committed replaces the selection or the text the input method names; and the box tells
// the input method what is around the cursor.
#include "BoxTestCase.h"
#include "TextBoxDriver.h"

#include <QAccessible>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextCharFormat>
#include <random>

using namespace orvak;
using namespace orvak::testing;

namespace {

const QString wo = QString::fromUtf16(u"\u6211");

QVariant query(const HtmlBox& box, Qt::InputMethodQuery what)
{
    const QWidget& widget = box;
    return widget.inputMethodQuery(what);
}

void commit(HtmlBox& box, const QString& text, int replaceFrom = 0, int replaceLength = 0)
{
    QInputMethodEvent event;
    event.setCommitString(text, replaceFrom, replaceLength);
    QCoreApplication::sendEvent(&box, &event);
}

} // namespace

class TextBoxInputMethodTest : public BoxTestCase {
    Q_OBJECT
private Q_SLOTS:
    void composingTextIsShownAtTheCursor();
    void commit_data();
    void commit();
    void surroundingTextIsAWindowOfTheLine();
    void inputMethodHearsOfEveryChange_data();
    void inputMethodHearsOfEveryChange();
    void typedCharacters_data();
    void typedCharacters();
    void compositionWrapsWithItsRow();
    void undoStepsOfCommits_data();
    void undoStepsOfCommits();
    void eventsFromOutsideStayInBounds_data();
    void eventsFromOutsideStayInBounds();

};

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
    const QString smile = QString::fromUtf16(u"\U0001F600");
    QTest::newRow("a range ending inside an emoji takes it whole")
        << "a" + smile + "|b" << false << "Q" << -1 << 1 << "aQ|b";
    // A Thai engine puts right the tone mark it gave: a part of a cluster, a code point.
    QTest::newRow("a mark of a cluster alone")
        << QString::fromUtf16(u"\u0E01\u0E35\u0E48|") << false
        << QString::fromUtf16(u"\u0E49") << -1 << 1 << QString::fromUtf16(u"\u0E01\u0E35\u0E49|");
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

void TextBoxInputMethodTest::inputMethodHearsOfEveryChange_data()
{
    // What an input method must hear of: it then asks again for the cursor rectangle and the
    // text around the cursor (sequence-checking engines, Thai and Vietnamese, decide by it).
    // And what it is told is where the cursor and the selection's other end show then, as
    // the box lays them out afresh: a new width wraps the line above the cursor into more
    // rows, and so does wrapping while idle (the line's first rows stood in at the length of
    // short words' rows).
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("text");
    const QString lines = QString("line\n").repeated(100) + "ab|cd";
    for (const char* action : {"type", "Backspace", "Left", "Shift+Right", "Ctrl+Z", "paste",
                               "click", "scroll", "commit", "compose", "screen reader edit"})
        QTest::newRow(action) << QString(action) << lines;
    QTest::newRow("resize") << "resize" << QString("word ").repeated(300) + "\nab|cd";
    QTest::newRow("wrapping while idle")
        << "idle"
        << QString("a ").repeated(40000) + QString("abcdefghijklmnopqrstuvw ").repeated(20000) +
               "\nab|cd";
}

void TextBoxInputMethodTest::inputMethodHearsOfEveryChange()
{
    QFETCH(QString, action);
    QFETCH(QString, text);
    load(*m_box, text);
    if (action != "idle")
        QTRY_VERIFY(!m_box->hasIdleWork());
    m_box->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_box.get()));
    QCOMPARE(QGuiApplication::focusObject(), m_box.get());
    press(m_box.get(), "type:x");
    QGuiApplication::clipboard()->setText("pasted");

    QSignalSpy told(QGuiApplication::inputMethod(), &QInputMethod::cursorRectangleChanged);
    if (action == "type")
        press(m_box.get(), "type:y");
    else if (action == "paste")
        press(m_box.get(), "Ctrl+V");
    else if (action == "click")
        QTest::mouseClick(m_box->viewport(), Qt::LeftButton, {}, QPoint(8, 8));
    else if (action == "scroll")
        m_box->verticalScrollBar()->setValue(0);
    else if (action == "commit")
        ::commit(*m_box, wo);
    else if (action == "compose")
        compose(*m_box, wo, 1);
    else if (action == "screen reader edit")
        QAccessible::queryAccessibleInterface(m_box.get())
            ->editableTextInterface()
            ->insertText(0, "!");
    else if (action == "resize")
        m_box->resize(m_box->size() - QSize(40, 30));
    else if (action == "idle")
        QVERIFY(m_box->hasIdleWork());
    else
        press(m_box.get(), action);
    QTRY_VERIFY(!m_box->hasIdleWork());
    QVERIFY(!told.isEmpty());

    // A caret stands at the left edge of the character after it (none here is composed).
    if (action == "compose")
        return;
    const auto caretBefore = [&](qsizetype position) {
        const QRect character = m_box->characterRect(position);
        return QRect(character.topLeft() + m_box->viewport()->pos(),
                     QSize(1, character.height()));
    };
    QCOMPARE(query(*m_box, Qt::ImCursorRectangle).toRect(), caretBefore(m_box->cursorPosition()));
    QCOMPARE(query(*m_box, Qt::ImAnchorRectangle).toRect(), caretBefore(m_box->anchorPosition()));
}

void TextBoxInputMethodTest::typedCharacters_data()
{
    // What a key event carries goes in, as in Qt's own text boxes, but for commands.
    QTest::addColumn<QString>("text");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("typed");
    const Qt::KeyboardModifiers none;
    const QList<std::pair<const char*, char16_t>> formats{
        {"zero width non-joiner", u'\u200C'}, {"zero width joiner", u'\u200D'},
        {"left-to-right mark", u'\u200E'},    {"right-to-left mark", u'\u200F'},
        {"Arabic letter mark", u'\u061C'},    {"soft hyphen", u'\u00AD'},
        {"word joiner", u'\u2060'},           {"byte order mark", u'\uFEFF'}};
    for (const auto& [name, ch] : formats)
        QTest::newRow(name) << QString(QChar(ch)) << none << true;
    // Windows sends some of them with Ctrl+Shift.
    QTest::newRow("non-joiner with Ctrl+Shift")
        << QString(QChar(u'\u200C')) << (Qt::ControlModifier | Qt::ShiftModifier) << true;
    QTest::newRow("private use") << QString(QChar(u'\uE000')) << none << true;
    QTest::newRow("letter") << "a" << none << true;
    QTest::newRow("beyond the basic plane") << QString::fromUtf16(u"\U00010348") << none << true;
    QTest::newRow("AltGr on Windows (Ctrl+Alt)")
        << "@" << (Qt::ControlModifier | Qt::AltModifier) << true;
    QTest::newRow("Ctrl+letter is a command")
        << "k" << Qt::KeyboardModifiers(Qt::ControlModifier) << false;
    QTest::newRow("Ctrl+Shift+letter is a command")
        << "K" << (Qt::ControlModifier | Qt::ShiftModifier) << false;
    QTest::newRow("a control character") << QString(QChar(u'\u0007')) << none << false;
    QTest::newRow("escape") << QString(QChar(u'\u001B')) << none << false;
}

void TextBoxInputMethodTest::typedCharacters()
{
    QFETCH(QString, text);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, typed);
    load(*m_box, "a|b");
    QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, modifiers, text);
    QCoreApplication::sendEvent(m_box.get(), &key);
    QCOMPARE(shown(*m_box), typed ? "a" + text + "|b" : QString("a|b"));
}

void TextBoxInputMethodTest::compositionWrapsWithItsRow()
{
    // A long reading composed in the middle of a wrapped line: its row wraps around it as
    // typed text would, the rows after it stand lower, the rest of the row stays in the box,
    // and the cursor rectangle the input method places its candidates by lies in the box.
    const QString words = QString("word ").repeated(60);
    load(*m_box, words.left(42) + "|" + words.mid(42) + "\nnext");
    const qsizetype next = m_box->toPlainText().indexOf("next");
    const QRect nextBefore = m_box->characterRect(next);
    const int rowHeight = nextBefore.height();
    const QRect box = m_box->viewport()->rect();
    // (In letters: the test machines have no Japanese font, and kana drawn as boxes are
    // narrow.)
    const QString reading = QString("henkanmae").repeated(20);

    compose(*m_box, reading, int(reading.size()));
    const QRect caret = query(*m_box, Qt::ImCursorRectangle).toRect();
    QVERIFY2(box.contains(caret.translated(-m_box->viewport()->pos())),
             qPrintable(QString("caret at %1,%2").arg(caret.x()).arg(caret.y())));
    const QRect nextDuring = m_box->characterRect(next);
    QVERIFY2(nextDuring.y() >= nextBefore.y() + 2 * rowHeight,
             qPrintable(QString("%1 then %2").arg(nextBefore.y()).arg(nextDuring.y())));
    for (const qsizetype after : {qsizetype(42), qsizetype(43), next - 2})
        QVERIFY2(box.contains(m_box->characterRect(after)), qPrintable(QString::number(after)));
    // Drawn so: the rows below the composition moved down.
    const QImage during = m_box->viewport()->grab().toImage();
    QVERIFY(!during.isNull());

    // Committed, the text wraps as its line, the next line about as low.
    ::commit(*m_box, reading);
    QCOMPARE(m_box->toPlainText().mid(42, reading.size()), reading);
    const QRect nextAfter = m_box->characterRect(next + reading.size());
    QVERIFY2(std::abs(nextAfter.y() - nextDuring.y()) <= rowHeight,
             qPrintable(QString("%1 composing, %2 typed").arg(nextDuring.y()).arg(nextAfter.y())));
    QVERIFY(box.contains(query(*m_box, Qt::ImCursorRectangle).toRect().translated(
        -m_box->viewport()->pos())));
}

void TextBoxInputMethodTest::undoStepsOfCommits_data()
{
    // Each conversion an input method commits is one step for Undo; commits without a
    // composition before them (as some engines type letters) join the typing around them.
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QString>("after");
    const QString men = QString::fromUtf16(u"\u4EEC");
    QTest::newRow("two conversions, one undone")
        << QStringList{"compose:" + wo, "commit:" + wo, "compose:" + men, "commit:" + men, "Ctrl+Z"}
        << wo + "|";
    QTest::newRow("two conversions, both undone")
        << QStringList{"compose:" + wo, "commit:" + wo, "compose:" + men, "commit:" + men,
                       "Ctrl+Z", "Ctrl+Z"}
        << "|";
    QTest::newRow("typing after a conversion is a step apart")
        << QStringList{"compose:" + wo, "commit:" + wo, "type:ab", "Ctrl+Z"} << wo + "|";
    QTest::newRow("plain commits join typing")
        << QStringList{"type:ab", "commit:c", "commit:d", "type:e", "Ctrl+Z"} << "|";
    QTest::newRow("a commit that replaces text is a step")
        << QStringList{"type:ab", "replace:X", "Ctrl+Z"} << "ab|";
}

void TextBoxInputMethodTest::undoStepsOfCommits()
{
    QFETCH(QStringList, actions);
    QFETCH(QString, after);
    load(*m_box, "|");
    for (const QString& action : actions) {
        const QString text = action.section(':', 1);
        if (action.startsWith("compose:"))
            compose(*m_box, text, int(text.size()));
        else if (action.startsWith("commit:"))
            ::commit(*m_box, text);
        else if (action.startsWith("replace:"))
            ::commit(*m_box, text, -1, 1);
        else
            press(m_box.get(), action);
    }
    QCOMPARE(shown(*m_box), after);
}

void TextBoxInputMethodTest::eventsFromOutsideStayInBounds_data()
{
    QTest::addColumn<unsigned>("seed");
    for (unsigned seed = 1; seed <= 4; ++seed)
        QTest::newRow(qPrintable(QString("seed %1").arg(seed))) << seed;
}

void TextBoxInputMethodTest::eventsFromOutsideStayInBounds()
{
    // An input method, or a program posing as one, sends what it likes: ranges far outside
    // its composition or the text, cursors anywhere, compositions longer than a row. The box
    // lays them out and draws them without reading outside anything, never splits a
    // character, and Undo takes back all it committed.
    QFETCH(unsigned, seed);
    std::mt19937 random(seed);
    const auto pick = [&](const auto& values) { return values[random() % values.size()]; };
    const QString smile = QString::fromUtf16(u"\U0001F600");
    const QString original = "<p>a" + smile + "b " + QString::fromUtf16(u"e\u0301") +
                             "</p>\n" + QString("word ").repeated(40) + "\n" + smile;
    m_box->setPlainText(original);
    m_box->setCursorPosition(5);
    const std::vector<QString> texts{
        "", "x", wo, QString::fromUtf16(u"\u304B\u3093\u3058"), smile, "\n",
        QString::fromUtf16(u"\u65E5\u672C\u8A9E").repeated(60)};
    const std::vector<int> extremes{std::numeric_limits<int>::min(), -7, -1, 0, 1, 2, 3, 180,
                                    std::numeric_limits<int>::max() - 1,
                                    std::numeric_limits<int>::max()};
    QTextCharFormat underlined;
    underlined.setFontUnderline(true);
    for (int round = 0; round < 300; ++round) {
        QList<QInputMethodEvent::Attribute> attributes;
        for (int count = int(random() % 4); count > 0; --count) {
            const auto type = pick(std::vector<QInputMethodEvent::AttributeType>{
                QInputMethodEvent::TextFormat, QInputMethodEvent::Cursor,
                QInputMethodEvent::Selection});
            attributes.append({type, pick(extremes), pick(extremes),
                               type == QInputMethodEvent::TextFormat ? QVariant(underlined)
                                                                     : QVariant()});
        }
        QInputMethodEvent event(pick(texts), attributes);
        if (random() % 3 == 0)
            event.setCommitString(pick(texts), pick(extremes), pick(extremes));
        QCoreApplication::sendEvent(m_box.get(), &event);

        const QString text = m_box->toPlainText();
        for (const qsizetype at : {m_box->cursorPosition(), m_box->anchorPosition()}) {
            QVERIFY(at >= 0 && at <= text.size());
            QVERIFY2(at == 0 || at == text.size() || !text.at(at).isLowSurrogate(),
                     qPrintable(QString("round %1: inside a character at %2").arg(round).arg(at)));
        }
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text.at(i).isSurrogate()) {
                QVERIFY2(text.at(i).isHighSurrogate() && i + 1 < text.size() &&
                             text.at(i + 1).isLowSurrogate(),
                         qPrintable(QString("round %1: a half character at %2").arg(round).arg(i)));
                ++i;
            }
        }
        const QRect caret = query(*m_box, Qt::ImCursorRectangle).toRect();
        QVERIFY(caret.isValid());
        if (round % 10 == 0)
            QVERIFY(!m_box->viewport()->grab().isNull());
    }
    QInputMethodEvent done;
    QCoreApplication::sendEvent(m_box.get(), &done);
    while (m_box->document().canUndo())
        press(m_box.get(), "Ctrl+Z");
    QCOMPARE(m_box->toPlainText(), original);
}

QTEST_MAIN(TextBoxInputMethodTest)
#include "tst_text_box_input_method.moc"
