// The text box's engine without its widget: the line and row index kept by edits against
// a fresh wrap of the whole text, and long lines wrapped a part at a time.
#include "TextBoxDriver.h"
#include "TextDocument.h"
#include "TextRows.h"

#include <QRandomGenerator>
#include <QTest>

using namespace orvak;
using namespace orvak::testing;

class TextRowsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bookkeepingAfterRandomEdits();
    void editsInALongLineWrapOnlyNearby_data();
    void editsInALongLineWrapOnlyNearby();
    void randomEditsInLongLines();
    void aLongLineReplacedByAnother();
    void rowsOfWordsAreFilledGreedily();
    void aPasteIsWrappedAScreenPastItsEnd();
    void rowsStandingInSplitNoCharacter();
    void aDocumentsEditsSayWhichRowsChanged();
};

namespace {

// Lines and their rows at a width, the rows following the lines' edits.
struct LaidOut {
    LaidOut(const Advances* advances, double width) { rows.setLayout(advances, width); }
    TextLines lines;
    TextRows rows{lines};
};

const QString kPiece = QStringLiteral("<div class=\"c\"><a href=\"/x\">link</a></div>");

// The rows as the widget reads them: as many as counted, in order, inside their line, and
// none longer than a row of the narrowest characters (rows still to wrap included).
void verifyRows(TextRows& model)
{
    int rows = 0;
    for (int line = 0; line < model.lineCount(); ++line) {
        const std::vector<qsizetype>& starts = model.rowStarts(line);
        QVERIFY2(int(starts.size()) == model.rowsIn(line),
                 qPrintable(QStringLiteral("line %1 of %2: %3 starts, %4 rows")
                                .arg(line)
                                .arg(model.lineCount())
                                .arg(starts.size())
                                .arg(model.rowsIn(line))));
        QCOMPARE(starts.front(), model.lineStart(line));
        for (size_t i = 1; i < starts.size(); ++i) {
            QVERIFY(starts[i] > starts[i - 1]);
            QVERIFY(starts[i] < model.lineEnd(line));
        }
        for (int row = 0; row < model.rowsIn(line); ++row)
            QVERIFY(model.rowEnd(line, row) - model.rowStart(line, row) <=
                    qsizetype(model.width()));
        rows += model.rowsIn(line);
    }
    QCOMPARE(model.rowCount(), rows);
}

// Once all is wrapped, the rows are those of rows given the whole text at once.
void verifySameAsFresh(TextRows& model, const Advances& advances, double width)
{
    model.wrapAllPending();
    LaidOut freshText(&advances, width);
    TextRows& fresh = freshText.rows;
    freshText.lines.replace(0, 0, model.text().toString());
    fresh.wrapAllPending();
    QCOMPARE(model.lineCount(), fresh.lineCount());
    for (int line = 0; line < model.lineCount(); ++line) {
        QCOMPARE(model.lineStart(line), fresh.lineStart(line));
        QCOMPARE(model.rowsIn(line), fresh.rowsIn(line));
        QCOMPARE(model.rowStarts(line), fresh.rowStarts(line));
        // As tall as the characters it holds need, a Thai line or one with an emoji taller.
        QCOMPARE(model.extentOfLine(line), fresh.extentOfLine(line));
    }
    QCOMPARE(model.rowCount(), fresh.rowCount());
    QCOMPARE(model.height(), fresh.height());
    // Each row's top and the row found at a height agree.
    for (int row = 0; row < model.rowCount(); ++row) {
        const qint64 top = model.rowTop(row);
        QCOMPARE(top, fresh.rowTop(row));
        QCOMPARE(model.rowAtY(top), row);
        QCOMPARE(model.rowAtY(model.rowTop(row + 1) - 1), row);
    }
    QCOMPARE(model.rowAtY(model.height()), model.rowCount());
}

} // namespace

void TextRowsTest::bookkeepingAfterRandomEdits()
{
    // Edits wrap a line again only around themselves: the rows must come out as a fresh
    // wrap of the whole text gives them, clusters and long words included.
    Advances advances(boxFont());
    LaidOut modelText(&advances, 200);
    TextRows& model = modelText.rows;
    QRandomGenerator random(4242);
    QString text; // what the lines should hold
    const QStringList pieces = {"ab",
                                " ",
                                "  ",
                                "cd",
                                "\n",
                                "\t",
                                "efg hij",
                                "\n",
                                "xxxxxxxxxxxxxxxxxxxx",
                                "-",
                                QString::fromUtf16(u"e\u0301"),
                                QString::fromUtf16(u"\U0001F468\u200D\U0001F469\u200D\U0001F467"),
                                QString::fromUtf16(u"\u4E2D\u6587"),
                                QString::fromUtf16(u"\u0E01\u0E38 \u0E1B\u0E39\u0E48"),
                                "http://a.example/b?c=d"};
    for (int round = 0; round < 400; ++round) {
        qsizetype at = random.bounded(int(model.size() + 1));
        qsizetype removed = random.bounded(int(std::min<qsizetype>(model.size() - at, 12) + 1));
        // Edits fall between characters, never inside a surrogate pair.
        const auto inside = [&](qsizetype p) {
            return p > 0 && p < model.size() && model.text().at(p).isLowSurrogate();
        };
        if (inside(at))
            --at;
        if (inside(at + removed))
            ++removed;
        QString inserted;
        for (int i = int(random.bounded(6)); i > 0; --i)
            inserted += pieces[random.bounded(int(pieces.size()))];
        modelText.lines.replace(at, removed, inserted);
        text.replace(at, removed, inserted);
        QCOMPARE(model.text().toString(), text);
        QCOMPARE(model.lineCount(), int(text.count('\n')) + 1);
        verifySameAsFresh(model, advances, 200);
        if (QTest::currentTestFailed())
            return;
    }
}

void TextRowsTest::editsInALongLineWrapOnlyNearby_data()
{
    QTest::addColumn<double>("where");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<int>("removed");
    // In a line that repeats one piece, an edit moves every later row: the rows meet the
    // old ones again only by chance (which depends on the font), else wrapping stops a
    // little past the edit.
    QTest::newRow("typed at the start") << 0.0 << "a" << 0;
    QTest::newRow("typed in the middle") << 0.5 << "ab" << 0;
    QTest::newRow("removed near the end") << 0.9 << "" << 3;
    QTest::newRow("replaced") << 0.3 << "xyz" << 1;
}

void TextRowsTest::editsInALongLineWrapOnlyNearby()
{
    QFETCH(double, where);
    QFETCH(QString, inserted);
    QFETCH(int, removed);
    Advances advances(boxFont());
    LaidOut modelText(&advances, 300);
    TextRows& model = modelText.rows;
    const int shown = 10;
    model.setRowsShown(shown);
    modelText.lines.replace(0, 0, kPiece.repeated(8000) + QStringLiteral("\nshort line"));
    QVERIFY(model.hasPendingRows()); // a new long line, too
    verifyRows(model);
    model.wrapAllPending();
    for (int i = 0; i < 5; ++i) {
        const qsizetype at = qsizetype(double(model.lineEnd(0)) * where);
        const std::vector<qsizetype> before = model.rowStarts(0);
        model.takeChanged();
        modelText.lines.replace(at, removed, inserted);
        const TextRows::Rows rows = model.takeChanged();
        // More than the rows shown past the edit, the rows are the old ones moved with the
        // text, until they are wrapped while idle.
        const std::vector<qsizetype> after = model.rowStarts(0);
        const size_t beyond = size_t(model.rowInLineOf(0, at) + shown + 4);
        if (beyond < after.size()) {
            const auto moved = [&](qsizetype start) {
                return start > at ? start + inserted.size() - removed : start;
            };
            std::vector<qsizetype> old;
            for (const qsizetype start : before) {
                if (moved(start) >= after[beyond])
                    old.push_back(moved(start));
            }
            const std::vector<qsizetype> now(after.begin() + qsizetype(beyond), after.end());
            QCOMPARE(now, old);
        }
        // Either wrapping stopped short and left the rest pending, or the new rows met the
        // old ones within a few rows of the edit.
        QVERIFY2(model.hasPendingRows() || rows.last - rows.first <= 8,
                 qPrintable(QString("rows %1 to %2 of %3 changed, none pending")
                                .arg(rows.first)
                                .arg(rows.last)
                                .arg(model.rowCount())));
        verifyRows(model);
        if (QTest::currentTestFailed())
            return;
    }
    verifySameAsFresh(model, advances, 300);
}

void TextRowsTest::randomEditsInLongLines()
{
    // Edits, some in rows still pending, with a little idle wrapping now and then.
    Advances advances(boxFont());
    LaidOut modelText(&advances, 250);
    TextRows& model = modelText.rows;
    modelText.lines.replace(
        0, 0, kPiece.repeated(3000) + u'\n' + kPiece.repeated(2500) + QStringLiteral("\nend"));
    QRandomGenerator random(77);
    const QStringList pieces = {"a", " ", "<p>", "\n", "word ", "\u00e9", "--"};
    qsizetype place = 0;
    for (int round = 1; round <= 300; ++round) {
        if (random.bounded(8) == 0)
            place = random.bounded(int(model.size()));
        place = std::clamp<qsizetype>(place + random.bounded(200) - 100, 0, model.size());
        const qsizetype removed =
            random.bounded(3) == 0
                ? random.bounded(int(std::min<qsizetype>(model.size() - place, 30)) + 1)
                : 0;
        // Now and then a paste of more than is wrapped at once.
        const QString inserted = random.bounded(50) == 0 ? kPiece.repeated(1000)
                                 : random.bounded(4) == 0
                                     ? QString()
                                     : pieces[random.bounded(int(pieces.size()))];
        modelText.lines.replace(place, removed, inserted);
        if (random.bounded(3) == 0)
            model.wrapPending(4096);
        verifyRows(model);
        if (round % 100 == 0)
            verifySameAsFresh(model, advances, 250);
        if (QTest::currentTestFailed())
            return qWarning("after edit %d (line %d): %lld units at %lld taken, \"%s\" put", round,
                            model.lineOf(place), removed, place, qPrintable(inserted));
    }
}

void TextRowsTest::aLongLineReplacedByAnother()
{
    Advances advances(boxFont());
    LaidOut modelText(&advances, 300);
    TextRows& model = modelText.rows;
    modelText.lines.replace(0, 0, kPiece.repeated(8000));
    model.wrapAllPending();
    // Wrapped a part at a time like any long line that comes in.
    modelText.lines.replace(0, model.size(), QStringLiteral("<p>some text</p>").repeated(20000));
    QVERIFY(model.hasPendingRows());
    verifyRows(model);
    verifySameAsFresh(model, advances, 300);
}

void TextRowsTest::rowsOfWordsAreFilledGreedily()
{
    // Letters in words between spaces: a row takes every word that fits, by the letters'
    // widths added up, the spaces after it hanging past the edge; a word longer than a row
    // is cut where the row is full. Checked across the store's gap, put inside the line.
    Advances advances(boxFont());
    const double width = 300;
    QRandomGenerator random(5);
    QString text;
    while (text.size() < 20000) {
        const int letters = random.bounded(20) == 0 ? 70 : 1 + random.bounded(12);
        for (int i = 0; i < letters; ++i)
            text += QChar(u'a' + random.bounded(26));
        text += QString(1 + random.bounded(2), u' ');
    }
    LaidOut modelText(&advances, width);
    TextRows& model = modelText.rows;
    modelText.lines.replace(0, 0, text);
    const qsizetype middle = text.size() / 2;
    modelText.lines.replace(middle, 0, QStringLiteral("x"));
    modelText.lines.replace(middle, 1, QString()); // the gap stays there
    model.wrapAllPending();

    std::vector<qsizetype> expected{0};
    qsizetype rowStart = 0;
    qsizetype afterSpace = 0;
    double x = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const double advance = advances.of(text[at]);
        if (text[at] == u' ') {
            x += advance;
            afterSpace = at + 1;
            continue;
        }
        if (x + advance > width && at > rowStart) {
            rowStart = afterSpace > rowStart ? afterSpace : at;
            expected.push_back(rowStart);
            x = 0;
            for (qsizetype k = rowStart; k < at; ++k)
                x += advances.of(text[k]);
        }
        x += advance;
    }
    QCOMPARE(model.rowStarts(0), expected);
}

void TextRowsTest::aPasteIsWrappedAScreenPastItsEnd()
{
    // The cursor lands after what was pasted, and the box shows the rows from there: those
    // are wrapped at once, however many rows the paste itself took.
    Advances advances(boxFont());
    LaidOut modelText(&advances, 300);
    TextRows& model = modelText.rows;
    const int shown = 10;
    model.setRowsShown(shown);
    modelText.lines.replace(0, 0, kPiece.repeated(4000));
    model.wrapAllPending();
    const qsizetype at = 1000;
    const QString pasted = QStringLiteral("<p>pasted words</p> ").repeated(500);
    modelText.lines.replace(at, 0, pasted);

    LaidOut freshText(&advances, 300);
    TextRows& fresh = freshText.rows;
    freshText.lines.replace(0, 0, model.text().toString());
    fresh.wrapAllPending();
    const std::vector<qsizetype> rows = model.rowStarts(0);
    const std::vector<qsizetype> expected = fresh.rowStarts(0);
    const qsizetype last = model.rowInLineOf(0, at + pasted.size()) + shown;
    QVERIFY(size_t(last) < std::min(rows.size(), expected.size()));
    QCOMPARE(std::vector<qsizetype>(rows.begin(), rows.begin() + last + 1),
             std::vector<qsizetype>(expected.begin(), expected.begin() + last + 1));
}

void TextRowsTest::rowsStandingInSplitNoCharacter()
{
    // Rows of the average length stand in for those not wrapped yet; in a line of characters
    // outside the basic plane, many would start inside a surrogate pair. Each starts after
    // it, and the rows stay in order.
    Advances advances(boxFont());
    for (const QString& unit :
         {QStringLiteral("\U0001F600"), QStringLiteral("x\U0001F600 yy\U0001F600\U0001F600 ")}) {
        LaidOut modelText(&advances, 301);
        TextRows& model = modelText.rows;
        modelText.lines.replace(0, 0, unit.repeated(200'000));
        QVERIFY(model.hasPendingRows());
        const std::vector<qsizetype> starts = model.rowStarts(0);
        QVERIFY(starts.size() > 1000);
        for (const qsizetype start : starts) {
            QVERIFY2(!model.text().at(start).isLowSurrogate(), qPrintable(QString::number(start)));
        }
        verifyRows(model);
        model.wrapAllPending();
        verifyRows(model);
    }
}

void TextRowsTest::aDocumentsEditsSayWhichRowsChanged()
{
    // Rows watching a document's lines hear of each edit as it is made, and say which rows
    // may look different: the edited row, the rows of lines an edit took, all of them for a
    // text put back whole.
    Advances advances(boxFont());
    TextDocument document;
    TextRows rows(document.lines());
    rows.setLayout(&advances, 300);
    document.setText(QStringLiteral("abc\nd\nef"), TextDocument::OldText::Dropped);
    rows.takeChanged();
    document.select(6, {6});
    document.replaceSelection(QStringLiteral("X"), TextDocument::UndoAs::Typing);
    TextRows::Rows changed = rows.takeChanged();
    QCOMPARE(changed.first, 2);
    QCOMPARE(changed.last, 2);
    document.select(0, {5});
    document.replaceSelection(QStringLiteral("Y"), TextDocument::UndoAs::OwnStep);
    changed = rows.takeChanged();
    QCOMPARE(changed.first, 0);
    QVERIFY(changed.last >= 1); // the second line's row, which went
    QCOMPARE(rows.rowCount(), 2);

    const QString large = kPiece.repeated(2000); // replaced whole, and put back whole
    document.setText(large, TextDocument::OldText::Dropped);
    document.select(0, {document.size()});
    document.replaceSelection(QStringLiteral("Z"), TextDocument::UndoAs::OwnStep);
    QCOMPARE(rows.rowCount(), 1);
    rows.takeChanged();
    document.undo();
    changed = rows.takeChanged();
    QCOMPARE(changed.first, 0);
    QCOMPARE(changed.last, std::numeric_limits<int>::max());
    verifyRows(rows);
    verifySameAsFresh(rows, advances, 300);
}

QTEST_MAIN(TextRowsTest)
#include "tst_text_rows.moc"
