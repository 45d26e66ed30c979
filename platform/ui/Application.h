#pragma once
// The one GUI thread: its timers, posted calls, key input and window events. Handlers may wait with
// messages running (wait) and so nest to any depth, as the terminal's handlers always did. Time comes
// from th::clock(): under a VirtualClock a wait(22000) fires every timer due in those 22 s, in due
// order, and returns at once.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace th {

class Form;
class Timer;

// Thrown by a wait that must not go on: the program's end has been asked for, or the view that
// waits was left. It is no fault and no std::exception, so no `catch (const std::exception&)` on
// the way takes it for one; the dispatch point drops it without a report.
struct WaitGivenUp {
  const char* why;
};

// Shift state of a key, as the system's handlers test it.
using ShiftState = uint8_t;
constexpr ShiftState ssShift = 1;
constexpr ShiftState ssAlt = 2;
constexpr ShiftState ssCtrl = 4;

// The size of the primary screen (set by the window back-end when it starts, or by tests).
struct Screen {
  int width = 1024;
  int height = 768;
};
Screen& screen();

// What the window back-end (platform/ui/qt) offers the loop. Without one the program is headless:
// forms exist, render and take keys, but have no window.
class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  virtual void formShown(Form& form) = 0;
  virtual void formHidden(Form& form) = 0;
  virtual void formRaised(Form& form) = 0;
  virtual void formChanged(Form& form) = 0;  // needs a repaint, or moved or resized
  // Paints the form's window now, running no message; a back-end that cannot repaints later.
  virtual void formRepaintNow(Form& form) { formChanged(form); }
  virtual void formDestroyed(Form& form) = 0;
  virtual void processEvents() = 0;              // delivers pending window events; never blocks
  virtual void waitForEvents(int64_t maxMs) = 0;  // blocks at most maxMs, less when an event or wake() comes
  virtual void wake() = 0;                        // from any thread
};

class Application {
 public:
  using ExceptionHook = std::function<void(std::exception_ptr, const std::string& where)>;

  static Application& instance();

  // Runs fn on the GUI thread at the next processMessages(); callable from any thread.
  void post(std::function<void()> fn);
  // The same, at the first pass that no wait encloses (the outermost loop's): for a call that would
  // take away what a waiting handler still uses (a report's reset of the screen), which so waits for
  // every wait it fell into to end.
  void postOutsideWaits(std::function<void()> fn);
  // Queues a key for the front form (from any thread); it arrives (keyDown) at the next processMessages().
  void postKey(uint16_t key, ShiftState shift = 0);
  // A key arrives (GUI thread). Every key joins one queue and is handed on in the order of arrival,
  // each to the form in front when its turn comes (its OnKeyDown, as with key preview). Its turn
  // comes once the keys before it have been handled: a key arriving while another is handled (its
  // handler waits with messages running) or while a KeyHold stands waits for that to end. A quit key
  // (the front form's onEndKey takes it) asks for the end as it arrives, without waiting its turn.
  void keyDown(uint16_t key, ShiftState shift = 0);
  // Drops every key not yet handed on (posted, or waiting its turn); returns how many. Keys still
  // inside the window system's own queue are not reached.
  int flushKeys();

  // One pass: due timers in due order, then the posted calls and keys queued before the pass, then
  // window events. True when anything ran.
  bool processMessages();
  // Lets messages run for ms milliseconds (returns early once terminated).
  void wait(int64_t ms);
  // The same for a wait whose caller goes on to act (write, show, reset): once the end is asked for
  // it throws WaitGivenUp instead of returning, so nothing is done after the end.
  void waitOrGiveUp(int64_t ms);
  // Throws WaitGivenUp once the end is asked for; takes an end asked to be taken (askToEnd) first
  // when this is a point that may take it.
  void giveUpIfEnding();
  // Some handler now waits in waitOrGiveUp: an end asked for now costs it nothing it holds.
  bool inWaitThatGivesUp() const { return givingUpDepth_ > 0; }
  // Blocks for ms milliseconds; no message runs.
  void sleep(int64_t ms);
  // Runs messages until terminate().
  void run();
  // Asks for the end: every wait returns, and from now on no timer, posted call, key or poller
  // runs (window events still flow).
  void terminate();
  bool terminated() const { return terminated_.load(); }
  // An end to be taken where everything that let messages run can give up, never inside a plain
  // wait whose caller would go on after it (a stop key, a stop signal): `take` (which ends the
  // program, terminate()) runs once, at a pass of the outermost loop or of a waitOrGiveUp with no
  // plain wait between, or at giveUpIfEnding() there; a key being handled must be waiting in
  // waitOrGiveUp. The first ask is kept.
  void askToEnd(std::function<void()> take);
  bool endAsked() const;
  // Polled at every such point before an ask is looked for, so a source that is polled rather than
  // posted (a stop signal remembered by its handler) is asked and taken there and then.
  void setEndSource(std::function<void()> poll) { endSource_ = std::move(poll); }

  // The one dispatch point: every event handler runs through here. What escapes goes to the hook
  // (default: one line on stderr) and the loop goes on; a WaitGivenUp ends the handler quietly.
  void dispatch(const std::string& where, const std::function<void()>& fn);
  void setExceptionHook(ExceptionHook hook);  // empty restores the default

  // Something the loop asks on every pass whether it has input (a serial port's waiting bytes, say);
  // it runs its handlers itself, through dispatch, and answers whether anything ran. Ids are never
  // reused; removing one inside a pass is allowed.
  int addPoller(std::function<bool()> poll);
  void removePoller(int id);

  // Frees a form once no handler can be running on it any more: at the end of the outermost loop
  // pass. Its OnDestroy runs just before. A form deleted by other means first is simply dropped.
  void release(Form* f);

  // Monotonic time (th::clock()) of the last loop pass, for the hang watchdog; any thread.
  int64_t lastLoopActivityMs() const { return lastActivity_.load(); }
  // Depth of nested message loops now running (0 outside any wait/run).
  int loopDepth() const { return depth_; }
  // A key is being delivered (its handling may be waiting with messages running).
  bool handlingKey() const { return keyDepth_ > 0; }
  // Keys that have arrived and wait for their turn.
  size_t keysWaiting() const { return turns_.size(); }

  // The window system tells when a form shown has reached the screen (its first frame since the
  // show); the hook hears it at the next loop pass, with the form's name and the milliseconds since
  // the last key began, so a program can log how long a key took to show what it opened (nothing is
  // heard before the first key).
  using FirstFrameHook = std::function<void(const std::string& form, int64_t msSinceKey)>;
  void setFirstFrameHook(FirstFrameHook hook) { firstFrameHook_ = std::move(hook); }
  void firstFrameShown(const Form& f);

  // Forms, front first among the visible ones.
  const std::vector<Form*>& forms() const { return forms_; }
  Form* activeForm() const;  // the front visible form, or nullptr
  Form* mainForm() const { return mainForm_; }
  void setMainForm(Form* f) { mainForm_ = f; }

  void setWindowSystem(WindowSystem* ws);
  WindowSystem* windowSystem() const { return windows_.load(); }

  // Clears queued calls and keys, the terminated flag and the exception hook (between tests).
  void resetForTest();

  // For Form and Timer.
  void addForm(Form* f);
  void removeForm(Form* f);
  void raiseForm(Form* f);    // to the front of the z-order, telling the forms whose activation changed
  void moveToFront(Form* f);  // the same, telling nobody
  void addTimer(Timer* t);
  void removeTimer(Timer* t);
  void timerChanged();  // a timer's schedule moved; wakes a blocked loop

 private:
  Application() = default;
  friend class KeyHold;
  // Hands the waiting keys on, one by one, unless a key is being handled or a hold stands.
  void handKeysOn();
  bool fireDueTimers();
  int64_t nextTimerDue() const;  // INT64_MAX when none
  bool hasQueued();
  void blockUntil(int64_t deadlineMs);
  bool pass(bool callerGivesUp);
  void waitFor(int64_t ms, bool givesUp);
  bool mayTakeEnd() const;
  void takeAskedEnd();

  void freeReleased();

  std::vector<Timer*> timers_;
  std::vector<std::pair<int, std::function<bool()>>> pollers_;
  int nextPoller_ = 1;
  std::vector<Form*> released_;
  std::vector<Form*> forms_;  // z-order, front first
  Form* mainForm_ = nullptr;
  std::atomic<WindowSystem*> windows_{nullptr};  // read by post() from any thread
  ExceptionHook hook_;
  std::atomic<bool> terminated_{false};
  std::atomic<int64_t> lastActivity_{0};
  int depth_ = 0;
  int keyDepth_ = 0;
  int givingUpDepth_ = 0;
  int keyHolds_ = 0;
  int handlers_ = 0;  // handlers running (dispatched), however deep
  int givingUpKeyDepth_ = 0;  // keyDepth_ where the innermost waitOrGiveUp began
  int plainWaits_ = 0;  // waits running whose caller goes on after them (not waitOrGiveUp, not the outermost)
  std::function<void()> endSource_;
  std::function<void()> askedEnd_;  // GUI thread
  std::optional<int64_t> lastKeyMs_;  // none before the first key
  FirstFrameHook firstFrameHook_;

  struct Key {
    uint16_t key;
    ShiftState shift;
  };
  std::mutex qm_;
  std::condition_variable qcv_;
  std::deque<std::function<void()>> posted_;
  std::deque<std::function<void()>> postedOutsideWaits_;
  std::deque<Key> keys_;   // posted, not yet arrived
  std::deque<Key> turns_;  // arrived, waiting for their turn (GUI thread only)
};

// While one stands, the keys that arrive wait their turn as they do behind a key being handled: a
// handler that is no key's (a device's event) but whose work the keys must not cut into. At its
// end the keys are handed on, in order, to the form then in front.
class KeyHold {
 public:
  KeyHold();
  ~KeyHold();
  KeyHold(const KeyHold&) = delete;
  KeyHold& operator=(const KeyHold&) = delete;

 private:
  int unwinding_;
};

inline Application& app() { return Application::instance(); }

}  // namespace th
