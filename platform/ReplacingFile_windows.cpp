#include "ReplacingFile.h"

#include <QSaveFile>

namespace orvak {

// On Windows Qt's QSaveFile writes a temporary beside the file and replaces the file with
// it through the system's own replace, which keeps the old file's attributes.
struct ReplacingFile::System {
    explicit System(const QString& hostPath) : file(hostPath) {}
    QSaveFile file;
};

ReplacingFile::ReplacingFile(const QString& hostPath) : m_system(std::make_unique<System>(hostPath))
{}

ReplacingFile::~ReplacingFile() = default; // an uncommitted QSaveFile removes its temporary

bool ReplacingFile::open()
{
    if (m_system->file.open(QIODevice::WriteOnly))
        return true;
    m_error = m_system->file.error() == QFileDevice::PermissionsError
                  ? std::make_error_code(std::errc::permission_denied)
                  : std::make_error_code(std::errc::io_error);
    m_reason = m_system->file.errorString();
    return false;
}

bool ReplacingFile::write(const QByteArray& bytes)
{
    if (m_system->file.write(bytes) == bytes.size())
        return true;
    m_error = m_system->file.error() == QFileDevice::ResourceError
                  ? std::make_error_code(std::errc::no_space_on_device)
                  : std::make_error_code(std::errc::io_error);
    m_reason = m_system->file.errorString();
    return false;
}

bool ReplacingFile::commit(int)
{
    if (m_system->file.commit())
        return true;
    m_error = std::make_error_code(std::errc::io_error);
    m_reason = m_system->file.errorString();
    return false;
}

QString ReplacingFile::errorString() const
{
    return m_reason.isEmpty() ? QString::fromStdString(m_error.message()) : m_reason;
}

} // namespace orvak
