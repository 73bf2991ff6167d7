// The text box's document on its own: edits, the cursor and selection they leave, the steps
// Undo and Redo take, and what each edit says it changed. No widget, no key events.
#include "TextDocument.h"

#include <QTest>

using namespace orvak;
using UndoAs = TextDocument::UndoAs;

namespace {

// The text with '|' at the cursor and '^' at the anchor when something is selected.
QString shown(const TextDocument& document)
{
    QString text = document.text().toString();
    if (document.hasSelection() && document.anchor() > document.cursor())
        return text.insert(document.anchor(), u'^').insert(document.cursor(), u'|');
    if (document.hasSelection())
        text.insert(document.cursor(), u'|').insert(document.anchor(), u'^');
    else
        text.insert(document.cursor(), u'|');
    return text;
}

// Loads "ab|c" or "a^bc|": the cursor at '|', the anchor at '^' (or the cursor).
void load(TextDocument& document, QString text)
{
    const qsizetype anchorMark = text.indexOf(u'^');
    const qsizetype cursorMark = text.indexOf(u'|');
    const qsizetype anchor = anchorMark < 0 ? -1 : anchorMark - (cursorMark < anchorMark);
    const qsizetype cursor = cursorMark - (anchorMark >= 0 && anchorMark < cursorMark);
    text.remove(u'^');
    text.remove(u'|');
    document.setText(text, TextDocument::OldText::Dropped);
    document.select(anchor < 0 ? cursor : anchor, {cursor});
}

// One step of a script: "type:ab" types each character as a key would, "paste:x" pastes,
// "enter", "back" (Backspace), "del" (Delete), "undo", "redo", "select:1,3",
// "range:1,2,x" (a screen reader's replace), "drop:4,x" and "move:4,1,3" (the text at
// [1,3) dragged to 4).
void run(TextDocument& document, const QString& step)
{
    const QString verb = step.section(u':', 0, 0);
    const QString argument = step.section(u':', 1);
    const QStringList numbers = argument.split(u',');
    if (verb == u"type") {
        for (const QChar ch : argument)
            document.replaceSelection(QString(ch), UndoAs::Typing);
    } else if (verb == u"paste") {
        document.replaceSelection(argument, UndoAs::OwnStep);
    } else if (verb == u"enter") {
        document.replaceSelection(QStringLiteral("\n"), UndoAs::OwnStep);
    } else if (verb == u"back") {
        document.removeTowards(document.cursor() - 1);
    } else if (verb == u"del") {
        document.removeTowards(document.cursor() + 1);
    } else if (verb == u"undo") {
        document.undo();
    } else if (verb == u"redo") {
        document.redo();
    } else if (verb == u"select") {
        document.select(numbers[0].toInt(), {numbers[1].toInt()});
    } else if (verb == u"range") {
        document.replaceRange(numbers[0].toInt(), numbers[1].toInt(), numbers.value(2));
    } else if (verb == u"drop") {
        document.drop(numbers[0].toInt(), numbers[1], {-1, -1});
    } else if (verb == u"move") {
        const QString text =
            document.text().mid(numbers[1].toInt(), numbers[2].toInt() - numbers[1].toInt());
        document.drop(numbers[0].toInt(), text, {numbers[1].toInt(), numbers[2].toInt()});
    } else {
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
}

} // namespace

class TextDocumentTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void edits_data();
    void edits();
    void changeSaysWhatChanged();
    void changeCopiesNothing();
    void wholeTextsGoAndComeBackUncopied();
    void largeInsertionsAreUndoneUncopied();
    void typingRunIsOnePiece();
    void lineBreaksBecomeOne_data();
    void lineBreaksBecomeOne();
};

void TextDocumentTest::edits_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("after");

    QTest::newRow("typing") << "a|" << QStringList{"type:bc"} << "abc|";
    QTest::newRow("typing is undone as one") << "x|" << QStringList{"type:abc", "undo"} << "x|";
    QTest::newRow("typing over a selection is undone as one")
        << "^hello|" << QStringList{"type:bye", "undo"} << "^hello|";
    QTest::newRow("a line break ends a typing run")
        << "|" << QStringList{"type:ab", "enter", "type:cd", "undo"} << "ab\n|";
    QTest::newRow("undo twice past a line break")
        << "|" << QStringList{"type:ab", "enter", "type:cd", "undo", "undo"} << "ab|";
    QTest::newRow("a paste is a step of its own")
        << "|" << QStringList{"type:ab", "paste:XY", "type:c", "undo"} << "abXY|";
    QTest::newRow("Backspaces are undone as one")
        << "abcd|" << QStringList{"back", "back", "back", "undo"} << "abcd|";
    QTest::newRow("Deletes are undone as one")
        << "|abcd" << QStringList{"del", "del", "del", "undo"} << "|abcd";
    QTest::newRow("typing then Backspace are two steps")
        << "|" << QStringList{"type:abc", "back", "undo"} << "abc|";
    QTest::newRow("Backspace at the start does nothing")
        << "|ab" << QStringList{"back", "undo"} << "|ab";
    QTest::newRow("Backspace removes the selection alone")
        << "a^bc|d" << QStringList{"back"} << "a|d";
    QTest::newRow("redo") << "|" << QStringList{"type:abc", "undo", "redo"} << "abc|";
    QTest::newRow("an edit ends what redo could bring back")
        << "|" << QStringList{"type:abc", "undo", "type:x", "redo"} << "x|";
    QTest::newRow("undo with nothing to undo") << "a|b" << QStringList{"undo"} << "a|b";
    QTest::newRow("redo after redo is the next step")
        << "|" << QStringList{"type:a", "enter", "type:b", "undo", "undo", "undo", "redo", "redo"}
        << "a\n|";
    QTest::newRow("undo puts the cursor and selection back")
        << "a^bc|d" << QStringList{"paste:X", "undo"} << "a^bc|d";
    QTest::newRow("select keeps inside the text") << "ab|" << QStringList{"select:-3,9"} << "^ab|";
    QTest::newRow("a screen reader inserts before the cursor")
        << "abc|" << QStringList{"range:0,0,XY"} << "XYabc|";
    QTest::newRow("a screen reader deletes after the cursor")
        << "a|bcd" << QStringList{"range:2,4"} << "a|b";
    QTest::newRow("a screen reader replaces around the cursor")
        << "ab|cd" << QStringList{"range:1,3,X"} << "aX|d";
    QTest::newRow("the selection moves with its text")
        << "ab^cd|" << QStringList{"range:0,1,XYZ"} << "XYZb^cd|";
    QTest::newRow("a screen reader's edit is one step")
        << "ab^cd|" << QStringList{"range:0,1,XYZ", "undo"} << "ab^cd|";
    QTest::newRow("a range past the end is cut") << "ab|" << QStringList{"range:1,9,X"} << "aX|";
    QTest::newRow("text dropped") << "ab|c" << QStringList{"drop:1,XY"} << "aXY|bc";
    QTest::newRow("text moved forward is selected")
        << "|abcdef" << QStringList{"move:5,1,3"} << "ade^bc|f";
    QTest::newRow("text moved back is selected")
        << "|abcdef" << QStringList{"move:1,3,5"} << "a^de|bcf";
    QTest::newRow("a move is undone as one step")
        << "a^bc|def" << QStringList{"move:5,1,3", "undo"} << "a^bc|def";
    QTest::newRow("a move is redone as one step")
        << "|abcdef" << QStringList{"move:5,1,3", "undo", "redo"} << "a|debcf";
}

void TextDocumentTest::edits()
{
    QFETCH(QString, before);
    QFETCH(QStringList, steps);
    QFETCH(QString, after);
    TextDocument document;
    load(document, before);
    for (const QString& step : steps)
        run(document, step);
    QCOMPARE(shown(document), after);
}

void TextDocumentTest::changeSaysWhatChanged()
{
    TextDocument document;
    load(document, "ab|c\nd");

    TextDocument::Change typed = document.replaceSelection(QStringLiteral("X"), UndoAs::Typing);
    QCOMPARE(typed.edits.size(), 1);
    QCOMPARE(typed.edits[0].position, 2);
    QCOMPARE(typed.edits[0].removedText(), QString());
    QCOMPARE(typed.edits[0].insertedText(), QString("X"));

    document.select(0, {6});
    const TextDocument::Change replaced =
        document.replaceSelection(QStringLiteral("Y"), UndoAs::OwnStep);
    QCOMPARE(replaced.edits[0].removedText(), QString("abXc\nd"));

    // A move is two edits, undone in the order they are taken back.
    load(document, "|abcdef");
    document.drop(5, QStringLiteral("bc"), {1, 3});
    const TextDocument::Change undone = document.undo();
    QCOMPARE(undone.edits.size(), 2);
    QCOMPARE(undone.edits[0].position, 1);
    QCOMPARE(undone.edits[0].insertedText(), QString("bc"));
    QCOMPARE(undone.edits[1].position, 5);
    QCOMPARE(undone.edits[1].removedText(), QString("bc"));
    QCOMPARE(document.text().toString(), QString("abcdef"));

    // A whole new text tells of the old one only when asked to.
    QCOMPARE(document.setText("new", TextDocument::OldText::Kept).edits[0].removedText(),
             QString("abcdef"));
    QCOMPARE(document.setText("newer", TextDocument::OldText::Dropped).edits[0].removedText(), QString());
    QVERIFY(!document.canUndo());

    // Nothing replaced by nothing is no change.
    QVERIFY(document.removeTowards(0).edits.isEmpty());
    QVERIFY(document.replaceRange(2, 2, QString()).edits.isEmpty());
}

// Typing a key copies no text: what the change says shares the string given and the text
// kept for Undo.
void TextDocumentTest::changeCopiesNothing()
{
    TextDocument document;
    load(document, "abc|");
    const QString key = QStringLiteral("x");
    const TextDocument::Change typed = document.replaceSelection(key, UndoAs::Typing);
    QCOMPARE(typed.edits[0].insertedText().constData(), key.constData());

    document.removeTowards(0);
    const TextDocument::Change undone = document.undo();
    QCOMPARE(undone.edits[0].insertedText(), QString("abcx"));
    const TextDocument::Change redone = document.redo();
    const auto units = [](const TextSlice& slice) { return slice.pieces().front().units; };
    QCOMPARE(units(redone.edits[0].removed), units(undone.edits[0].inserted));
}

// A large text replaced whole (all selected, then typed over, deleted or pasted over) goes to
// Undo as it is, and Undo and Redo put it back as it was: no copy of it is made, its lines
// come back, and what the change says reads each side whole.
void TextDocumentTest::wholeTextsGoAndComeBackUncopied()
{
    TextDocument document;
    const QString line = QStringLiteral("<p>a paragraph of the page</p>\n");
    const QString text = line.repeated(20000);
    document.setText(text, TextDocument::OldText::Dropped);
    document.replace(text.size(), 0, QStringLiteral("!"), UndoAs::Typing); // the box's own now
    const QString before = text + u'!';
    const char16_t* const units = document.text().spans(0, 1)[0].utf16();

    document.select(0, {document.size()});
    const TextDocument::Change typed = document.replaceSelection(QStringLiteral("x"), UndoAs::Typing);
    QCOMPARE(typed.edits.size(), 1);
    QCOMPARE(typed.edits[0].removedText(), before);
    QCOMPARE(typed.edits[0].insertedText(), QString("x"));
    document.replaceSelection(QStringLiteral("y"), UndoAs::Typing); // the same typing run
    QCOMPARE(document.text().toString(), QString("xy"));
    QCOMPARE(document.lines().lineCount(), 1);

    const TextDocument::Change undone = document.undo();
    QCOMPARE(document.text().toString(), before);
    QCOMPARE(document.text().spans(0, 1)[0].utf16(), units); // the same buffer, not a copy
    QCOMPARE(document.lines().lineCount(), 20001);
    QCOMPARE(document.lines().lineStart(20000), text.size());
    QCOMPARE(undone.edits[0].removedText(), QString("xy"));
    QCOMPARE(undone.edits[0].insertedText(), before);
    QCOMPARE(document.cursor(), before.size()); // where it was before the step
    QCOMPARE(document.anchor(), 0);

    const TextDocument::Change redone = document.redo();
    QCOMPARE(document.text().toString(), QString("xy"));
    QCOMPARE(redone.edits[0].removedText(), before);
    document.undo();
    QCOMPARE(document.text().spans(0, 1)[0].utf16(), units);

    // Deleting goes the same way, and a Backspace after it is a step of its own.
    document.removeTowards(0);
    QCOMPARE(document.size(), 0);
    document.replace(0, 0, QStringLiteral("ab"), UndoAs::Typing);
    document.removeTowards(1);
    document.undo();
    QCOMPARE(document.text().toString(), QString("ab"));
    document.undo();
    document.undo();
    QCOMPARE(document.text().toString(), before);
    QCOMPARE(document.text().spans(0, 1)[0].utf16(), units);
}

// Undo of a large paste takes the pasted string back as it was given, not a copy of the
// text; once typing has joined the step, it takes back what is there.
void TextDocumentTest::largeInsertionsAreUndoneUncopied()
{
    TextDocument document;
    load(document, "ab|c");
    const QString pasted = QStringLiteral("<li>item</li>\n").repeated(10000);
    document.replaceSelection(pasted, UndoAs::OwnStep);
    const TextDocument::Change undone = document.undo();
    QCOMPARE(document.text().toString(), QString("abc"));
    QCOMPARE(undone.edits[0].removedText().constData(), pasted.constData());
    const TextDocument::Change redone = document.redo();
    QCOMPARE(redone.edits[0].insertedText().constData(), pasted.constData());
    QCOMPARE(document.text().toString(), "ab" + pasted + "c");
    document.undo();
    QCOMPARE(document.text().toString(), QString("abc"));

    // Typed (an input method's long commit), then more typed after it: one step, all of it.
    document.replaceSelection(pasted, UndoAs::Typing);
    document.replaceSelection(QStringLiteral("k"), UndoAs::Typing);
    document.undo();
    QCOMPARE(document.text().toString(), QString("abc"));
    document.redo();
    QCOMPARE(document.text().toString(), "ab" + pasted + "kc");
}

// Keys typed in one place go on in one piece of the store's own block, however many: each
// key made a piece of its own, and a key before them cost more with every piece after it.
void TextDocumentTest::typingRunIsOnePiece()
{
    TextDocument document;
    load(document, "before|after");
    const qsizetype pieces = document.text().pieceCount();
    for (int i = 0; i < 10000; ++i)
        document.replaceSelection(QString(QChar(u'a' + i % 26)), UndoAs::Typing);
    QCOMPARE(document.size(), 10000 + 11);
    QVERIFY2(document.text().pieceCount() <= pieces + 2,
             qPrintable(QString::number(document.text().pieceCount())));
    // And Undo takes the run back whole, Redo puts it again.
    document.undo();
    QCOMPARE(shown(document), QString("before|after"));
    document.redo();
    QCOMPARE(document.size(), 10000 + 11);
}

void TextDocumentTest::lineBreaksBecomeOne_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("kept");
    QTest::newRow("CR LF") << "a\r\nb"
                           << "a\nb";
    QTest::newRow("a lone CR") << "a\rb\r"
                               << "a\nb\n";
    QTest::newRow("line and paragraph separators")
        << QString::fromUtf16(u"a\u2028b\u2029c") << "a\nb\nc";
    QTest::newRow("LF CR is two") << "a\n\rb"
                                  << "a\n\nb";
    // The text is looked through a block of 32 units at a time, then unit by unit: a break
    // first, last, at either side of a block's edge, and in the units after the last block.
    const QString letters = QString("x").repeated(100);
    for (const qsizetype at : {0, 31, 32, 33, 63, 64, 95, 96, 99}) {
        for (const auto& [name, lineBreak] :
             {std::pair{"CR", QString("\r")}, std::pair{"CR LF", QString("\r\n")},
              std::pair{"U+2028", QString(QChar(0x2028))},
              std::pair{"U+2029", QString(QChar(0x2029))}}) {
            QString given = letters;
            given.insert(at, lineBreak);
            QString kept = letters;
            kept.insert(at, u'\n');
            QTest::addRow("%s at %lld of 100", name, (long long)at) << given << kept;
        }
    }
}

void TextDocumentTest::lineBreaksBecomeOne()
{
    QFETCH(QString, given);
    QFETCH(QString, kept);
    TextDocument document;
    document.setText(given, TextDocument::OldText::Dropped);
    QCOMPARE(document.text().toString(), kept);
    QCOMPARE(document.lines().lineCount(), int(kept.count(u'\n')) + 1);

    document.setText(QString(), TextDocument::OldText::Dropped);
    document.replaceSelection(given, UndoAs::OwnStep);
    QCOMPARE(document.text().toString(), kept);
    QCOMPARE(document.cursor(), kept.size());
    document.replaceRange(0, 0, given);
    QCOMPARE(document.text().toString(), kept + kept);
    document.drop(0, given, {-1, -1});
    QCOMPARE(document.text().toString(), kept + kept + kept);
}

QTEST_MAIN(TextDocumentTest)
#include "tst_text_document.moc"
