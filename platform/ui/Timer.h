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
  // Enabled, with a positive interval and a handler: only such a timer is scheduled.
  bool armed() const { return enabled_ && interval_ > 0 && onTimer != nullptr; }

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
  int64_t due_ = 0;
  uint64_t order_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  void restart();
};

}  // namespace th
