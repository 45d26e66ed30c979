/*
 * Builds a message box at run time from a JSON design: a word-wrapped label as tall as the text's
 * lines, with an OK panel centred below it. The handlers the design names are registered with on()
 * before bindEvents binds them. The form is then shown and returned at once, without waiting.
 * Closing it frees the form and posts the dismissal callback to the application.
 */
#include "platform/ui/MessageBox.h"

#include <algorithm>
#include <memory>

#include "platform/ui/Application.h"
#include "platform/ui/Form.h"
#include "platform/ui/Keys.h"

namespace th {

namespace {
constexpr int kWidth = 420, kButtonHeight = 28, kLineHeight = 13, kMargin = 16;
}  // namespace

Form& showMessage(const std::string& caption, const std::string& text, std::function<void()> dismissed) {
  // The box is sized by line count. For example, "a\nb" makes 2 lines and 26 pixels of text, so
  // the height is 16+26+16+28+16 = 102.
  const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
  const int textHeight = lines * kLineHeight;
  const int height = kMargin + textHeight + kMargin + kButtonHeight + kMargin;
  const nlohmann::json font = {{"name", "Tahoma"}, {"size", 9}, {"color", "clBlack"}};
  const nlohmann::json design = {
      {"caption", caption},
      {"borderStyle", "dialog"},
      {"position", "screenCenter"},
      {"left", std::max(0, (screen().width - kWidth) / 2)},
      {"top", std::max(0, (screen().height - height) / 2)},
      {"width", kWidth},
      {"height", height},
      {"color", "clBtnFace"},
      {"keyPreview", true},
      {"OnKeyDown", "FormKeyDown"},
      {"OnClose", "FormClose"},
      {"components",
       {{{"name", "Text"},
         {"kind", "Label"},
         {"left", kMargin},
         {"top", kMargin},
         {"width", kWidth - 2 * kMargin},
         {"height", textHeight},
         {"caption", text},
         {"transparent", true},
         {"wordWrap", true},
         {"font", font}},
        {{"name", "OK"},
         {"kind", "Panel"},
         {"left", (kWidth - 88) / 2},
         {"top", height - kMargin - kButtonHeight},
         {"width", 88},
         {"height", kButtonHeight},
         {"caption", "OK"},
         {"color", "clSilver"},
         {"font", font},
         {"OnClick", "OKClick"}}}}};
  // No one else deletes the box: it frees itself when the close handler sets CloseAction::Free.
  auto* box = new Form("MessageBox", design);
  auto done = std::make_shared<std::function<void()>>(std::move(dismissed));
  box->on("FormKeyDown", KeyHandler([box](uint16_t& key, ShiftState) {
            if (key == vk::Return || key == vk::Escape || key == vk::Space) {
              key = 0;
              box->close();
            }
          }));
  box->on("OKClick", NotifyHandler([box] { box->close(); }));
  box->on("FormClose", CloseHandler([done](CloseAction& a) {
            a = CloseAction::Free;
            // An empty callback is skipped. A set one is posted to the application to run later,
            // not called during close.
            if (*done) app().post(*done);
          }));
  box->bindEvents();
  box->show();
  return *box;
}

}  // namespace th
