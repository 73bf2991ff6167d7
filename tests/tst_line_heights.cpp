// What each line takes on screen (LineHeights) against a plain list of lines, each with its
// rows and extent, summed afresh for every look-up: over thousands of random changes that
// cluster around a place as editing does (rows set, extents set and forgotten, lines removed
// and added), and at the font's row height and a larger one.
#include "LineHeights.h"

#include <QRandomGenerator>
#include <QTest>

using namespace orvak;

namespace {

struct PlainLine {
    int rows = 1;
    Extent extent;
};

int rowHeightOf(const PlainLine& line, int font)
{
    return font + line.extent.above + line.extent.below;
}

} // namespace

class LineHeightsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void matchesAPlainList_data();
    void matchesAPlainList();
};

void LineHeightsTest::matchesAPlainList_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("font");
    for (const quint32 seed : {1u, 2u, 3u, 4u})
        for (const int font : {1, 17})
            QTest::addRow("seed %u, rows %d pixels tall", seed, font) << seed << font;
}

void LineHeightsTest::matchesAPlainList()
{
    QFETCH(quint32, seed);
    QFETCH(int, font);
    LineHeights heights;
    std::vector<PlainLine> plain(1);
    QRandomGenerator random(seed);
    int place = 0;
    for (int round = 0; round < 3000; ++round) {
        if (random.bounded(8) == 0)
            place = int(random.bounded(int(plain.size())));
        place = std::min(place, int(plain.size()) - 1);
        const auto extent = [&] {
            // Mostly none, as in most texts.
            return random.bounded(3) == 0 ? Extent{int(random.bounded(6)), int(random.bounded(6))}
                                          : Extent{};
        };
        switch (random.bounded(10)) {
        case 0:
        case 1:
        case 2: {
            const int rows = int(random.bounded(5)) + 1;
            heights.setRows(place, rows);
            plain[size_t(place)].rows = rows;
            break;
        }
        case 3:
        case 4: {
            const Extent given = extent();
            heights.setExtent(place, given);
            plain[size_t(place)].extent = given;
            break;
        }
        case 5:
            if (random.bounded(20) == 0) {
                heights.forgetExtents();
                for (PlainLine& line : plain)
                    line.extent = {};
            }
            break;
        default: {
            // An edit: lines after `place` removed, new ones added there with no rows; their
            // rows and the first line's then set, as wrapping does.
            const int removed = std::min(int(random.bounded(4)), int(plain.size()) - 1 - place);
            const int added = plain.size() > 400 ? 0 : int(random.bounded(5));
            heights.replaceLines(place, removed, added);
            const auto at = plain.begin() + place + 1;
            plain.erase(at, at + removed);
            plain.insert(plain.begin() + place + 1, size_t(added), PlainLine{0, {}});
            for (int line = place; line <= place + added; ++line) {
                const int rows = int(random.bounded(3)) + 1;
                heights.setRows(line, rows);
                plain[size_t(line)].rows = rows;
            }
            break;
        }
        }

        QCOMPARE(heights.lineCount(), int(plain.size()));
        // A few lines and rows looked up each round, everything now and then.
        const bool all = round % 250 == 0;
        int rowsBefore = 0;
        qint64 top = 0;
        for (int line = 0; line < int(plain.size()); ++line) {
            const PlainLine& it = plain[size_t(line)];
            if (all || std::abs(line - place) <= 2) {
                QCOMPARE(heights.rowsBefore(line), rowsBefore);
                QCOMPARE(heights.extentOf(line), it.extent);
                QCOMPARE(heights.lineTop(line, font), top);
                for (int row = 0; row < it.rows; ++row) {
                    const qint64 rowTop = top + qint64(row) * rowHeightOf(it, font);
                    QCOMPARE(heights.lineOfRow(rowsBefore + row), line);
                    QCOMPARE(heights.rowTop(rowsBefore + row, font), rowTop);
                    QCOMPARE(heights.rowAtY(rowTop, font), rowsBefore + row);
                    QCOMPARE(heights.rowAtY(rowTop + rowHeightOf(it, font) - 1, font),
                             rowsBefore + row);
                }
            }
            rowsBefore += it.rows;
            top += qint64(it.rows) * rowHeightOf(it, font);
        }
        QCOMPARE(heights.rowCount(), rowsBefore);
        QCOMPARE(heights.height(font), top);
        QCOMPARE(heights.rowAtY(top, font), rowsBefore);
        QCOMPARE(heights.rowAtY(-1, font), 0);
    }
}

QTEST_APPLESS_MAIN(LineHeightsTest)
#include "tst_line_heights.moc"
