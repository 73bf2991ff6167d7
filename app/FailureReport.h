#pragma once

#include "ConfirmedAction.h"
#include "Platform.h"
#include "PlatformError.h"

#include <functional>

namespace orvak {

// The error box for a failed action: what could not be done, on which path, why, and the
// way out. `action` is the caption of the control that ran it.
Message describeFailure(const PlatformError& error, const QString& action);

// The box for a paste that got nothing: the clipboard offered text but handed none over.
Message describeUnreadableClipboard();

// Runs one control's action; a platform failure stops it and is shown in an error box,
// after which the program goes on.
void runReported(Platform& platform, const QString& action, const std::function<void()>& run);

} // namespace orvak
