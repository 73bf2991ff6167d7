#pragma once

#include "Platform.h"

#include <QString>
#include <functional>
#include <optional>

namespace orvak {

// A message box's prompt and title.
struct Message {
    QString prompt;
    QString title;
};

// Asks the Yes/No question; only on Yes runs the effect, then shows the success box if
// there is one. A failing effect throws past the success box.
void runConfirmed(Platform& platform, const Message& question, const std::function<void()>& effect,
                  const std::optional<Message>& success = std::nullopt);

} // namespace orvak
