#pragma once

class QAccessibleInterface;
class QObject;
class QString;

namespace orvak {

// Describes the text box to screen readers as an editable multi-line text; installed once
// as a factory for QAccessible.
QAccessibleInterface* htmlBoxAccessible(const QString& className, QObject* object);

} // namespace orvak
