// A failure of the system, with its code and its words, as the actions report it.
#include "PlatformError.h"

namespace orvak {

// A value outside the enumerators falls past the switch and gives an empty name.
QString operationName(Operation operation)
{
    switch (operation) {
    case Operation::LaunchCommand:
        return QStringLiteral("LaunchCommand");
    case Operation::OpenForOutput:
        return QStringLiteral("OpenForOutput");
    case Operation::WriteLine:
        return QStringLiteral("WriteLine");
    case Operation::CloseOutput:
        return QStringLiteral("CloseOutput");
    case Operation::MakeFolder:
        return QStringLiteral("MakeFolder");
    case Operation::RemoveFolder:
        return QStringLiteral("RemoveFolder");
    case Operation::DeleteFiles:
        return QStringLiteral("DeleteFiles");
    }
    return {};
}

// The base class is initialized before the members, so the message is put together while subject
// and reason still hold their text; only afterwards are they moved into the fields. A MakeFolder
// failure on c:\data with the reason "File exists" makes what() return "MakeFolder failed on
// c:\data: File exists", in UTF-8. The host path and the cause stay out of that text.
PlatformError::PlatformError(Operation operation, SubjectKind kind, QString subject,
                             QString hostPath, FailureCause cause, QString reason)
    : std::runtime_error((operationName(operation) + QStringLiteral(" failed on ") + subject +
                          QStringLiteral(": ") + reason)
                             .toStdString()),
      m_operation(operation), m_subjectKind(kind), m_subject(std::move(subject)),
      m_hostPath(std::move(hostPath)), m_cause(cause), m_reason(std::move(reason))
{}

} // namespace orvak
