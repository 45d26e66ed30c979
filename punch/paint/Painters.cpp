// The screens of the modes, painted by the screen painter on this form's components.
#include "punch/Employee.h"

void TEmployee::DrawMainElements() { Painter.DrawMainElements(); }
// Both screens set the prompt's label again (the password prompt, the thank-you title).
void TEmployee::DrawPassElements() {
  FPasswordLockShown = false;
  Painter.DrawPassElements();
}
void TEmployee::DrawThankYouElements() {
  FPasswordLockShown = false;
  Painter.DrawThankYouElements();
}
void TEmployee::DrawActivityElements() { Painter.DrawActivityElements(); }
void TEmployee::DrawLocationElements() { Painter.DrawLocationElements(); }
void TEmployee::DrawBinElements() { Painter.DrawBinElements(); }
void TEmployee::DrawSKUElements() {
  // The SKU screen empties the checklist's answers, and so the answers typed go with them.
  entry.answerDigits.clear();
  Painter.DrawSKUElements();
}
void TEmployee::DrawQuantityElements() { Painter.DrawQuantityElements(); }
void TEmployee::DrawPartialElements() { Painter.DrawPartialElements(); }
void TEmployee::DrawChooseChecklistElements() { Painter.DrawChooseChecklistElements(); }
void TEmployee::DrawChecklistElements() { Painter.DrawChecklistElements(); }
void TEmployee::ClearLabels(int first) { Painter.ClearLabels(first); }

void TEmployee::SupervisorViewReturned(const std::string& menuCode) {
  THMain->LogEventQuiet("[SUP] Returned From View: [" + this->menuCode() + "] -> [" + menuCode + "]");
  setMenuCode(menuCode);
  DrawSuperElements();
}

std::string TEmployee::menuCode() const { return Supervisor.code ? Supervisor.code() : std::string(); }

void TEmployee::setMenuCode(const std::string& code) {
  if (Supervisor.setCode) Supervisor.setCode(code);
}

void TEmployee::DrawSuperElements() {
  if (Supervisor.draw) Supervisor.draw();
}
