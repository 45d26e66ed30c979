// The screens of the modes. Until the screen painters come, every mode shows the black screen panel
// with its mode and the status line.
#include "punch/Employee.h"

void TEmployee::paintStandIn(const std::string& painter) {
  std::lock_guard<std::recursive_mutex> lock(DrawLock);
  THMain->LogEventQuiet("[DRW] " + painter + " Started: " + std::to_string(Panel1.width()) + "x" +
                        std::to_string(Panel1.height()));
  Panel1.setCaption(mode());
  txtStatus.setVisible(true);
  THMain->LogEventQuiet("[DRW] " + painter + " Finished");
}

void TEmployee::DrawMainElements() { paintStandIn("DrawMainElements"); }
void TEmployee::DrawPassElements() { paintStandIn("DrawPassElements"); }
void TEmployee::DrawThankYouElements() { paintStandIn("DrawThankYouElements"); }
void TEmployee::DrawActivityElements() { paintStandIn("DrawActivityElements"); }
void TEmployee::DrawLocationElements() { paintStandIn("DrawLocationElements"); }
void TEmployee::DrawBinElements() { paintStandIn("DrawBinElements"); }
void TEmployee::DrawSKUElements() { paintStandIn("DrawSKUElements"); }
void TEmployee::DrawQuantityElements() { paintStandIn("DrawQuantityElements"); }
void TEmployee::DrawPartialElements() {}  // the partial step shows the location screen as it is
void TEmployee::DrawChooseChecklistElements() { paintStandIn("DrawChooseChecklistElements"); }
void TEmployee::DrawChecklistElements() { paintStandIn("DrawChecklistElements"); }

void TEmployee::DrawSuperElements() {
  if (Supervisor.draw)
    Supervisor.draw();
  else
    paintStandIn("DrawSuperElements");
}
