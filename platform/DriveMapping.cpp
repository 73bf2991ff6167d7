// Where the storage folder's drive letter lies on this system.
#include "DriveMapping.h"

#include "PlatformError.h"

#include <QDir>
#include <QFileInfo>

namespace orvak {
namespace {

// The entry of folder that is named like component, ignoring letter case as Windows does.
// Where several entries differ only by case (Windows would allow just one), the same one is
// taken however the name is spelled: the first in code-point order. So every action that
// names the storage folder, whatever its spelling, lands in the same place. Else the name
// as written.
QString matchEntry(const QString& folder, const QString& component)
{
    // "c:" alone is the current folder of drive C:; its root is "c:/".
    const QString listed = folder.endsWith(QLatin1Char(':')) ? folder + QLatin1Char('/') : folder;
    const QStringList names = QDir(listed).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    QString found;
    for (const QString& name : names) {
        if (name.compare(component, Qt::CaseInsensitive) == 0 &&
            (found.isNull() || name.compare(found, Qt::CaseSensitive) < 0))
            found = name;
    }
    return found.isNull() ? component : found;
}

} // namespace

// A drive's root folder, "c:" included, ends without a separator, so that joining a name
// with one slash is right everywhere.
DriveMapping::DriveMapping(const QString& driveRoot)
    : m_driveRoot(QDir::fromNativeSeparators(driveRoot))
{
    while (m_driveRoot.size() > 1 && m_driveRoot.endsWith(QLatin1Char('/')))
        m_driveRoot.chop(1);
}

QString DriveMapping::hostPath(const QString& windowsPath, Operation operation,
                               SubjectKind kind) const
{
    const bool onDriveC =
        windowsPath.size() >= 3 &&
        windowsPath.first(3).compare(QStringLiteral("c:\\"), Qt::CaseInsensitive) == 0;
    if (!onDriveC) {
        throw PlatformError(operation, kind, windowsPath, QString(), FailureCause::Other,
                            QStringLiteral("only paths on drive C: are known to this program"));
    }
    // Windows always has these two; they are made here the first time they are needed.
    const QString programFiles = QStringLiteral("Program Files");
    if (!QFileInfo(m_driveRoot + QLatin1Char('/') + matchEntry(m_driveRoot, programFiles)).exists())
        QDir().mkpath(m_driveRoot + QLatin1Char('/') + programFiles);

    QString host = m_driveRoot;
    const QStringList components = windowsPath.mid(3).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    for (const QString& component : components)
        host += QLatin1Char('/') + matchEntry(host, component);
    return host;
}

} // namespace orvak
