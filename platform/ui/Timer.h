#pragma once
// A form's timer: fires OnTimer every `interval` ms while enabled. Enabling it (or changing the
// interval) restarts the interval. A handler that runs long or waits is never re-entered by its own
// timer; a handler that throws leaves the timer running.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/ui/Form.h"

namespace th {

class Timer : public Component, public Bindable {
 public:
  Timer(std::string name, Form* owner);
  ~Timer() override;
  const char* kind() const override { return "Timer"; }

  int interval() const { return interval_; }
  void setInterval(int ms);
  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  bool running() const { return running_; }  // its handler is running now
  // Held back: while a hold lasts the timer never fires, whatever enables or restarts it meanwhile;
  // when the last hold ends an enabled timer starts a fresh interval. Holds nest.
  void hold() { ++holds_; }
  void unhold();
  bool held() const { return holds_ > 0; }
  // Enabled, with a positive interval and a handler, not held: only such a timer is scheduled.
  bool armed() const { return enabled_ && interval_ > 0 && onTimer != nullptr && holds_ == 0; }

  std::function<void()> onTimer;
  bool bindEvent(const std::string& event, Form& form, const std::string& handler) override;

  // For Application.
  int64_t due() const { return due_; }
  uint64_t order() const { return order_; }
  void fire();

 private:
  int interval_ = 1000;
  bool enabled_ = true;
  bool running_ = false;
  int holds_ = 0;
  int64_t due_ = 0;
  uint64_t order_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  void restart();
};

}  // namespace th
