// Clusters and word moves found in windows around the place asked about are those that Qt's
// rules find over the whole line, wherever a window's edge falls: long words whose end the
// rules decide by what follows them ("aaa…a.b" is one word), clusters of many marks, emoji
// sequences and flags, at every place of lines longer than several windows.
#include "TextBoundaries.h"

#include <QRandomGenerator>
#include <QTest>
#include <QTextBoundaryFinder>

using namespace orvak;
using Kind = TextBoundaries::Kind;

namespace {

// A line of tokens that put the rules' long looks at random distances from any place.
QString trickyLine(quint32 seed, qsizetype size)
{
    const QString tokens[] = {
        QStringLiteral(" "),
        QStringLiteral("  "),
        QStringLiteral("."),
        QStringLiteral("b"),
        QStringLiteral("'s"),
        QStringLiteral(":x"),
        QStringLiteral("1,000.5"),
        QStringLiteral("<p>"),
        QString::fromUtf16(u"e\u0301"),
        QString::fromUtf16(u"\U0001F1EB\U0001F1F7"),                       // a flag
        QString::fromUtf16(u"\U0001F468\u200D\U0001F469\u200D\U0001F467"), // a family
        QString::fromUtf16(u"\u0645\u0631\u062D\u0628\u0627"),
    };
    QRandomGenerator random(seed);
    QString line;
    while (line.size() < size) {
        // Long runs of letters or of marks, so that words and clusters cross window edges.
        switch (random.bounded(6)) {
        case 0:
            line += QString(random.bounded(1, 1400), u'a');
            break;
        case 1:
            line += u'x' + QString(random.bounded(1, 700), QChar(0x0301));
            break;
        default:
            line += tokens[random.bounded(int(std::size(tokens)))];
        }
    }
    return line;
}

// The plain model: the boundaries over the whole line, and a word move's runs from them.
struct WholeLine {
    explicit WholeLine(const QString& line) : text(line)
    {
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
        for (qsizetype at = 0; at != -1; at = graphemes.toNextBoundary())
            clusters.push_back(at);
        QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
        for (qsizetype at = 0; at != -1; at = words.toNextBoundary()) {
            segments.push_back(at);
            wordStarts.push_back(words.boundaryReasons() & QTextBoundaryFinder::StartOfItem);
        }
    }
    qsizetype nextCluster(qsizetype at) const
    {
        return at >= text.size() ? text.size()
                                 : *std::upper_bound(clusters.begin(), clusters.end(), at);
    }
    qsizetype previousCluster(qsizetype at) const
    {
        return at <= 0 ? 0 : *(std::lower_bound(clusters.begin(), clusters.end(), at) - 1);
    }
    Kind kindOf(size_t segment) const
    {
        if (wordStarts[segment])
            return Kind::Word;
        for (qsizetype i = segments[segment]; i < segments[segment + 1]; ++i) {
            if (!text.at(i).isSpace())
                return Kind::Other;
        }
        return Kind::Space;
    }
    // The run holding the unit at `probe`: a word, or a run of white space or of others.
    std::pair<qsizetype, qsizetype> run(qsizetype probe) const
    {
        size_t first =
            size_t(std::upper_bound(segments.begin(), segments.end(), probe) - segments.begin()) -
            1;
        size_t last = first;
        const Kind kind = kindOf(first);
        if (kind != Kind::Word) {
            while (first > 0 && kindOf(first - 1) == kind)
                --first;
            while (last + 2 < segments.size() && kindOf(last + 1) == kind)
                ++last;
        }
        return {segments[first], segments[last + 1]};
    }

    QString text;
    std::vector<qsizetype> clusters;
    std::vector<qsizetype> segments;
    std::vector<bool> wordStarts;
};

} // namespace

class TextBoundariesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void asOverTheWholeLine_data();
    void asOverTheWholeLine();
};

void TextBoundariesTest::asOverTheWholeLine_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed = 1; seed <= 4; ++seed)
        QTest::addRow("seed %u", seed) << seed;
}

void TextBoundariesTest::asOverTheWholeLine()
{
    QFETCH(quint32, seed);
    const QString text = trickyLine(seed, 12000);
    const WholeLine whole(text);
    TextStore store;
    store.replace(0, 0, QStringView(text));
    const TextBoundaries boundaries(store, 0, text.size());
    QRandomGenerator random(seed);
    for (int i = 0; i < 600; ++i) {
        const qsizetype at = random.bounded(qint64(text.size() + 1));
        QCOMPARE(boundaries.nextCluster(at), whole.nextCluster(at));
        QCOMPARE(boundaries.previousCluster(at), whole.previousCluster(at));
        if (at < text.size()) {
            const auto [start, end] = whole.run(at);
            const TextBoundaries::Run run = boundaries.runAt(at);
            QCOMPARE(run.start, start);
            QCOMPARE(run.end, end);
        }
        if (at > 0) {
            const auto [start, end] = whole.run(at - 1);
            const TextBoundaries::Run run = boundaries.runBefore(at);
            QCOMPARE(run.start, start);
            QCOMPARE(run.end, end);
        }
    }
}

QTEST_APPLESS_MAIN(TextBoundariesTest)
#include "tst_text_boundaries.moc"
