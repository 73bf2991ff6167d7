// A failure of the system, with its code and its words, as the actions report it.
#include "PlatformError.h"

namespace orvak {

PlatformError::PlatformError(QString operation, QString subject, QString hostPath,
                             FailureCause cause, QString reason)
    : std::runtime_error(
          (operation + QStringLiteral(" failed on ") + subject + QStringLiteral(": ") + reason)
              .toStdString()),
      m_operation(std::move(operation)), m_subject(std::move(subject)),
      m_hostPath(std::move(hostPath)), m_cause(cause), m_reason(std::move(reason))
{}

} // namespace orvak
