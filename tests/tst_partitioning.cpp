// The partitions of the text box's line and row index against a plain vector that moves
// every later position at once, over thousands of random edits: runs of edits in one place
// (the pending step carried along), edits before the step, far and near, insertions and
// removals of partitions, partitions moved in place, room made for more, and look-ups from
// positions. And a long line's rows, some wrapped and some standing in for rows not wrapped
// yet, against the same plain vector holding every row. And the memory under them, grown
// from the heap into memory of its own and on, its values kept.
#include "GrowingArray.h"
#include "LineRows.h"
#include "Partitioning.h"

#include <QRandomGenerator>
#include <QTest>

using namespace orvak;

class PartitioningTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void matchesAPlainVector();
    void lineRowsMatchAPlainVector();
    void growingArrayKeepsItsValues_data();
    void growingArrayKeepsItsValues();
};

namespace {

// Every position as the plain vector has it, and the partition found from one position.
template <typename Partitions>
void verifySame(const Partitions& partitions, const std::vector<qsizetype>& plain,
                QRandomGenerator& random)
{
    QCOMPARE(partitions.count(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i)
        QCOMPARE(partitions.positionOf(i), plain[i]);
    const qsizetype probe = random.bounded(int(plain.back() + 10));
    const size_t expected =
        size_t(std::upper_bound(plain.begin(), plain.end(), probe) - plain.begin()) - 1;
    QCOMPARE(partitions.partitionOf(probe), expected);
}

// Text inserted into partition `at`, or removed from it (never more than it holds), in both;
// returns how much.
template <typename Partitions>
qsizetype insertText(Partitions& partitions, std::vector<qsizetype>& plain, size_t at,
                     QRandomGenerator& random)
{
    const qsizetype room = at + 1 < plain.size() ? plain[at + 1] - plain[at] : 100;
    const qsizetype delta = qsizetype(random.bounded(40)) - std::min<qsizetype>(room - 1, 20);
    partitions.insertText(at, delta);
    for (size_t i = at + 1; i < plain.size(); ++i)
        plain[i] += delta;
    return delta;
}

} // namespace

void PartitioningTest::matchesAPlainVector()
{
    Partitioning partitions;
    std::vector<qsizetype> plain{0};
    QRandomGenerator random(1213);
    size_t place = 0; // edits cluster around a place that wanders, as typing does
    for (int round = 0; round < 5000; ++round) {
        if (random.bounded(10) == 0)
            place = size_t(random.bounded(int(plain.size())));
        place = std::min(place, plain.size() - 1);
        const int what = int(random.bounded(6));
        if (what == 0 || plain.size() < 3) {
            // A new partition after `place`, a little after it.
            const size_t at = place + 1;
            const qsizetype next = at < plain.size() ? plain[at] : plain.back() + 50;
            const qsizetype position = plain[place] + (next - plain[place]) / 2;
            if (position <= plain[place] || position >= next)
                continue;
            partitions.insertPartition(at, position);
            plain.insert(plain.begin() + qsizetype(at), position);
        } else if (what == 1 && place > 0) {
            const size_t n = std::min<size_t>(plain.size() - place, size_t(random.bounded(3)) + 1);
            // Removing keeps later positions; the text they held is gone with the partitions.
            partitions.removePartitions(place, n);
            plain.erase(plain.begin() + qsizetype(place), plain.begin() + qsizetype(place + n));
        } else if (what == 5 && place > 0) {
            // One partition moved between its neighbours, as rows wrapped anew are written
            // over the old ones.
            const qsizetype low = plain[place - 1] + 1;
            const qsizetype high =
                place + 1 < plain.size() ? plain[place + 1] - 1 : plain[place] + 20;
            if (high < low)
                continue;
            const qsizetype position = low + qsizetype(random.bounded(int(high - low + 1)));
            partitions.setPosition(place, position);
            plain[place] = position;
        } else if (what == 4) {
            // Room made for partitions about to come, wherever the last change left the gap.
            partitions.reserve(size_t(random.bounded(40)));
        } else {
            // Text inserted (or removed, never more than the partition holds) in `place`.
            insertText(partitions, plain, place, random);
        }
        verifySame(partitions, plain, random);
        if (QTest::currentTestFailed())
            return;
    }
}

void PartitioningTest::lineRowsMatchAPlainVector()
{
    // The edits the text's rows make: rows standing in after the last one wrapped, rows
    // removed (before, across and among those standing in), text typed among the rows
    // wrapped, new rows wrapped after one, and the line's end moving among the rows that
    // stand in.
    LineRows rows;
    std::vector<qsizetype> plain{0};
    qsizetype length = 10; // the line's length: every row starts before it
    qsizetype step = 1;    // the length of the rows standing in
    QRandomGenerator random(2027);
    const auto standIns = [&] { return plain.size() - rows.wrappedCount(); };
    for (int round = 0; round < 5000; ++round) {
        const int what = int(random.bounded(5));
        const size_t after = size_t(random.bounded(int(plain.size())));
        if (what == 0 && standIns() == 0) {
            step = 1 + random.bounded(9);
            const qsizetype from = plain.back() + 1 + random.bounded(5);
            length = from + random.bounded(2000);
            rows.standIn(from, step, length);
            for (qsizetype at = from; at < length; at += step)
                plain.push_back(at);
        } else if (what == 1) {
            // Rows removed after `after`, as many as a few or to the end.
            const size_t last =
                random.bounded(3) == 0
                    ? plain.size() - 1
                    : std::min(plain.size() - 1, after + size_t(random.bounded(30)));
            rows.removeRows(after, last);
            plain.erase(plain.begin() + qsizetype(after) + 1, plain.begin() + qsizetype(last) + 1);
        } else if (what == 2 && after < rows.wrappedCount()) {
            // Text in a row wrapped, never more removed than the row holds.
            length += insertText(rows, plain, after, random);
        } else if (what == 3 && standIns() == 0) {
            // New rows wrapped after the last.
            std::vector<qsizetype> fresh;
            for (int i = random.bounded(6); i > 0; --i)
                fresh.push_back((fresh.empty() ? plain.back() : fresh.back()) + 1 +
                                random.bounded(9));
            for (qsizetype& start : fresh)
                start += 100; // given from the line's start in the text
            rows.wrapped().appendEach(fresh, 100);
            for (const qsizetype start : fresh)
                plain.push_back(start - 100);
            length = plain.back() + 1 + random.bounded(9);
        } else if (what == 4 && standIns() > 0) {
            // The line's end moves: the rows standing in go on as far, or only to the first.
            const qsizetype first = plain[rows.wrappedCount()];
            length = first + random.bounded(3000);
            rows.endStandInsAt(length);
            plain.resize(rows.wrappedCount());
            for (qsizetype at = first; at < length; at += step)
                plain.push_back(at);
        }
        verifySame(rows, plain, random);
        if (QTest::currentTestFailed())
            return qWarning("after edit %d", round);
    }
}

void PartitioningTest::growingArrayKeepsItsValues_data()
{
    // Sizes in values of 8 bytes: the heap below a mebibyte, memory of its own from there.
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("then");
    QTest::newRow("on the heap") << 1000 << 100'000;
    QTest::newRow("from the heap to its own") << 100'000 << 200'000;
    QTest::newRow("just below its own to just past") << 131'071 << 131'073;
    QTest::newRow("its own, grown far") << 200'000 << 4'000'000;
}

void PartitioningTest::growingArrayKeepsItsValues()
{
    QFETCH(int, first);
    QFETCH(int, then);
    const auto value = [](size_t i) { return qsizetype(i * 2654435761u % 1000003); };
    const auto verify = [&](const GrowingArray<qsizetype>& array, size_t size) {
        QCOMPARE(array.size(), size);
        QVERIFY(array.capacity() >= size);
        for (size_t i = 0; i < size; ++i) {
            if (array[i] != value(i))
                QFAIL(qPrintable(QStringLiteral("value %1 of %2 lost").arg(i).arg(size)));
        }
    };
    GrowingArray<qsizetype> array;
    for (size_t i = 0; i < size_t(first); ++i)
        array.push_back(value(i));
    verify(array, size_t(first));
    if (QTest::currentTestFailed())
        return;
    // Grown in one step, then one value at a time as rows are appended.
    array.resize(size_t(first) + size_t(then - first) / 2);
    for (size_t i = size_t(first); i < array.size(); ++i)
        array[i] = value(i);
    while (array.size() < size_t(then))
        array.push_back(value(array.size()));
    verify(array, size_t(then));
    if (QTest::currentTestFailed())
        return;
    // A copy is its own; a move leaves the values where they were.
    GrowingArray<qsizetype> copy = array;
    copy[0] = -1;
    QCOMPARE(array[0], value(0));
    copy = array;
    const GrowingArray<qsizetype> moved = std::move(array);
    verify(moved, size_t(then));
    verify(copy, size_t(then));
}

QTEST_MAIN(PartitioningTest)
#include "tst_partitioning.moc"
