// Actions that ask first: the Yes/No question, the effect only on Yes, then the success box.
#include "ConfirmedAction.h"

namespace orvak {

void runConfirmed(Platform& platform, const Message& question, const std::function<void()>& effect,
                  const std::optional<Message>& success)
{
    if (platform.ShowMessage(question.prompt, MB_YESNO, question.title) != IDYES)
        return;
    effect();
    if (success)
        platform.ShowMessage(success->prompt, MB_OK, success->title);
}

} // namespace orvak
