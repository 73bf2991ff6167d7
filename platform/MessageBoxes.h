#pragma once

#include <QString>

namespace orvak {

// Shows an application-modal message box for the Windows-style flags and returns
// IDOK, IDYES or IDNO. Yes is the default button; Escape, like closing the box, answers No.
int showMessageBox(const QString& prompt, int flags, const QString& title);

} // namespace orvak
