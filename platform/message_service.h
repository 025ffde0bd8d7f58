#pragma once
// Message boxes: caption, text, buttons, icon, default button and the user's answer.

#include <string>

namespace vm::platform {

// The button sets a message box can offer.
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };

// The icon shown beside the text.
enum class Icon { None, Information, Exclamation, Question, Critical };

// The button the user pressed (Cancel also when the box is closed otherwise).
enum class Answer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

// One message box as the program asks for it.
struct Message {
    std::string caption;            // title bar text
    std::string text;               // the message, line breaks as CR LF or LF
    Buttons buttons = Buttons::Ok;  // which buttons are offered
    Icon icon = Icon::None;         // which icon is shown
    int defaultButton = 1;          // 1-based number of the default button
};

// The answer the default button gives for a message.
Answer DefaultAnswer(const Message& m);

// Shows message boxes and returns the user's answer.
class MessageService {
  public:
    virtual ~MessageService() = default;
    // Shows the box modally and returns the button the user chose.
    virtual Answer Show(const Message& message) = 0;
};

}  // namespace vm::platform
