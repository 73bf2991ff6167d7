// Where a line's rows start at a width (RowBreaks), from a string and the widths of a font:
// words broken at the places Unicode allows, white space hanging past the edge, a word longer
// than a row broken between characters; and wrapping that stops at its limit, or where the
// rows it finds meet the rows the line had.
#include "RowBreaks.h"
#include "TextBoxDriver.h"

#include <QTest>

using namespace orvak;

namespace {

// The line's rows, '|' between them.
QString rowsOf(const QString& line, const std::vector<qsizetype>& starts)
{
    QString rows = line;
    for (auto start = starts.rbegin(); start != starts.rend(); ++start)
        rows.insert(*start, u'|');
    return rows;
}

} // namespace

class RowBreaksTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rows_data();
    void rows();
    void stopsAtItsLimit();
    void stopsWhereTheOldRowsResume();

private:
    // The box's font: a row `fits` wide holds that text and no more.
    Advances m_advances{testing::boxFont()};
    double widthOf(const QString& fits) const { return m_advances.ofText(fits) + 0.5; }
};

void RowBreaksTest::rows_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("fits");
    QTest::addColumn<QString>("rows");
    QTest::newRow("one row") << "short" << "short text" << "short";
    QTest::newRow("an empty line") << "" << "aa" << "";
    QTest::newRow("words, the space ending a row hanging") << "one two three" << "one two"
                                                            << "one two |three";
    QTest::newRow("a word per row") << "one two three" << "one tw" << "one |two |three";
    QTest::newRow("spaces hang however many")
        << "aaa      aaa" << "aaa" << "aaa      |aaa";
    QTest::newRow("after a hyphen") << "aa-aa-aa" << "aa-aa" << "aa-|aa-aa";
    QTest::newRow("a word longer than a row") << "aaaaaaaaaa" << "aaaa" << "aaaa|aaaa|aa";
}

void RowBreaksTest::rows()
{
    QFETCH(QString, line);
    QFETCH(QString, fits);
    QFETCH(QString, rows);
    TextStore text;
    text.replace(0, 0, QStringView(line));
    RowBreaks breaks(text, &m_advances, widthOf(fits), line.size());
    std::vector<qsizetype> starts;
    const RowBreaks::End end = breaks.wrap(0, line.size(), &starts);
    QCOMPARE(rowsOf(line, starts), rows);
    QCOMPARE(end.at, line.size());
    QVERIFY(!end.stopped);
}

void RowBreaksTest::stopsAtItsLimit()
{
    // Two rows at most past the start: where the third would start, wrapping stops.
    const QString line = QString(u'a').repeated(12);
    TextStore text;
    text.replace(0, 0, QStringView(line));
    RowBreaks breaks(text, &m_advances, widthOf("aa"), line.size());
    std::vector<qsizetype> starts;
    const RowBreaks::End end =
        breaks.wrap(0, line.size(), &starts, nullptr, {RowBreaks::kNoLimit, 2, 0});
    QCOMPARE(starts, (std::vector<qsizetype>{2, 4}));
    QCOMPARE(end.at, 4);
    QVERIFY(end.stopped);
    // Wrapping goes on from there as if it had not stopped.
    starts.clear();
    breaks.wrap(4, line.size(), &starts);
    QCOMPARE(starts, (std::vector<qsizetype>{6, 8, 10}));
}

void RowBreaksTest::stopsWhereTheOldRowsResume()
{
    // The line's rows were "one |two |three"; past `settled`, a row that starts where one
    // started before is followed by the same rows, and wrapping ends there.
    const QString line = "one two three";
    TextStore text;
    text.replace(0, 0, QStringView(line));
    Partitioning old;
    old.insertPartition(1, 4);
    old.insertPartition(2, 8);
    RowBreaks breaks(text, &m_advances, widthOf("one tw"), line.size());
    std::vector<qsizetype> starts;
    const RowBreaks::OldRows rows{&old, 0, 5, RowBreaks::kNoLimit};
    RowBreaks::End end = breaks.wrap(0, line.size(), &starts, &rows);
    QCOMPARE(starts, (std::vector<qsizetype>{4, 8}));
    QCOMPARE(end.at, 8);
    QVERIFY(!end.stopped);
    // Rows past `realUntil` stood in for rows not wrapped yet: they are not trusted.
    starts.clear();
    const RowBreaks::OldRows estimated{&old, 0, 5, 6};
    end = breaks.wrap(0, line.size(), &starts, &estimated);
    QCOMPARE(starts, (std::vector<qsizetype>{4, 8}));
    QCOMPARE(end.at, line.size());
}

QTEST_MAIN(RowBreaksTest)
#include "tst_row_breaks.moc"
