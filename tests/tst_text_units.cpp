// Stretches of the text by unit, as screen readers ask for them: what each unit holds, the
// units before and after, and answers that stay near the place asked about in long texts.
#include "TextBoxDriver.h"
#include "TextUnits.h"

#include <QRandomGenerator>
#include <QTest>
#include <QTextBoundaryFinder>

using namespace orvak;
using namespace orvak::testing;

using Unit = TextUnits::Unit;
using Range = TextUnits::Range;
Q_DECLARE_METATYPE(Unit)
Q_DECLARE_METATYPE(Range)

namespace QTest {
template <> char* toString(const Range& range)
{
    return qstrdup(QByteArray::number(range.start) + ".." + QByteArray::number(range.end));
}
} // namespace QTest

class TextUnitsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void units_data();
    void units();
    void wordsAndSentencesAsUnicodeHasThem_data();
    void wordsAndSentencesAsUnicodeHasThem();
    void answersStayNearInLongTexts_data();
    void answersStayNearInLongTexts();

private:
    std::unique_ptr<Advances> m_advances;
    TextLines m_lines;
    TextRows m_rows{m_lines};
};

void TextUnitsTest::init()
{
    // Rows as wide as "aaaa " in the box's font: "aaaa bbbb" wraps after its space.
    m_advances = std::make_unique<Advances>(boxFont());
    m_rows.setLayout(m_advances.get(), m_advances->ofText(u"aaaa b") - 1);
    m_lines.replace(0, m_rows.size(), QString());
}

void TextUnitsTest::units_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("offset");
    QTest::addColumn<Unit>("unit");
    QTest::addColumn<Range>("at");
    QTest::addColumn<Range>("before");
    QTest::addColumn<Range>("after");

    const QString words = QStringLiteral("Hello, world. Foo\nbar");
    // A word runs to the next word's start: the spaces and punctuation after it are its own.
    QTest::newRow("word, at its start")
        << words << 0 << Unit::Word << Range{0, 7} << Range{0, 0} << Range{7, 14};
    QTest::newRow("word, at its comma")
        << words << 5 << Unit::Word << Range{0, 7} << Range{0, 0} << Range{7, 14};
    QTest::newRow("word, before a line break")
        << words << 17 << Unit::Word << Range{14, 18} << Range{7, 14} << Range{18, 21};
    QTest::newRow("word, at the end")
        << words << 21 << Unit::Word << Range{18, 21} << Range{14, 18} << Range{21, 21};
    QTest::newRow("word, in leading spaces") << QStringLiteral("  ab cd") << 1 << Unit::Word
                                             << Range{0, 2} << Range{0, 0} << Range{2, 5};

    const QString sentences = QStringLiteral("One. Two? Three\nFour");
    QTest::newRow("sentence, first")
        << sentences << 2 << Unit::Sentence << Range{0, 5} << Range{0, 0} << Range{5, 10};
    QTest::newRow("sentence, ended by a line break")
        << sentences << 12 << Unit::Sentence << Range{10, 16} << Range{5, 10} << Range{16, 20};
    QTest::newRow("sentence, at the end")
        << sentences << 20 << Unit::Sentence << Range{16, 20} << Range{10, 16} << Range{20, 20};
    // A screen reader once froze the program with this one.
    QTest::newRow("sentence, after the only character")
        << QStringLiteral("x") << 1 << Unit::Sentence << Range{0, 1} << Range{0, 0} << Range{1, 1};
    QTest::newRow("sentence, empty text")
        << QString() << 0 << Unit::Sentence << Range{0, 0} << Range{0, 0} << Range{0, 0};

    // What shows as one character: an accent with its letter, an emoji, a line break.
    const QString characters = QString::fromUtf16(u"e\u0301\U0001F600\nx");
    QTest::newRow("character, a letter and its accent")
        << characters << 0 << Unit::Character << Range{0, 2} << Range{0, 0} << Range{2, 4};
    QTest::newRow("character, inside the cluster")
        << characters << 1 << Unit::Character << Range{0, 2} << Range{0, 0} << Range{2, 4};
    QTest::newRow("character, an emoji")
        << characters << 2 << Unit::Character << Range{2, 4} << Range{0, 2} << Range{4, 5};
    QTest::newRow("character, a line break")
        << characters << 4 << Unit::Character << Range{4, 5} << Range{2, 4} << Range{5, 6};
    QTest::newRow("character, at the end")
        << characters << 6 << Unit::Character << Range{6, 6} << Range{5, 6} << Range{6, 6};

    // Rows as on screen: the first wraps after its space, which hangs at its end.
    const QString rows = QStringLiteral("aaaa bbbb\ncc\n");
    QTest::newRow("row, the first of a wrapped line")
        << rows << 2 << Unit::Row << Range{0, 5} << Range{0, 0} << Range{5, 10};
    QTest::newRow("row, the last of a wrapped line")
        << rows << 5 << Unit::Row << Range{5, 10} << Range{0, 5} << Range{10, 13};
    QTest::newRow("row, after the final line break")
        << rows << 13 << Unit::Row << Range{13, 13} << Range{10, 13} << Range{13, 13};
    QTest::newRow("line, wrapped")
        << rows << 7 << Unit::Line << Range{0, 10} << Range{0, 0} << Range{10, 13};
    QTest::newRow("line, the last")
        << rows << 11 << Unit::Line << Range{10, 13} << Range{0, 10} << Range{13, 13};
    QTest::newRow("all") << rows << 7 << Unit::All << Range{0, 13} << Range{0, 0} << Range{13, 13};
}

void TextUnitsTest::units()
{
    QFETCH(QString, text);
    QFETCH(int, offset);
    QFETCH(Unit, unit);
    m_lines.replace(0, 0, text);
    m_rows.wrapAllPending();
    QFETCH(Range, at);
    QFETCH(Range, before);
    QFETCH(Range, after);
    TextUnits units(m_rows);
    QCOMPARE(units.at(offset, unit), at);
    QCOMPARE(units.before(offset, unit), before);
    QCOMPARE(units.after(offset, unit), after);
}

void TextUnitsTest::wordsAndSentencesAsUnicodeHasThem_data()
{
    QTest::addColumn<Unit>("unit");
    QTest::newRow("words") << Unit::Word;
    QTest::newRow("sentences") << Unit::Sentence;
}

void TextUnitsTest::wordsAndSentencesAsUnicodeHasThem()
{
    // Found in windows around the place asked about, the units are those that the rules
    // find over the whole text, wherever a window's edge falls.
    QFETCH(Unit, unit);
    const QString piece = QString::fromUtf16(
        u"It's 1,000.5 km. \"Done!\" she said\u2026 Then e\u0301t\u00E9 \U0001F1EB\U0001F1F7 "
        u"\u0645\u0631\u062D\u0628\u0627. <p class=\"x\">can't</p>\n");
    QString text;
    while (text.size() < 40000)
        text += piece;
    m_lines.replace(0, 0, text);

    const bool words = unit == Unit::Word;
    QTextBoundaryFinder finder(words ? QTextBoundaryFinder::Word : QTextBoundaryFinder::Sentence,
                               text);
    std::vector<qsizetype> boundaries;
    for (qsizetype at = 0; at != -1; at = finder.toNextBoundary()) {
        if (!words || (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem))
            boundaries.push_back(at);
    }
    if (boundaries.front() != 0)
        boundaries.insert(boundaries.begin(), 0);
    if (boundaries.back() != text.size())
        boundaries.push_back(text.size());

    TextUnits units(m_rows);
    QRandomGenerator random(22);
    for (int i = 0; i < 300; ++i) {
        const qsizetype offset = random.bounded(qint64(text.size()));
        const auto next = std::upper_bound(boundaries.begin(), boundaries.end(), offset);
        const Range expected{*(next - 1), *next};
        QCOMPARE(units.at(offset, unit), expected);
    }
}

void TextUnitsTest::answersStayNearInLongTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Unit>("unit");
    // A megabyte with no word in it, and one with no sentence end: the answer is cut at the
    // farthest distance rather than found by a walk over the whole text.
    const QString marks(1 << 20, u'<');
    const QString oneSentence = QStringLiteral("word ").repeated(1 << 18);
    QTest::newRow("no word") << marks << Unit::Word;
    QTest::newRow("no sentence end") << oneSentence << Unit::Sentence;
}

void TextUnitsTest::answersStayNearInLongTexts()
{
    QFETCH(QString, text);
    QFETCH(Unit, unit);
    m_lines.replace(0, 0, text);
    const qsizetype middle = text.size() / 2;
    const Range range = TextUnits(m_rows).at(middle, unit);
    QVERIFY(range.start <= middle && middle < range.end);
    QCOMPARE(range.start, middle - TextUnits::kFarthest);
    QCOMPARE(range.end, middle + TextUnits::kFarthest);
}

QTEST_MAIN(TextUnitsTest)
#include "tst_text_units.moc"
