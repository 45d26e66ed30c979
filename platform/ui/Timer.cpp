#include "platform/ui/Timer.h"

#include <algorithm>

#include "platform/sys/Clock.h"

namespace th {

namespace {
uint64_t g_order = 0;
}

Timer::Timer(std::string name, Form* owner) : Component(std::move(name), owner), order_(++g_order) {
  restart();
  app().addTimer(this);
}

Timer::~Timer() {
  *alive_ = false;
  app().removeTimer(this);
}

void Timer::restart() {
  due_ = clock().monotonicMs() + std::max(interval_, 1);
  app().timerChanged();
}

void Timer::setInterval(int ms) {
  if (ms == interval_) return;
  interval_ = ms;
  if (enabled_) restart();
}

void Timer::setEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  if (on) restart();
}

void Timer::unhold() {
  if (holds_ > 0 && --holds_ == 0 && enabled_) restart();
}

void Timer::fire() {
  // The next interval counts from now, so a late or long handler never causes a burst.
  due_ = clock().monotonicMs() + std::max(interval_, 1);
  if (!armed()) return;
  running_ = true;
  auto alive = alive_;                // the handler may free the form that owns this timer
  std::function<void()> h = onTimer;  // ... or rebind the event
  app().dispatch(name() + ".OnTimer", h);
  if (*alive) running_ = false;
}

bool Timer::bindEvent(const std::string& event, Form& form, const std::string& handler) {
  if (event != "OnTimer") return false;
  onTimer = form.handler<NotifyHandler>(handler);
  return true;
}

}  // namespace th
