#pragma once
// A message box: a small window centred on the screen with a text and its OK button. Enter,
// Escape, Space, a click on OK or closing the window dismisses it; then `dismissed` runs and the
// box frees itself. It does not wait: the caller goes on and hears of the dismissal later.
#include <functional>
#include <string>

namespace th {

class Form;

// The text's lines are separated by "\n".
Form& showMessage(const std::string& caption, const std::string& text, std::function<void()> dismissed = nullptr);

}  // namespace th
