// The partitions of the text box's line and row index against a plain vector that moves
// every later position at once, over thousands of random edits: runs of edits in one place
// (the pending step carried along), edits before the step, far and near, insertions and
// removals of partitions, partitions moved in place, room made for more, and look-ups from
// positions.
#include "Partitioning.h"

#include <QRandomGenerator>
#include <QTest>

using namespace orvak;

class PartitioningTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void matchesAPlainVector();
};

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
            const qsizetype room = place + 1 < plain.size() ? plain[place + 1] - plain[place] : 100;
            const qsizetype delta =
                qsizetype(random.bounded(40)) - std::min<qsizetype>(room - 1, 20);
            partitions.insertText(place, delta);
            for (size_t i = place + 1; i < plain.size(); ++i)
                plain[i] += delta;
        }
        QCOMPARE(partitions.count(), plain.size());
        for (size_t i = 0; i < plain.size(); ++i)
            QCOMPARE(partitions.positionOf(i), plain[i]);
        const qsizetype probe = random.bounded(int(plain.back() + 10));
        const size_t expected =
            size_t(std::upper_bound(plain.begin(), plain.end(), probe) - plain.begin()) - 1;
        QCOMPARE(partitions.partitionOf(probe), expected);
    }
}

QTEST_MAIN(PartitioningTest)
#include "tst_partitioning.moc"
