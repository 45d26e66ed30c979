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
void TScaleStatus::FormKeyDown(uint16_t& key, th::ShiftState) {
  const uint16_t k = key;
  key = 0;
  if (k == th::vk::Divide) {
    setAlphaBlendValue(alphaBlendValue() == HalfOpacity ? FullOpacity : HalfOpacity);
    invalidate();
    return;
  }
  fadeOut();
}

// In the key handler itself, as the overlay always did; the fade-in stops first so that it cannot
// bring the hidden overlay back to full opacity behind the user's back. The steps keep to the clock:
// where painting the blended screen takes longer than a step (a large kiosk screen), the steps it
// overran are left out rather than the fade drawn out.
void TScaleStatus::fadeOut() {
  FadeIn.setEnabled(false);
  th::Clock& clock = th::clock();
  const int64_t start = clock.monotonicMs();
  const int from = alphaBlendValue();
  for (int64_t steps = 1; alphaBlendValue() > 0; ++steps) {
    steps = std::max(steps, (clock.monotonicMs() - start) / FadeStepMs + 1);
    setAlphaBlendValue(static_cast<int>(std::max<int64_t>(from - FadeStep * steps, 0)));
    repaint();  // no message runs while the fade sleeps: each step is painted here
    clock.sleepUntil(start + steps * FadeStepMs);
  }
  hide();
}
