/*
 * Maps a message's 1-based default button onto the answer that button gives, so a box can be
 * answered without a user.
 */
#include "platform/message_service.h"

namespace vm::platform {

Answer DefaultAnswer(const Message& m) {
    const int d = m.defaultButton;
    switch (m.buttons) {
        case Buttons::Ok:
            return Answer::Ok;
        case Buttons::OkCancel:
            return d == 2 ? Answer::Cancel : Answer::Ok;
        case Buttons::YesNo:
            return d == 2 ? Answer::No : Answer::Yes;
        case Buttons::YesNoCancel:
            // Example: YesNoCancel with defaultButton 3 gives Cancel; any other number than 2 or
            // 3, such as 0, gives Yes.
            return d == 2 ? Answer::No : d == 3 ? Answer::Cancel : Answer::Yes;
        case Buttons::RetryCancel:
            return d == 2 ? Answer::Cancel : Answer::Retry;
        case Buttons::AbortRetryIgnore:
            return d == 2 ? Answer::Retry : d == 3 ? Answer::Ignore : Answer::Abort;
    }
    return Answer::Ok;
}

}  // namespace vm::platform
