// The calibration overlay's fades. Nothing writes the grid's values: they keep their design texts.
// Its translucency is drawn by the platform over the line screen beneath (renderScreen), not left to
// a window opacity.
#include "packing/ScaleStatus.h"

#include <algorithm>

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
// bring the hidden overlay back to full opacity behind the user's back.
void TScaleStatus::fadeOut() {
  FadeIn.setEnabled(false);
  while (alphaBlendValue() > 0) {
    setAlphaBlendValue(std::max(alphaBlendValue() - FadeStep, 0));
    repaint();  // no message runs while the fade sleeps: each step is painted here
    th::app().sleep(FadeStepMs);
  }
  hide();
}
