// The text box's piece table against a plain QString: random runs of edits that wander as
// typing does, with large texts taken as they are and stretches taken out and put back; reads
// across pieces; typing past a block's end; slices that stay as they were.
#include "TextStore.h"

#include <QRandomGenerator>
#include <QTest>

using namespace orvak;

namespace {

// A text whose units differ from their neighbours', so that a unit out of place shows.
QString patterned(qsizetype size, char16_t seed = 0)
{
    QString text(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        text[i] = QChar(char16_t(u'!' + (i * 7919 + seed) % 60000));
    return text;
}

QString joined(const std::vector<QStringView>& parts)
{
    QString text;
    for (const QStringView part : parts)
        text += part;
    return text;
}

} // namespace

class TextStoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void matchesAPlainString();
    void readsAcrossPieces_data();
    void readsAcrossPieces();
    void typingFillsBlocks_data();
    void typingFillsBlocks();
    void largeTextsAreTakenAsTheyAre_data();
    void largeTextsAreTakenAsTheyAre();
    void slicesStayAsTheyWere();
};

void TextStoreTest::matchesAPlainString()
{
    // Edits that wander as typing does, now and then a jump, a paste copied in or one large
    // enough to be taken as it is, a stretch taken out (as the clipboard and Undo do) and put
    // in again later; every slice taken must still read as the text did then.
    TextStore store;
    QString plain;
    QRandomGenerator random(1312);
    qsizetype place = 0;
    struct Taken {
        TextSlice slice;
        QString then;
    };
    std::vector<Taken> taken;
    for (int round = 0; round < 20000; ++round) {
        if (random.bounded(20) == 0)
            place = random.bounded(int(plain.size() + 1));
        place = std::min(place, plain.size());
        const qsizetype removed =
            random.bounded(int(std::min<qsizetype>(plain.size() - place, 40) + 1)) *
            (random.bounded(3) == 0 ? 1 : 0);
        const int kind = int(random.bounded(1000));
        if (kind < 20 && !plain.isEmpty()) {
            const qsizetype from = random.bounded(int(plain.size()));
            const qsizetype length =
                random.bounded(int(std::min<qsizetype>(plain.size() - from, 100'000) + 1));
            taken.push_back({store.slice(from, length), plain.mid(from, length)});
            continue;
        }
        if (kind < 30 && !taken.empty()) {
            const Taken& back = taken[size_t(random.bounded(int(taken.size())))];
            store.replace(place, removed, back.slice);
            plain.replace(place, removed, back.then);
            place += back.then.size();
        } else {
            // Typing, now and then a paste below or past the size taken as it is.
            const int length = kind < 50   ? int(random.bounded(20000))
                               : kind < 52 ? int(TextStore::kTakenFrom + random.bounded(50000))
                                           : int(random.bounded(4));
            const QString inserted = patterned(length, char16_t(round));
            store.replace(place, removed, inserted);
            plain.replace(place, removed, inserted);
            place += inserted.size();
        }
        QCOMPARE(store.size(), plain.size());
        if (round % 97 == 0)
            QVERIFY(store.toString() == plain);
        if (!plain.isEmpty()) {
            const qsizetype at = random.bounded(int(plain.size()));
            QCOMPARE(store.at(at), plain.at(at));
            const qsizetype from = std::max<qsizetype>(0, place - 30);
            const qsizetype length = std::min<qsizetype>(60, plain.size() - from);
            QCOMPARE(store.mid(from, length), plain.mid(from, length));
        }
    }
    QVERIFY(store.toString() == plain);
    for (const Taken& back : taken)
        QVERIFY(back.slice.toString() == back.then);
}

void TextStoreTest::readsAcrossPieces_data()
{
    QTest::addColumn<qsizetype>("position");
    QTest::addColumn<qsizetype>("length");
    QTest::addColumn<int>("spans");
    // The text is "0123456789" in three pieces: "01", "234" (typed in later), "56789".
    QTest::newRow("in one piece") << qsizetype(2) << qsizetype(3) << 1;
    QTest::newRow("inside a piece") << qsizetype(6) << qsizetype(2) << 1;
    QTest::newRow("across one end") << qsizetype(1) << qsizetype(3) << 2;
    QTest::newRow("across a piece") << qsizetype(1) << qsizetype(6) << 3;
    QTest::newRow("all of it") << qsizetype(0) << qsizetype(10) << 3;
    QTest::newRow("nothing") << qsizetype(5) << qsizetype(0) << 0;
}

void TextStoreTest::readsAcrossPieces()
{
    QFETCH(qsizetype, position);
    QFETCH(qsizetype, length);
    QFETCH(int, spans);
    TextStore store;
    store.replace(0, 0, u"01xx56789");
    store.replace(2, 2, u"234");
    QCOMPARE(store.pieceCount(), 3);
    const QString expected = QStringLiteral("0123456789").mid(position, length);

    const auto parts = store.spans(position, length);
    QCOMPARE(joined(parts), expected);
    QCOMPARE(int(parts.size()), spans);
    QString scratch;
    QCOMPARE(store.view(position, length, &scratch).toString(), expected);
    QCOMPARE(scratch.isEmpty(), spans <= 1); // copied only across pieces
    QCOMPARE(store.mid(position, length), expected);
    QCOMPARE(store.slice(position, length).toString(), expected);
    for (qsizetype at = position; at < position + length; ++at)
        QCOMPARE(store.at(at), expected.at(at - position));
}

void TextStoreTest::typingFillsBlocks_data()
{
    QTest::addColumn<qsizetype>("typed");
    // Typed units go into a block of the store's own, a new one once it is full.
    QTest::newRow("less than a block") << TextStore::kBlock - 1;
    QTest::newRow("a block") << TextStore::kBlock;
    QTest::newRow("past a block") << TextStore::kBlock + 1;
    QTest::newRow("past three blocks") << 3 * TextStore::kBlock + 7;
}

void TextStoreTest::typingFillsBlocks()
{
    QFETCH(qsizetype, typed);
    // A key at a time in the middle of a text, a Backspace now and then: one piece grows,
    // and one more starts with each block.
    TextStore store;
    QString plain = patterned(1000);
    store.replace(0, 0, QStringView(plain));
    qsizetype place = 500;
    for (qsizetype i = 0; i < typed; ++i) {
        const QChar key(char16_t(u'a' + i % 26));
        store.replace(place, 0, QStringView(&key, 1));
        plain.insert(place, key);
        ++place;
        if (i % 1000 == 999) {
            store.replace(place - 1, 1, u"");
            plain.remove(place - 1, 1);
            --place;
        }
    }
    QVERIFY(store.toString() == plain);
    // The text's two halves, the typing in a piece per block it went into (the first holds
    // the text too), and a piece after each Backspace (the block's next units follow what it
    // took).
    const qsizetype blocks = (1000 + typed) / TextStore::kBlock + 1;
    QVERIFY2(store.pieceCount() <= 2 + blocks + typed / 1000,
             qPrintable(QString::number(store.pieceCount())));
    for (qsizetype at = 0; at < plain.size(); at += 13)
        QCOMPARE(store.at(at), plain.at(at));
}

void TextStoreTest::largeTextsAreTakenAsTheyAre_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("taken");
    QTest::newRow("below the size taken") << TextStore::kTakenFrom - 1 << false;
    QTest::newRow("the size taken") << TextStore::kTakenFrom << true;
    QTest::newRow("megabytes") << qsizetype(9'000'000) << true;
}

void TextStoreTest::largeTextsAreTakenAsTheyAre()
{
    QFETCH(qsizetype, size);
    QFETCH(bool, taken);
    // A large text given is read where it is, shared (a paste, a text set), and a read of it
    // whole gives back the same string; edits around and inside it leave it as it was; once
    // the store no longer holds it, it is let go.
    const QString big = patterned(size);
    TextStore store;
    store.replace(0, 0, u"<head>");
    store.replace(3, 0, big);
    QCOMPARE(!big.isDetached(), taken);
    QCOMPARE(store.spans(3, 10)[0].utf16() == QStringView(big).utf16(), taken);
    QCOMPARE(store.slice(3, size).toString().constData() == big.constData(), taken);

    QString plain = QStringLiteral("<he") + big + QStringLiteral("ad>");
    QVERIFY(store.toString() == plain);
    store.replace(3 + size / 2, 2, u"edited");
    plain.replace(3 + size / 2, 2, QStringLiteral("edited"));
    store.replace(1, 4, u"");
    plain.remove(1, 4);
    QVERIFY(store.toString() == plain);
    QCOMPARE(store.at(plain.size() - 3), plain.at(plain.size() - 3));
    QVERIFY(big == patterned(size)); // never written

    store.replace(0, store.size(), u"");
    QCOMPARE(store.size(), 0);
    QVERIFY(big.isDetached());
}

void TextStoreTest::slicesStayAsTheyWere()
{
    // A slice taken out (the clipboard's copy, what Undo keeps) reads as the text did, while
    // the text is edited over it, emptied and given a new text; put back where it came from,
    // its pieces join those around it again, so that Undo leaves no more pieces than before.
    const QString text = patterned(300'000);
    TextStore store;
    store.replace(0, 0, text);
    store.replace(1000, 0, u"typed");
    const QString before = store.toString();
    const qsizetype pieces = store.pieceCount();
    const TextSlice slice = store.slice(500, 200'000);
    const TextSlice all = store.slice(0, store.size());

    store.replace(600, 50, u"over it");
    store.replace(0, 0, u"x");
    QVERIFY(slice.toString() == before.mid(500, 200'000));
    store.replace(0, store.size(), patterned(100'000, 3));
    QVERIFY(slice.toString() == before.mid(500, 200'000));
    QVERIFY(all.toString() == before);

    // Undo's way: the stretch removed, then put back.
    store.replace(0, store.size(), all);
    QVERIFY(store.toString() == before);
    const TextSlice removed = store.slice(800, 100'000);
    store.replace(800, 100'000, u"");
    store.replace(800, 0, removed);
    QVERIFY(store.toString() == before);
    QCOMPARE(store.pieceCount(), pieces);

    // Slices of slices, and slices joined.
    TextSlice parts = slice.sliced(10, 20);
    parts.append(slice.sliced(100'000, 5));
    parts.prepend(all.sliced(0, 3));
    QCOMPARE(parts.toString(),
             before.mid(0, 3) + before.mid(510, 20) + before.mid(100'500, 5));
}

QTEST_MAIN(TextStoreTest)
#include "tst_text_store.moc"
