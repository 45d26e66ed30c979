// The calibration overlay's fades. Nothing writes the grid's values: they keep their design texts.
// Its translucency is drawn by the platform over the line screen beneath (renderScreen), not left to
// a window opacity.
#include "packing/ScaleStatus.h"

#include <algorithm>

#include "platform/sys/Clock.h"
#include "platform/ui/Keys.h"

th::Form* ScaleStatus = nullptr;

TScaleStatus* scaleStatus() { return dynamic_cast<TScaleStatus*>(ScaleStatus); }

TScaleStatus::TScaleStatus() : th::Form("ScaleStatus") {
  enterFrontForm({&ScaleStatus, name(), true, true});
  ScaleStatus = this;
  on("FormShow", th::NotifyHandler([this] { FormShow(); }));
  on("FormKeyDown", th::KeyHandler([this](uint16_t& k, th::ShiftState s) { FormKeyDown(k, s); }));
  on("Timer1Timer", th::NotifyHandler([this] { Timer1Timer(); }));
  bindEvents();
  FadeOut.setInterval(FadeStepMs);
  FadeOut.onTimer = [this] { fadeOutStep(); };
  HideAfterFade.onTimer = [this] {
    HideAfterFade.setEnabled(false);
    hide();
  };
}

TScaleStatus::~TScaleStatus() {
  if (ScaleStatus == this) ScaleStatus = nullptr;
}

void TScaleStatus::FormShow() {
  setKeyPreview(true);
  setBounds(0, 0, 1024, 768);
  FadeIn.setEnabled(true);
}

void TScaleStatus::Timer1Timer() {
  if (alphaBlendValue() >= FullOpacity) {
    FadeIn.setEnabled(false);
    return;
  }
  setAlphaBlendValue(std::min(alphaBlendValue() + FadeStep, FullOpacity));
  invalidate();
}

// Every key is the overlay's: the one that dismisses it does not go on to the line screen beneath.
// A keypad divide while it fades out brings it back (the user's "/" is never lost with the window).
void TScaleStatus::FormKeyDown(uint16_t& key, th::ShiftState) {
  const uint16_t k = key;
  key = 0;
  if (FadeOut.enabled()) {
    if (k != th::vk::Divide) return;
    FadeOut.setEnabled(false);
    FadeIn.setEnabled(true);
    return;
  }
  if (k == th::vk::Divide) {
    setAlphaBlendValue(alphaBlendValue() == HalfOpacity ? FullOpacity : HalfOpacity);
    invalidate();
    return;
  }
  fadeOut();
}

// The fade-in stops first so that it cannot bring the hidden overlay back to full opacity behind the
// user's back. The steps run on a timer, so keys typed meanwhile come to the overlay while it still
// shows, and keep to the clock: where painting the blended screen takes longer than a step (a large
// kiosk screen), the steps it overran are left out rather than the fade drawn out.
void TScaleStatus::fadeOut() {
  FadeIn.setEnabled(false);
  FFadeOutStart = th::clock().monotonicMs();
  FFadeOutFrom = alphaBlendValue();
  FFadeOutSteps = 0;
  fadeOutStep();
  if (alphaBlendValue() > 0) FadeOut.setEnabled(true);
}

void TScaleStatus::fadeOutStep() {
  const int64_t due = (th::clock().monotonicMs() - FFadeOutStart) / FadeStepMs + 1;
  FFadeOutSteps = std::max(FFadeOutSteps + 1, due);
  setAlphaBlendValue(static_cast<int>(std::max<int64_t>(FFadeOutFrom - FadeStep * FFadeOutSteps, 0)));
  repaint();
  if (alphaBlendValue() > 0) return;
  // The last step is seen for a step's time too.
  FadeOut.setEnabled(false);
  FHideAt = FFadeOutStart + FFadeOutSteps * FadeStepMs;
  HideAfterFade.setInterval(static_cast<int>(std::max<int64_t>(FHideAt - th::clock().monotonicMs(), 1)));
  HideAfterFade.setEnabled(true);
}
