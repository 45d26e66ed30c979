#pragma once
// TScaleStatus, the scoop calibration overlay: a black translucent sheet over the scoop-line screen
// listing the line's 54 scoops, faded in on show and out on any key but keypad divide.
#include <cstdint>
#include <memory>

#include "host/Host.h"
#include "platform/ui/Form.h"
#include "platform/ui/Timer.h"

// The form while it is made: its slot among the forms in front of the punch screen (host/Host.h).
extern th::Form* ScaleStatus;

class TScaleStatus : public th::Form {
 public:
  TScaleStatus();
  ~TScaleStatus() override;

  void FormShow();
  void FormKeyDown(uint16_t& key, th::ShiftState shift);
  void Timer1Timer();

  // Opacity steps of the fades, and the two levels keypad divide switches between.
  static constexpr int FadeStep = 17;
  static constexpr int FadeStepMs = 25;
  static constexpr int HalfOpacity = 128;
  static constexpr int FullOpacity = 255;

  th::Timer& FadeIn = component<th::Timer>("Timer1");
  th::Timer& FadeOut = static_cast<th::Timer&>(addComponent(std::make_unique<th::Timer>("TimerFadeOut", this)));
  th::Timer& HideAfterFade = static_cast<th::Timer&>(addComponent(std::make_unique<th::Timer>("TimerHide", this)));

 private:
  void fadeOut();
  void fadeOutStep();
  int64_t FFadeOutStart = 0, FFadeOutSteps = 0, FHideAt = 0;
  int FFadeOutFrom = 0;
};

// The overlay global, typed; nullptr while another kind of form (a stand-in) holds it.
TScaleStatus* scaleStatus();
