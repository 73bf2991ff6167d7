// Lines that run both ways, as their readers read them: each row of a wrapped line shows its
// characters in the order UAX #9 gives them, the levels resolved over the whole line and the
// row reordered by rules L1 and L2, as FriBidi (an independent implementation, used here
// alone) orders them; at many widths, so that rows break at every kind of place (after a
// number, a bracket, a quote, a sign, a tag after a Latin run).
#include "BoxTestCase.h"
#include "TextBoxDriver.h"

#include <QTest>
#include <fribidi.h>

using namespace orvak;
using namespace orvak::testing;

namespace {

// FriBidi's resolved level of each character of a paragraph (one code unit a character).
std::vector<int> fribidiLevels(const QString& line)
{
    std::vector<FriBidiChar> text;
    for (const QChar ch : line)
        text.push_back(ch.unicode());
    const auto size = FriBidiStrIndex(text.size());
    std::vector<FriBidiCharType> types(text.size());
    std::vector<FriBidiBracketType> brackets(text.size());
    std::vector<FriBidiLevel> levels(text.size());
    fribidi_get_bidi_types(text.data(), size, types.data());
    fribidi_get_bracket_types(text.data(), size, types.data(), brackets.data());
    FriBidiParType direction = FRIBIDI_PAR_ON;
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), size, &direction,
                                            levels.data()) == 0)
        return std::vector<int>(text.size(), -1);
    return std::vector<int>(levels.begin(), levels.end());
}

// The logical positions of a row's characters from left to right, by FriBidi; the text has
// one code unit a character.
std::vector<qsizetype> fribidiOrder(const QString& line, qsizetype rowStart, qsizetype rowEnd)
{
    const auto size = FriBidiStrIndex(line.size());
    std::vector<FriBidiChar> text;
    for (const QChar ch : line)
        text.push_back(ch.unicode());
    std::vector<FriBidiCharType> types(text.size());
    std::vector<FriBidiBracketType> brackets(text.size());
    std::vector<FriBidiLevel> levels(text.size());
    fribidi_get_bidi_types(text.data(), size, types.data());
    fribidi_get_bracket_types(text.data(), size, types.data(), brackets.data());
    FriBidiParType direction = FRIBIDI_PAR_ON;
    // Each returns the highest level plus one, or 0 when it failed: no order then.
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), size, &direction,
                                            levels.data()) == 0)
        return {};
    std::vector<FriBidiStrIndex> map(text.size());
    for (FriBidiStrIndex i = 0; i < size; ++i)
        map[size_t(i)] = i;
    if (fribidi_reorder_line(FRIBIDI_FLAG_REORDER_NSM, types.data(),
                             FriBidiStrIndex(rowEnd - rowStart), FriBidiStrIndex(rowStart),
                             direction, levels.data(), nullptr, map.data()) == 0)
        return {};
    std::vector<qsizetype> order;
    for (qsizetype i = rowStart; i < rowEnd; ++i)
        order.push_back(map[size_t(i)]);
    // The visual order left to right, as FriBidi lays out right-to-left paragraphs too.
    return order;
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
