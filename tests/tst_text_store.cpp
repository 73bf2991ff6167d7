// The text box's gap buffer against a plain QString: random runs of edits that wander as
// typing does, reads across the gap, and the room it holds as the text grows and shrinks.
#include "TextStore.h"

#include <QRandomGenerator>
#include <QTest>

using namespace orvak;

namespace {

// One edit of the kinds that come together at `place`, in the store and in the plain string
// alike, by `kind` (0-99): Backspaces (below 40), Delete (below 50), typing, a paste, and
// now and then (99) one too large to keep apart. Compares what lies around it, every part of
// it, and one unit anywhere; returns the place after it.
qsizetype editTogether(TextStore& store, QString& plain, qsizetype place, int kind, int round,
                       QRandomGenerator& random)
{
    qsizetype position = place;
    qsizetype removed = 0;
    int length = 0;
    if (kind < 40) {
        removed = std::min<qsizetype>(place, random.bounded(1, 24));
        position -= removed;
    } else if (kind < 50) {
        removed = std::min<qsizetype>(plain.size() - place, random.bounded(1, 5));
    } else {
        length = kind < 91   ? int(random.bounded(1, 3))
                 : kind < 99 ? int(random.bounded(2000))
                             : 1'200'000;
    }
    const QString inserted(length, QChar(u'A' + round % 26));
    store.replace(position, removed, inserted);
    plain.replace(position, removed, inserted);
    place = position + length;
    [&] {
        QCOMPARE(store.size(), plain.size());
        const qsizetype from = std::max<qsizetype>(0, place - 50);
        const qsizetype shown = std::min<qsizetype>(100, plain.size() - from);
        QString joined;
        for (const QStringView part : store.spans(from, shown))
            joined += part;
        QCOMPARE(joined, plain.mid(from, shown));
        for (qsizetype at = from; at < from + shown; at += 7)
            QCOMPARE(store.at(at), plain.at(at));
        const qsizetype at = random.bounded(int(plain.size()));
        QCOMPARE(store.at(at), plain.at(at));
    }();
    return place;
}

} // namespace

class TextStoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void matchesAPlainString();
    void readsAcrossTheGap_data();
    void readsAcrossTheGap();
    void roomFollowsTheText();
    void gapComesToAPlaceStepByStep();
    void bigTextsArriveWhole();
    void aLargeTextIsTakenAsItIs();
    void editsWhileATextComesIn();
    void farEditsAreKeptAside();
    void copiesOutAreTheTextWhenAsked();
};

void TextStoreTest::matchesAPlainString()
{
    TextStore store;
    QString plain;
    QRandomGenerator random(1312);
    qsizetype place = 0;
    for (int round = 0; round < 20000; ++round) {
        if (random.bounded(20) == 0)
            place = random.bounded(int(plain.size() + 1));
        place = std::min(place, plain.size());
        const qsizetype removed =
            random.bounded(int(std::min<qsizetype>(plain.size() - place, 40) + 1)) *
            (random.bounded(3) == 0 ? 1 : 0);
        // Now and then a paste far larger than the gap.
        const int length =
            random.bounded(50) == 0 ? int(random.bounded(20000)) : int(random.bounded(4));
        QString inserted(length, QChar(u'a' + round % 26));
        store.replace(place, removed, inserted);
        plain.replace(place, removed, inserted);
        place += inserted.size();
        QCOMPARE(store.size(), plain.size());
        if (round % 97 == 0 || length > 100)
            QCOMPARE(store.toString(), plain);
        if (!plain.isEmpty()) {
            const qsizetype at = random.bounded(int(plain.size()));
            QCOMPARE(store.at(at), plain.at(at));
        }
    }
    QCOMPARE(store.toString(), plain);
}

void TextStoreTest::readsAcrossTheGap_data()
{
    QTest::addColumn<qsizetype>("position");
    QTest::addColumn<qsizetype>("length");
    QTest::addColumn<int>("spans");
    // The text is "0123456789" with the gap after "01234" (the last edit was there).
    QTest::newRow("before the gap") << qsizetype(1) << qsizetype(3) << 1;
    QTest::newRow("up to the gap") << qsizetype(0) << qsizetype(5) << 1;
    QTest::newRow("from the gap") << qsizetype(5) << qsizetype(5) << 1;
    QTest::newRow("across it") << qsizetype(3) << qsizetype(4) << 2;
    QTest::newRow("all of it") << qsizetype(0) << qsizetype(10) << 2;
    QTest::newRow("nothing at the gap") << qsizetype(5) << qsizetype(0) << 1;
}

void TextStoreTest::readsAcrossTheGap()
{
    QFETCH(qsizetype, position);
    QFETCH(qsizetype, length);
    QFETCH(int, spans);
    TextStore store;
    store.replace(0, 0, u"01xx56789");
    store.replace(2, 2, u"234");
    const QString expected = QStringLiteral("0123456789").mid(position, length);

    const auto parts = store.spans(position, length);
    QCOMPARE(parts[0].toString() + parts[1].toString(), expected);
    QCOMPARE(parts[1].isEmpty() ? 1 : 2, spans);
    QString scratch;
    QCOMPARE(store.view(position, length, &scratch).toString(), expected);
    QCOMPARE(scratch.isEmpty(), spans == 1); // copied only across the gap
    QCOMPARE(store.mid(position, length), expected);
}

void TextStoreTest::roomFollowsTheText()
{
    // Growing by typing keeps the room within an eighth of the text (and a little).
    TextStore store;
    const QString line(1000, u'x');
    for (int i = 0; i < 4000; ++i)
        store.replace(store.size() / 2, 0, line);
    QCOMPARE(store.size(), qsizetype(4'000'000));
    QVERIFY2(store.capacity() <= store.size() + store.size() / 8 + 4096,
             qPrintable(QString::number(store.capacity())));

    // Emptied, or nearly, it gives the room back.
    store.replace(10, store.size() - 20, u"");
    QCOMPARE(store.toString(), QString(20, u'x'));
    QVERIFY2(store.capacity() <= 16384, qPrintable(QString::number(store.capacity())));
    store.replace(0, store.size(), u"");
    QCOMPARE(store.size(), qsizetype(0));
    QVERIFY(store.capacity() <= 16384);
}

void TextStoreTest::gapComesToAPlaceStepByStep()
{
    TextStore store;
    QString plain;
    for (int i = 0; i < 1000; ++i)
        plain += QString::number(i) + u' ';
    store.replace(0, 0, plain); // the gap at the end
    QVERIFY(!store.gapIsNear(0, 100));
    int steps = 0;
    while (store.moveGapToward(0, 1000, 100)) {
        ++steps;
        QCOMPARE(store.toString(), plain);
    }
    QCOMPARE(steps, int(plain.size() - 100 - 1) / 1000);
    QVERIFY(store.gapIsNear(0, 100));
    QVERIFY(!store.moveGapToward(0, 1000, 100)); // nothing more to do
    store.replace(0, 0, u"x");
    QCOMPARE(store.toString(), u'x' + plain);
}

void TextStoreTest::bigTextsArriveWhole()
{
    // Copies of many megabytes are shared between two threads: every unit lands in its place,
    // put in at once and when the buffer grows around an edit in the middle.
    QString big(18'000'000, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = QChar(char16_t(u'!' + (i * 7919) % 60000));
    TextStore store;
    store.replace(0, 0, big);
    QVERIFY(store.toString() == big);
    const QString middle(3'000'000, u'm');
    store.replace(big.size() / 2, 0, middle);
    big.insert(big.size() / 2, middle);
    QVERIFY(store.toString() == big);
}

void TextStoreTest::aLargeTextIsTakenAsItIs()
{
    // A large text that replaces all is read where it is, not copied first; the store lets
    // it go once its own copy is done, when the gap moves or at the first edit.
    QString big(9'000'000, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = QChar(char16_t(u'!' + (i * 7919) % 60000));

    TextStore store;
    store.replace(0, 0, std::as_const(big));
    QVERIFY(!big.isDetached()); // shared with the store
    QCOMPARE(store.spans(0, 10)[0].utf16(), QStringView(big).utf16());
    QCOMPARE(store.at(8'999'999), big.at(8'999'999));
    QVERIFY(store.mid(4'000'000, 1000) == big.mid(4'000'000, 1000));
    while (store.moveGapToward(0, qsizetype(1) << 20, 0)) {
    }
    QVERIFY(big.isDetached());
    QVERIFY(store.toString() == big);

    // Edits right after the text came in wait for nothing: they are kept apart, and the text
    // is brought in later.
    TextStore edited;
    QString expected(big.constData(), big.size()); // not shared with `big`
    edited.replace(0, 0, std::as_const(big));
    edited.replace(5, 1, u"edit");
    edited.replace(9, 0, u"ed");
    expected.replace(5, 1, QStringLiteral("edited"));
    QVERIFY(!big.isDetached());
    QVERIFY(edited.mid(0, 20) == expected.mid(0, 20));
    while (edited.moveGapToward(0, qsizetype(1) << 20, 0)) {
    }
    QVERIFY(big.isDetached());
    QVERIFY(edited.toString() == expected);

    // The gap asked for far after where the text is being brought in: what was brought in
    // so far stays where it is, and so does what the copy put before it.
    for (const bool edit : {false, true}) {
        TextStore moved;
        moved.replace(0, 0, std::as_const(big));
        QTest::qSleep(100); // the copy is done by now
        for (int step = 0; step < 3; ++step)
            QVERIFY(moved.moveGapToward(0, qsizetype(1) << 20, 0));
        QString plain(big.constData(), big.size());
        if (edit) {
            moved.replace(plain.size(), 0, u"end");
            plain.append(QStringLiteral("end"));
        }
        while (moved.moveGapToward(plain.size(), qsizetype(1) << 20, 0)) {
        }
        QVERIFY(moved.toString() == plain);
    }

    // All of it removed right after it came in: the store keeps no large buffer.
    TextStore cleared;
    cleared.replace(0, 0, std::as_const(big));
    cleared.replace(0, cleared.size(), u"");
    QCOMPARE(cleared.size(), 0);
    QVERIFY(cleared.capacity() < 100'000);

    // A small text is copied in at once.
    TextStore small;
    const QString word(100, u'w');
    small.replace(0, 0, word);
    QVERIFY(word.isDetached());
}

void TextStoreTest::editsWhileATextComesIn()
{
    // Edits of a text taken whole, made while it is copied and while it is brought in a step
    // at a time, against a plain string: mostly at one place as typing goes (into the edits
    // kept apart and across their edges), now and then far away or large (the store then
    // owns the text first).
    QString big(9'000'000, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = QChar(char16_t(u'a' + i % 26));
    QRandomGenerator random(4711);
    for (int run = 0; run < 4; ++run) {
        TextStore store;
        store.replace(0, 0, std::as_const(big));
        QString plain(big.constData(), big.size());
        qsizetype place = random.bounded(int(plain.size()));
        for (int round = 0; round < 120; ++round) {
            if (round == 40)
                QTest::qSleep(100); // the copy is done by now: it is brought in between edits
            const int kind = int(random.bounded(100));
            if (kind < 3)
                place = random.bounded(int(plain.size() + 1)); // far away
            if (kind >= 3 && kind < 25) {
                store.moveGapToward(place, qsizetype(1) << 20, 0);
                continue;
            }
            place = editTogether(store, plain, place, kind, round, random);
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY(store.toString() == plain);
        while (store.moveGapToward(place, qsizetype(1) << 20, 0)) {
        }
        QVERIFY(store.toString() == plain);
    }
}

void TextStoreTest::farEditsAreKeptAside()
{
    // A text in the store's own buffer, edited far from its gap (as the first key after a
    // jump), then mostly where the last edit was, against a plain string: the edit is kept
    // aside and the gap comes to it afterwards, a step at a time; edits that touch it join it
    // (Backspace and Delete past its ends too), edits near the gap are made there, before or
    // after it; a far or large one takes it in first.
    QString text(3'000'000, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(char16_t(u'a' + i % 26));
    constexpr qsizetype kStep = 256 * 1024;
    QRandomGenerator random(2024);
    for (int run = 0; run < 6; ++run) {
        TextStore store;
        store.replace(0, 0, QStringView(text)); // copied: the gap at the end
        QString plain = text;
        qsizetype place = 0;
        qsizetype back = 0; // where the edits were before the last jump
        // The first edit, at the start: the gap has all of the text to go.
        store.replace(0, 0, u"<");
        plain.insert(0, u'<');
        QCOMPARE(store.toString(), plain);
        int steps = 0;
        while (store.moveGapToward(1, kStep, 0))
            ++steps;
        QCOMPARE(steps, int(plain.size() / kStep));
        QCOMPARE(store.toString(), plain);
        for (int round = 0; round < 300; ++round) {
            const int kind = int(random.bounded(100));
            if (kind < 6) {
                // Far away, or back where the edits were before (the gap is near there, a
                // side piece perhaps where they went).
                const qsizetype was = place;
                place =
                    kind < 3 ? random.bounded(int(plain.size() + 1)) : std::min(back, plain.size());
                back = was;
            }
            if (kind >= 6 && kind < 20) {
                store.moveGapToward(place, kStep, 0);
                continue;
            }
            place = editTogether(store, plain, place, kind, round, random);
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY(store.toString() == plain);
        while (store.moveGapToward(place, kStep, 0)) {
        }
        QVERIFY(store.gapIsNear(place, 0));
        QVERIFY(store.toString() == plain);
    }
}

void TextStoreTest::copiesOutAreTheTextWhenAsked()
{
    // Copies made on their own threads, among many let go at once (as a selection that grows
    // key by key), read the text as it was when each was asked for: the edits right after
    // wait for them, and none that is held stops early.
    QString text(9'000'000, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(char16_t(u'!' + (i * 7919) % 60000));
    TextStore store;
    store.replace(0, 0, QStringView(text));
    while (store.moveGapToward(6'000'000, qsizetype(1) << 30, 0)) {
    }
    const auto first = store.copyOut(0, 7'000'000);
    for (int key = 0; key < 30; ++key)
        store.copyOut(key, 5'000'000 + key * 1000); // let go at once
    const auto second = store.copyOut(1'000'000, 8'000'000);
    // Written over units both copies read, just before the gap: before they got there,
    // unless it waits.
    store.replace(5'999'000, 10, u"edited");
    const auto small = store.copyOut(5'998'990, 30);
    store.replace(0, store.size(), u"");
    QVERIFY(first->text() == text.mid(0, 7'000'000));
    QVERIFY(second->text() == text.mid(1'000'000, 8'000'000));
    QCOMPARE(small->text(), text.mid(5'998'990, 10) + "edited" + text.mid(5'999'010, 14));
}

QTEST_MAIN(TextStoreTest)
#include "tst_text_store.moc"
