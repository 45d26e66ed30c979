#pragma once
// The punch screen's labels that serve under another role than their design name says, bound by
// role (design names in forms/Employee.json). The punch screen is made of them and every painter
// binds them on the form it paints, so both reach them by the role they play.
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

namespace punch {

struct ScreenLabels {
  explicit ScreenLabels(th::Form& screen)
      : PasswordPrompt(screen.component<th::Label>("PasswordText")),
        PasswordStars(screen.component<th::Label>("PasswordDisplay")),
        ThankYouInfo(screen.component<th::Label>("ThankYouInfo")) {}
  ScreenLabels(const ScreenLabels&) = delete;
  ScreenLabels& operator=(const ScreenLabels&) = delete;

  // Two labels of the design serve two screens each: the password prompt is the thank-you's title,
  // and the typed password's stars are the thank-you's worker name.
  th::Label& PasswordPrompt;
  th::Label& ThankYouTitle = PasswordPrompt;
  th::Label& PasswordStars;
  th::Label& ThankYouName = PasswordStars;
  // The thank-you's summary of what was recorded.
  th::Label& ThankYouInfo;
};

}  // namespace punch
