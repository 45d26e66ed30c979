#include "platform/ui/Application.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <typeinfo>

#include "platform/sys/Clock.h"
#include "platform/ui/Form.h"
#include "platform/ui/Timer.h"
#include "platform/ui/Windows.h"

namespace th {

namespace {
// Counts a nesting level for as long as it lasts, however it is left.
struct Nested {
  int& depth;
  explicit Nested(int& d) : depth(++d) {}
  ~Nested() { --depth; }
  Nested(const Nested&) = delete;
  Nested& operator=(const Nested&) = delete;
};

// The same for a level that counts only when `counts`.
struct NestedIf {
  int* depth;
  NestedIf(int& d, bool counts) : depth(counts ? &d : nullptr) {
    if (depth) ++*depth;
  }
  ~NestedIf() {
    if (depth) --*depth;
  }
  NestedIf(const NestedIf&) = delete;
  NestedIf& operator=(const NestedIf&) = delete;
};
}  // namespace

Screen& screen() {
  static Screen s;
  return s;
}

Application& Application::instance() {
  static Application a;
  return a;
}

void Application::post(std::function<void()> fn) {
  {
    std::lock_guard<std::mutex> g(qm_);
    posted_.push_back(std::move(fn));
  }
  qcv_.notify_all();
  if (WindowSystem* ws = windows_.load()) ws->wake();
}

void Application::postOutsideWaits(std::function<void()> fn) {
  {
    std::lock_guard<std::mutex> g(qm_);
    postedOutsideWaits_.push_back(std::move(fn));
  }
  qcv_.notify_all();
  if (WindowSystem* ws = windows_.load()) ws->wake();
}

void Application::postKey(uint16_t key, ShiftState shift) {
  {
    std::lock_guard<std::mutex> g(qm_);
    keys_.push_back({key, shift});
  }
  qcv_.notify_all();
  if (WindowSystem* ws = windows_.load()) ws->wake();
}

void Application::keyDown(uint16_t key, ShiftState shift) {
  // A quit key asks for the end as it comes: queued behind a worker's key retrying an outage, it
  // would end the program only once his countdown is over.
  if (Form* f = activeForm(); f && f->onEndKey && !terminated()) {
    bool asked = false;
    dispatch(f->name() + ".OnEndKey", [&] { asked = f->onEndKey(key, shift); });
    if (asked) return;
  }
  turns_.push_back({key, shift});
  handKeysOn();
}

void Application::handKeysOn() {
  // The key being handled, or the hold, hands the keys behind it on once it is over.
  if (keyDepth_ > 0 || keyHolds_ > 0) return;
  while (!turns_.empty() && !terminated()) {
    const Key k = turns_.front();
    turns_.pop_front();
    // Read at the key's turn: the key before it may have opened a view or gone back from one.
    Form* f = activeForm();
    if (!f) continue;
    lastKeyMs_ = clock().monotonicMs();
    const Nested nested{keyDepth_};
    uint16_t key = k.key;
    dispatch(f->name() + ".OnKeyDown", [&] { f->keyDown(key, k.shift); });
  }
}

KeyHold::KeyHold() : unwinding_(std::uncaught_exceptions()) { ++app().keyHolds_; }

KeyHold::~KeyHold() {
  Application& a = app();
  --a.keyHolds_;
  // Left by an exception: the keys are handed on from the loop rather than from inside the unwinding.
  if (std::uncaught_exceptions() > unwinding_) a.post([] { app().handKeysOn(); });
  else a.handKeysOn();
}

void Application::firstFrameShown(const Form& f) {
  if (!firstFrameHook_ || !lastKeyMs_) return;  // before any key: nothing opened it
  // Heard outside the paint: the hook may log, and logging lets messages run.
  post([hook = firstFrameHook_, name = f.name(), ms = clock().monotonicMs() - *lastKeyMs_] { hook(name, ms); });
}

int Application::flushKeys() {
  std::lock_guard<std::mutex> g(qm_);
  const int n = static_cast<int>(keys_.size() + turns_.size());
  keys_.clear();
  turns_.clear();
  return n;
}

namespace {
std::string describe(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return std::string(typeid(x).name()) + ": " + x.what();
  } catch (...) {
    return "unknown exception";
  }
}
}  // namespace

void Application::dispatch(const std::string& where, const std::function<void()>& fn) {
  const Nested handling{handlers_};
  try {
    fn();
  } catch (const WaitGivenUp&) {
    // The handler's wait was given up on purpose (the end, a view left): nothing to report.
  } catch (...) {
    auto e = std::current_exception();
    try {
      if (hook_)
        hook_(e, where);
      else
        std::fprintf(stderr, "tallyhorn: exception in %s: %s\n", where.c_str(), describe(e).c_str());
    } catch (...) {
      std::fprintf(stderr, "tallyhorn: exception in %s: %s (and the exception hook failed: %s)\n",
                   where.c_str(), describe(e).c_str(), describe(std::current_exception()).c_str());
    }
  }
}

void Application::setExceptionHook(ExceptionHook hook) { hook_ = std::move(hook); }

bool Application::fireDueTimers() {
  int64_t now = clock().monotonicMs();
  std::vector<Timer*> due;
  for (Timer* t : timers_)
    if (t->armed() && !t->running() && t->due() <= now) due.push_back(t);
  std::sort(due.begin(), due.end(), [](Timer* a, Timer* b) {
    return a->due() != b->due() ? a->due() < b->due() : a->order() < b->order();
  });
  bool any = false;
  for (Timer* t : due) {
    // An earlier handler may have stopped, restarted or destroyed this timer.
    if (std::find(timers_.begin(), timers_.end(), t) == timers_.end()) continue;
    if (!t->armed() || t->running() || t->due() > now) continue;
    t->fire();
    any = true;
  }
  return any;
}

int64_t Application::nextTimerDue() const {
  int64_t next = INT64_MAX;
  for (Timer* t : timers_)
    if (t->armed() && !t->running()) next = std::min(next, t->due());
  return next;
}

bool Application::hasQueued() {
  std::lock_guard<std::mutex> g(qm_);
  return !posted_.empty() || !keys_.empty() || (handlers_ == 0 && !postedOutsideWaits_.empty());
}

bool Application::mayTakeEnd() const {
  // Every wait between here and the outermost loop gives up, and a key being handled is itself
  // waiting in one of them.
  return plainWaits_ == 0 && (keyDepth_ == 0 || (givingUpDepth_ > 0 && givingUpKeyDepth_ == keyDepth_));
}

void Application::takeAskedEnd() {
  if (endSource_) dispatch("end source", endSource_);
  if (!askedEnd_ || terminated()) return;
  const std::function<void()> take = std::move(askedEnd_);
  askedEnd_ = nullptr;
  dispatch("asked end", take);
}

void Application::askToEnd(std::function<void()> take) {
  if (askedEnd_ || terminated()) return;
  askedEnd_ = std::move(take);
  timerChanged();  // a blocked loop wakes to take it
}

bool Application::endAsked() const { return askedEnd_ != nullptr || terminated(); }

bool Application::processMessages() { return pass(handlers_ == 0); }

bool Application::pass(bool callerGivesUp) {
  lastActivity_.store(clock().monotonicMs());
  const Nested nested{depth_};
  const NestedIf plain{plainWaits_, !callerGivesUp};
  const bool outermost = handlers_ == 0;
  if (callerGivesUp && !terminated() && mayTakeEnd()) takeAskedEnd();

  // After the end is asked for nothing new starts: a handler started now would act on a program
  // that is going.
  if (terminated()) {
    if (WindowSystem* ws = windows_.load()) ws->processEvents();
    return false;
  }
  bool any = fireDueTimers();

  std::deque<std::function<void()>> calls;
  size_t keyCount = 0;
  {
    std::lock_guard<std::mutex> g(qm_);
    calls.swap(posted_);
    // No handler, so no wait, encloses this pass: what had to wait for the waits to end runs now.
    if (outermost) {
      calls.insert(calls.end(), std::make_move_iterator(postedOutsideWaits_.begin()),
                   std::make_move_iterator(postedOutsideWaits_.end()));
      postedOutsideWaits_.clear();
    }
    keyCount = keys_.size();
  }
  for (auto& fn : calls) {
    dispatch("posted call", fn);
    any = true;
  }
  // Keys leave the queue one at a time, so a handler may still flush the ones behind its own.
  for (size_t i = 0; i < keyCount; ++i) {
    Key k;
    {
      std::lock_guard<std::mutex> g(qm_);
      if (keys_.empty()) break;
      k = keys_.front();
      keys_.pop_front();
    }
    keyDown(k.key, k.shift);
    any = true;
  }
  std::vector<int> ids;
  for (const auto& p : pollers_) ids.push_back(p.first);
  for (int id : ids) {
    auto it = std::find_if(pollers_.begin(), pollers_.end(), [id](const auto& p) { return p.first == id; });
    if (it == pollers_.end()) continue;
    auto poll = it->second;  // the poller may remove itself
    bool ran = false;
    dispatch("poller", [&] { ran = poll(); });
    any = any || ran;
  }
  if (WindowSystem* ws = windows_.load()) ws->processEvents();
  // An end a handler of this pass asked for is taken before the caller goes on.
  if (callerGivesUp && askedEnd_ && !terminated() && mayTakeEnd()) takeAskedEnd();
  if (depth_ == 1 && !released_.empty()) {
    freeReleased();
    any = true;
  }
  lastActivity_.store(clock().monotonicMs());
  return any;
}

int Application::addPoller(std::function<bool()> poll) {
  pollers_.emplace_back(nextPoller_, std::move(poll));
  return nextPoller_++;
}

void Application::removePoller(int id) {
  pollers_.erase(std::remove_if(pollers_.begin(), pollers_.end(), [id](const auto& p) { return p.first == id; }),
                 pollers_.end());
}

void Application::release(Form* f) {
  if (std::find(released_.begin(), released_.end(), f) == released_.end()) released_.push_back(f);
}

void Application::freeReleased() {
  while (!released_.empty()) {
    Form* f = released_.front();
    released_.erase(released_.begin());
    f->fireDestroy();
    delete f;  // its destructor takes it out of every list here
  }
}

void Application::blockUntil(int64_t deadlineMs) {
  Clock& c = clock();
  if (c.isVirtual()) {
    c.sleepUntil(deadlineMs);
    return;
  }
  int64_t left = deadlineMs - c.monotonicMs();
  if (left <= 0) return;
  if (WindowSystem* ws = windows_.load()) {
    ws->waitForEvents(left);
    return;
  }
  std::unique_lock<std::mutex> g(qm_);
  qcv_.wait_for(g, std::chrono::milliseconds(left), [&] {
    return !posted_.empty() || !keys_.empty() || (handlers_ == 0 && !postedOutsideWaits_.empty()) || terminated_.load();
  });
}

void Application::wait(int64_t ms) { waitFor(ms, false); }

void Application::waitFor(int64_t ms, bool givesUp) {
  const int64_t deadline = clock().monotonicMs() + std::max<int64_t>(ms, 0);
  // A wait no handler encloses has nobody to go on after it.
  givesUp = givesUp || handlers_ == 0;
  for (;;) {
    pass(givesUp);
    if (terminated()) return;
    int64_t now = clock().monotonicMs();
    if (now >= deadline) return;
    if (hasQueued()) continue;
    if (givesUp && askedEnd_ && mayTakeEnd()) continue;
    if (nextTimerDue() <= now) continue;
    // Under real time wake at least every 50 ms so window events pumped by nobody else still flow.
    int64_t next = std::min(deadline, nextTimerDue());
    if (!clock().isVirtual() && windows_) next = std::min(next, now + 50);
    blockUntil(next);
  }
}

void Application::waitOrGiveUp(int64_t ms) {
  giveUpIfEnding();
  {
    const Nested nested{givingUpDepth_};
    const int keyDepthBefore = givingUpKeyDepth_;
    givingUpKeyDepth_ = keyDepth_;
    struct Restore {
      int& at;
      int was;
      ~Restore() { at = was; }
    } restore{givingUpKeyDepth_, keyDepthBefore};
    waitFor(ms, true);
  }
  giveUpIfEnding();
}

void Application::giveUpIfEnding() {
  if (!terminated() && mayTakeEnd()) takeAskedEnd();
  if (terminated()) throw WaitGivenUp{"the program is ending"};
}

void Application::sleep(int64_t ms) {
  // The screen shows what the wait began with, not the picture before it.
  paintPendingWindows();
  clock().sleepUntil(clock().monotonicMs() + std::max<int64_t>(ms, 0));
}

void Application::run() {
  while (!terminated()) {
    pass(true);
    if (terminated()) break;
    if (hasQueued()) continue;
    if (askedEnd_ && mayTakeEnd()) continue;
    int64_t now = clock().monotonicMs();
    int64_t next = nextTimerDue();
    if (next <= now) continue;
    if (clock().isVirtual() && next == INT64_MAX && !windows_) {
      // Nothing can ever happen: a virtual loop with no timer and no window would spin forever.
      std::fprintf(stderr, "tallyhorn: message loop has nothing left to run; ending it\n");
      return;
    }
    blockUntil(std::min(next, now + 1000));
  }
}

void Application::terminate() {
  terminated_.store(true);
  qcv_.notify_all();
  if (WindowSystem* ws = windows_.load()) ws->wake();
}

Form* Application::activeForm() const {
  for (Form* f : forms_)
    if (f->visible()) return f;
  return nullptr;
}

void Application::setWindowSystem(WindowSystem* ws) { windows_ = ws; }

void Application::resetForTest() {
  {
    std::lock_guard<std::mutex> g(qm_);
    posted_.clear();
    postedOutsideWaits_.clear();
    keys_.clear();
  }
  turns_.clear();
  keyHolds_ = 0;
  askedEnd_ = nullptr;
  endSource_ = nullptr;
  terminated_.store(false);
  hook_ = nullptr;
  firstFrameHook_ = nullptr;
}

void Application::addForm(Form* f) {
  forms_.push_back(f);  // created hidden, behind the others
  if (!mainForm_) mainForm_ = f;
}

void Application::removeForm(Form* f) {
  released_.erase(std::remove(released_.begin(), released_.end(), f), released_.end());
  Form* before = activeForm();
  forms_.erase(std::remove(forms_.begin(), forms_.end(), f), forms_.end());
  if (mainForm_ == f) mainForm_ = nullptr;
  if (WindowSystem* ws = windows_.load()) ws->formDestroyed(*f);
  Form* after = activeForm();
  if (before == f && after) after->activated();
}

void Application::moveToFront(Form* f) {
  auto it = std::find(forms_.begin(), forms_.end(), f);
  if (it == forms_.end()) return;
  forms_.erase(it);
  forms_.insert(forms_.begin(), f);
}

void Application::raiseForm(Form* f) {
  Form* before = activeForm();
  moveToFront(f);
  Form* after = activeForm();
  if (after != before) {
    if (before) before->deactivated();
    if (after) after->activated();
  }
}

void Application::addTimer(Timer* t) { timers_.push_back(t); }

void Application::removeTimer(Timer* t) { timers_.erase(std::remove(timers_.begin(), timers_.end(), t), timers_.end()); }

void Application::timerChanged() {
  qcv_.notify_all();
  if (WindowSystem* ws = windows_.load()) ws->wake();
}

}  // namespace th
