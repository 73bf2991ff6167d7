// A file replaced whole or not at all: written beside it, then put in its place.
#include "ReplacingFile.h"

#include <QRandomGenerator>
#include <algorithm>

namespace orvak {
namespace {

// The Windows search for leftovers spells this mark out in its own wildcard, so the two must
// change together.
const QString kMark = QStringLiteral(".orvak-save-");
constexpr int kSuffixLength = 6;

bool isLetterOrDigit(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

} // namespace

QString ReplacingFile::temporaryNameFor(const QString& name)
{
    // 26 + 26 + 10 characters: bounded(62) yields 0 to 61, so the closing null is never picked.
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix;
    for (int i = 0; i < kSuffixLength; ++i)
        suffix += QLatin1Char(letters[QRandomGenerator::global()->bounded(62)]);
    return QLatin1Char('.') + name + kMark + suffix;
}

QString ReplacingFile::errorString() const
{
    // Only the Windows code fills in the system's words, and not for a folder in the file's place;
    // otherwise the error code's message serves.
    return m_reason.isEmpty() ? QString::fromStdString(m_error.message()) : m_reason;
}

bool ReplacingFile::isTemporaryOf(const QString& entry, const QString& name)
{
    const QString start = QLatin1Char('.') + name + kMark;
    // For a.txt the start takes 1 + 5 + 12 = 18 characters, so only entries of 24 go on.
    if (entry.size() != start.size() + kSuffixLength || !entry.startsWith(start))
        return false;
    const QStringView suffix = QStringView(entry).sliced(start.size());
    return std::all_of(suffix.begin(), suffix.end(), isLetterOrDigit);
}

} // namespace orvak
