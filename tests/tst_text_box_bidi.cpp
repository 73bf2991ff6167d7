// Lines that run both ways, as their readers read them: each row of a wrapped line shows its
// characters in the order UAX #9 gives them, the levels resolved over the whole line and the
// row reordered by rules L1 and L2, as FriBidi (an independent implementation, used here
// alone) orders them; at many widths, so that rows break at every kind of place (after a
// number, a bracket, a quote, a sign, a tag after a Latin run).
#include "BoxTestCase.h"
#include "TextBoxDriver.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <fribidi.h>

using namespace orvak;
using namespace orvak::testing;

namespace {

// A paragraph as FriBidi resolves it (one code unit a character): each character's type and
// level, and the paragraph's direction; no levels where it failed.
struct Resolved {
    std::vector<FriBidiCharType> types;
    std::vector<FriBidiLevel> levels;
    FriBidiParType direction = FRIBIDI_PAR_ON;
};

Resolved fribidiResolve(const QString& line)
{
    std::vector<FriBidiChar> text;
    for (const QChar ch : line)
        text.push_back(ch.unicode());
    const auto size = FriBidiStrIndex(text.size());
    Resolved resolved{std::vector<FriBidiCharType>(text.size()),
                      std::vector<FriBidiLevel>(text.size())};
    std::vector<FriBidiBracketType> brackets(text.size());
    fribidi_get_bidi_types(text.data(), size, resolved.types.data());
    fribidi_get_bracket_types(text.data(), size, resolved.types.data(), brackets.data());
    // It returns the highest level plus one, or 0 when it failed.
    if (fribidi_get_par_embedding_levels_ex(resolved.types.data(), brackets.data(), size,
                                            &resolved.direction, resolved.levels.data()) == 0)
        resolved.levels.clear();
    return resolved;
}

// FriBidi's resolved level of each character of a paragraph; -1 each where it failed.
std::vector<int> fribidiLevels(const QString& line)
{
    const Resolved resolved = fribidiResolve(line);
    if (resolved.levels.empty())
        return std::vector<int>(size_t(line.size()), -1);
    return std::vector<int>(resolved.levels.begin(), resolved.levels.end());
}

// The logical positions of a row's characters from left to right (FriBidi lays out
// right-to-left paragraphs left to right too), its levels reordered by L1 and L2.
std::vector<qsizetype> fribidiOrder(const QString& line, qsizetype rowStart, qsizetype rowEnd)
{
    Resolved resolved = fribidiResolve(line);
    if (resolved.levels.empty())
        return {};
    std::vector<FriBidiStrIndex> map(size_t(line.size()));
    for (size_t i = 0; i < map.size(); ++i)
        map[i] = FriBidiStrIndex(i);
    if (fribidi_reorder_line(FRIBIDI_FLAG_REORDER_NSM, resolved.types.data(),
                             FriBidiStrIndex(rowEnd - rowStart), FriBidiStrIndex(rowStart),
                             resolved.direction, resolved.levels.data(), nullptr,
                             map.data()) == 0)
        return {};
    return std::vector<qsizetype>(map.begin() + rowStart, map.begin() + rowEnd);
}

// The same row as the box draws it: its characters by where they stand, left to right.
// Characters that draw nothing are left out of both.
std::vector<qsizetype> shownOrder(HtmlBox& box, qsizetype rowStart, qsizetype rowEnd)
{
    std::vector<std::pair<int, qsizetype>> placed;
    for (qsizetype i = rowStart; i < rowEnd; ++i)
        placed.push_back({box.characterRect(i).center().x(), i});
    std::stable_sort(placed.begin(), placed.end());
    std::vector<qsizetype> order;
    for (const auto& [x, i] : placed)
        order.push_back(i);
    return order;
}

QString shown(const QString& line, const std::vector<qsizetype>& order)
{
    QString text;
    for (const qsizetype i : order)
        text += line[i];
    return text;
}

// Where the cursor is drawn, as an input method is told.
QRect cursorRect(HtmlBox& box)
{
    return static_cast<QWidget&>(box).inputMethodQuery(Qt::ImCursorRectangle).toRect();
}

} // namespace

class TextBoxBidiTest : public BoxTestCase {
    Q_OBJECT
private Q_SLOTS:
    void rowsInTheLinesOrder_data();
    void rowsInTheLinesOrder();
    void longLinesInTheLinesOrder_data();
    void longLinesInTheLinesOrder();
    void homeGoesToTheRowsStartEdge();
    void clicksAndTheCursorAgree();
};

void TextBoxBidiTest::rowsInTheLinesOrder_data()
{
    QTest::addColumn<QString>("line");
    const auto add = [](const char* name, const char16_t* text, int times) {
        QTest::newRow(name) << QString::fromUtf16(text).repeated(times);
    };
    add("Arabic paragraph in markup", u"<p dir=\"rtl\">\u0645\u0631\u062D\u0628\u0627 <b>\u0628\u0627\u0644\u0639\u0627\u0644\u0645</b> 2027</p> ", 6);
    add("Hebrew item with Latin and a number", u"<li>\u05E9\u05DC\u05D5\u05DD, world (123)</li> ", 8);
    add("a number before Hebrew", u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD 123 \u05EA\u05D5\u05D3\u05D4</li> ", 8);
    add("brackets", u"(\u05D4\u05E2\u05E8\u05D4) \u05E2\u05D5\u05DC\u05DD ", 14);
    add("quotes", u"\"\u05E2\u05D5\u05DC\u05DD\" \u05E1\u05D5\u05E3 ", 16);
    add("percent and Arabic", u"50% \u062E\u0635\u0645 ", 20);
    add("a sign before Latin in Hebrew", u"\u05E9\u05DC\u05D5\u05DD -5 def ", 16);
    add("a tag after a Latin run in Hebrew", u"\u05E9\u05DC\u05D5\u05DD abc <br> \u05E2\u05D5\u05DC\u05DD ", 12);
    add("a date in Hebrew", u"\u05E9\u05DC\u05D5\u05DD 05/01/2027 \u05E2\u05D5\u05DC\u05DD ", 12);
    add("Arabic-Indic digits", u"\u0627\u0644\u0639\u062F\u062F \u0661\u0662\u0663 \u0648 456 ", 14);
    add("Latin paragraph with Hebrew", u"Hello \u05E9\u05DC\u05D5\u05DD 12 \u05E2\u05D5\u05DC\u05DD world ", 10);
}

void TextBoxBidiTest::rowsInTheLinesOrder()
{
    QFETCH(QString, line);
    m_box->setPlainText(line);
    int rowsSeen = 0;
    for (int width = 529; width >= 150; width -= 23) {
        m_box->resize(width, 409);
        QCoreApplication::processEvents();
        const std::vector<qsizetype> starts = m_box->rowStarts(0);
        QVERIFY(starts.size() > 1);
        for (size_t row = 0; row < starts.size(); ++row) {
            const qsizetype start = starts[row];
            const qsizetype end = row + 1 < starts.size() ? starts[row + 1] : line.size();
            const std::vector<qsizetype> expected = fribidiOrder(line, start, end);
            const std::vector<qsizetype> actual = shownOrder(*m_box, start, end);
            QVERIFY2(actual == expected,
                     qPrintable(QStringLiteral("width %1, row %2 [%3, %4): shown \"%5\", UAX #9 \"%6\"")
                                    .arg(width)
                                    .arg(row)
                                    .arg(start)
                                    .arg(end)
                                    .arg(shown(line, actual), shown(line, expected))));
            ++rowsSeen;
        }
    }
    QVERIFY(rowsSeen > 50);
}

// Each row of the box's first line in its order, against FriBidi's over the whole line.
static void compareRows(HtmlBox& box, const QString& line)
{
    const std::vector<qsizetype> starts = box.rowStarts(0);
    QVERIFY(starts.size() > 1);
    for (size_t row = 0; row < starts.size(); ++row) {
        const qsizetype start = starts[row];
        const qsizetype end = row + 1 < starts.size() ? starts[row + 1] : line.size();
        const std::vector<qsizetype> expected = fribidiOrder(line, start, end);
        const std::vector<qsizetype> actual = shownOrder(box, start, end);
        QVERIFY2(actual == expected,
                 qPrintable(QStringLiteral("row %1 [%2, %3): shown \"%4\", UAX #9 \"%5\"")
                                .arg(row)
                                .arg(start)
                                .arg(end)
                                .arg(shown(line, actual), shown(line, expected))));
    }
}

// A line is laid out whole up to 4 Ki units, and past that in groups of rows: rows on both
// sides of that size agree with FriBidi, and still after a paste larger than the whole-line
// limit in the middle, and its Undo.
void TextBoxBidiTest::longLinesInTheLinesOrder_data()
{
    QTest::addColumn<qsizetype>("size");
    for (const qsizetype size : {4095, 4097, 12000})
        QTest::newRow(qPrintable(QString::number(size))) << size;
}

void TextBoxBidiTest::longLinesInTheLinesOrder()
{
    QFETCH(qsizetype, size);
    const QString piece = QString::fromUtf16(
        u"<li>\u05E9\u05DC\u05D5\u05DD, world (123) \u05E2\u05D5\u05DC\u05DD 2027</li> ");
    const QString line = piece.repeated(size / piece.size() + 1).left(size);
    m_box->setPlainText(line);
    QCoreApplication::processEvents();
    compareRows(*m_box, line);
    if (QTest::currentTestFailed())
        return;
    const QString pasted = QString::fromUtf16(u"(\u05D4\u05E2\u05E8\u05D4) 50% \u05E2\u05D5\u05DC\u05DD ")
                               .repeated(5000 / 20);
    m_box->setCursorPosition(size / 2);
    QGuiApplication::clipboard()->setText(pasted);
    press(m_box.get(), "Ctrl+V");
    QCoreApplication::processEvents();
    QCOMPARE(m_box->toPlainText(), QString(line).insert(size / 2, pasted));
    compareRows(*m_box, m_box->toPlainText());
    if (QTest::currentTestFailed())
        return;
    press(m_box.get(), "Ctrl+Z");
    QCoreApplication::processEvents();
    compareRows(*m_box, line);
}

// Home on a right-to-left row that begins with a number puts the cursor at the row's right
// edge, where the row starts, not at the number's left edge.
void TextBoxBidiTest::homeGoesToTheRowsStartEdge()
{
    const QString line =
        QString::fromUtf16(u"\u05E9\u05DC\u05D5\u05DD 05/01/2027 \u05E2\u05D5\u05DC\u05DD ");
    // The first row starts with the date, which reads left to right at the row's right end.
    const QString text = line.mid(5) + line.repeated(12);
    load(*m_box, "05|" + text.mid(2));
    press(m_box.get(), "Home");
    QCOMPARE(m_box->cursorPosition(), 0);
    const std::vector<qsizetype> starts = m_box->rowStarts(0);
    QVERIFY(starts.size() > 1);
    int right = 0;
    for (qsizetype i = 0; i < starts[1]; ++i) {
        if (text[i] != u' ')
            right = std::max(right, m_box->characterRect(i).right() + 1);
    }
    QVERIFY2(std::abs(cursorRect(*m_box).left() - right) <= 2,
             qPrintable(QStringLiteral("the cursor at x %1, the row's right edge at %2, the date "
                                       "from %3")
                            .arg(cursorRect(*m_box).left())
                            .arg(right)
                            .arg(m_box->characterRect(0).left())));
}

// A click on a character puts the cursor at the place on that side of it, as QPlainTextEdit
// does: before it on its leading half (the left of a character read left to right, the right
// of one read right to left, by FriBidi's levels), after it on the other.
void TextBoxBidiTest::clicksAndTheCursorAgree()
{
    const QString line = QString::fromUtf16(
        u"<li>\u05E9\u05DC\u05D5\u05DD, world (123) \u05E2\u05D5\u05DC\u05DD 2027</li> ")
                             .repeated(6);
    m_box->setPlainText(line);
    const std::vector<int> levels = fribidiLevels(line);
    const std::vector<qsizetype> starts = m_box->rowStarts(0);
    QVERIFY(starts.size() > 2);
    int clicks = 0;
    for (qsizetype i = starts[1]; i + 1 < starts[2]; ++i) {
        const QRect box = m_box->characterRect(i);
        if (box.width() < 5)
            continue;
        const bool rightToLeft = levels[size_t(i)] % 2 == 1;
        for (const bool left : {true, false}) {
            const int x = left ? box.left() + 1 : box.right() - 1;
            QTest::mouseClick(m_box->viewport(), Qt::LeftButton, {}, QPoint(x, box.center().y()));
            const qsizetype expected = left != rightToLeft ? i : i + 1;
            QVERIFY2(m_box->cursorPosition() == expected,
                     qPrintable(QStringLiteral("character %1 at [%2, %3], level %4: a click at %5 "
                                               "put the cursor at %6")
                                    .arg(i)
                                    .arg(box.left())
                                    .arg(box.right())
                                    .arg(levels[size_t(i)])
                                    .arg(x)
                                    .arg(m_box->cursorPosition())));
            ++clicks;
        }
    }
    QVERIFY(clicks > 40);
}

QTEST_MAIN(TextBoxBidiTest)
#include "tst_text_box_bidi.moc"
