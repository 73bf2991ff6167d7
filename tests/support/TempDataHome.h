#pragma once

#include "DriveMapping.h"

#include <QDir>
#include <QTemporaryDir>

namespace orvak::test {

// A fresh drive C: for one test, in a temporary folder: the platforms a test makes are given
// mapping(); the XDG data home points there too, for the program started as a whole (Linux).
class TempDataHome {
public:
    TempDataHome() { qputenv("XDG_DATA_HOME", m_dir.path().toUtf8()); }

    // The host folder that stands for "c:\".
    DriveMapping mapping() const { return DriveMapping(drive()); }
    QString drive() const { return m_dir.path() + QStringLiteral("/orvak-html-editor/drive_c"); }
    // The host folder of the storage folder, spelled as the program creates it.
    QString storage() const { return drive() + QStringLiteral("/Program Files/Orvak HTML editor"); }
    QString page() const { return storage() + QStringLiteral("/Orvakeditorpage.html"); }
    QString sourceText() const
    {
        return storage() + QStringLiteral("/Orvakeditorpage (source).txt");
    }

    bool makeStorage() const { return QDir().mkpath(storage()); }

private:
    QTemporaryDir m_dir;
};

QByteArray readAll(const QString& path);
void writeAll(const QString& path, const QByteArray& bytes);
// The names in a folder, hidden ones included, sorted.
QStringList entries(const QString& folder);

} // namespace orvak::test
