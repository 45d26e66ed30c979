/*
 * Sets up the process-wide state a headless test runs in and takes it down again: a fresh
 * temporary folder as the drive root, the fixture's virtual clock installed as the program's
 * clock, site settings whose "root" is that folder, and a reset application with the form designs
 * registered. Key helpers call app().keyDown and then let the message loop run, so handlers have
 * finished before the test looks. typeAtPace instead hands keys in from a poller inside the loop,
 * timed by the clock. Snapshots render a form to a PNG named after the running gtest test, and
 * Later fires a one-shot timer owned by a hidden form.
 */
#include "tests/support/Terminal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "forms/Embedded.h"
#include "platform/sys/Paths.h"
#include "platform/sys/Settings.h"
#include "platform/ui/Form.h"
#include "platform/ui/Render.h"
#include "platform/ui/Timer.h"

namespace th::test {

namespace {

SystemTime localTime(const std::string& text) {
  LocalTime lt;
  // Throws rather than falling back to some default, so a mistyped time fails the test instead of
  // starting the clock elsewhere.
  if (!parseLocal(text, lt)) throw std::invalid_argument("not a local date and time: \"" + text + "\"");
  return fromLocal(lt);
}

std::string makeRoot() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "tallyhorn-test-XXXXXX").string();
  // mkdtemp overwrites the trailing XXXXXX in place, which is why the writable data() of the
  // string is passed; on success the folder exists and its name is unique.
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary drive root");
  return tmpl;
}

}  // namespace

Terminal::Terminal(TerminalOptions options)
    : root_(makeRoot()), clock_(localTime(options.start)), settings_(std::move(options.settings)) {
  // A settings value that is not an object (null, say) is replaced, so the "root" assignment below
  // cannot throw; "root" is written last, so it wins over any "root" the options gave.
  if (!settings_.is_object()) settings_ = nlohmann::json::object();
  settings_["root"] = root_;
  SiteSettings::install(settings_);
  setClock(&clock_);
  app().resetForTest();
  forms::registerDesigns();
  screen().width = options.screenWidth;
  screen().height = options.screenHeight;
}

Terminal::~Terminal() {
  // Undoes the constructor in reverse: the application is reset while the virtual clock is still
  // installed, and the error_code form of remove_all keeps a folder that cannot be removed from
  // throwing out of the destructor.
  app().resetForTest();
  setClock(nullptr);
  SiteSettings::install(nlohmann::json::object());
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

std::string Terminal::path(const std::string& windowsPath) const { return mapPath(windowsPath); }

void Terminal::setNow(const std::string& local) { clock_.setNow(localTime(local)); }

void Terminal::mergeSettings(const nlohmann::json& patch) {
  // merge_patch follows JSON Merge Patch: a key set to null is deleted, and nested objects merge.
  // "root" is then reasserted, so no patch can move or delete it.
  settings_.merge_patch(patch);
  settings_["root"] = root_;
  SiteSettings::install(settings_);
}

void Terminal::typeKey(uint16_t vk, ShiftState shift) {
  app().keyDown(vk, shift);
  app().processMessages();
}

void Terminal::typeDigits(const std::string& digits, bool keypad) {
  // Every character is checked before any key is typed, so "12a" types nothing. With keypad, '7'
  // becomes 96 + 7 = 103; on the main row it becomes 48 + 7 = 55.
  for (char c : digits)
    if (c < '0' || c > '9') throw std::invalid_argument("typeDigits: not a digit in \"" + digits + "\"");
  for (char c : digits) typeKey(static_cast<uint16_t>((keypad ? 96 : 48) + (c - '0')));
}

void Terminal::pass(int64_t ms) { app().wait(ms); }

void Terminal::typeAtPace(const std::vector<uint16_t>& keys, int gapMs, int passMs, int afterMs) {
  if (keys.empty()) return;
  // Key i is due at start + i * gapMs. With gapMs 200, keys 0, 1 and 2 are due at +0, +200 and
  // +400, however long the handlers take.
  const int64_t start = th::clock().monotonicMs();
  size_t typed = 0;
  // At the end of every pass, as the window system does: the pass has cost its time, and the keys
  // whose moment has come arrive, the pass of a handler's wait included.
  const int window = app().addPoller([&, passMs, gapMs] {
    // Sleeping on the clock is what makes each pass cost passMs of virtual time, so slow handlers
    // push later keys together into one pass.
    th::clock().sleepUntil(th::clock().monotonicMs() + passMs);
    bool any = false;
    while (typed < keys.size() && start + static_cast<int64_t>(typed) * gapMs <= th::clock().monotonicMs()) {
      const uint16_t key = keys[typed++];  // counted first: the key's handling may run this again
      app().keyDown(key);
      any = true;
    }
    return any;
  });
  // Each wait lets loop passes run the poller. The guard ends the loop after 100000 waits even if
  // the keys are never all delivered.
  for (int guard = 0; typed < keys.size() && guard < 100000; ++guard) app().wait(gapMs);
  // The poller captures typed, keys and start by reference, so it must be removed before this
  // function returns.
  app().removePoller(window);
  app().wait(afterMs);
}

Form* Terminal::frontOrNull() const { return app().activeForm(); }

Form& Terminal::front() const {
  Form* f = frontOrNull();
  if (!f) throw std::runtime_error("no form is showing");
  return *f;
}

std::string Terminal::caption(const std::string& component) const { return caption(front(), component); }

std::string Terminal::caption(const Form& form, const std::string& component) {
  Component* c = form.findComponent(component);
  // A missing component gives null, which fails every cast, so it reaches the "no component" error
  // below and is told apart from a component of a kind that has no caption.
  if (auto* l = dynamic_cast<Label*>(c)) return l->caption();
  if (auto* p = dynamic_cast<Panel*>(c)) return p->caption();
  if (auto* f = dynamic_cast<Form*>(c)) return f->caption();
  if (!c) throw std::runtime_error("form " + form.name() + " has no component \"" + component + "\"");
  throw std::runtime_error("component \"" + component + "\" of form " + form.name() + " has no caption");
}

std::string Terminal::snapshotDir() {
  const char* env = std::getenv("TH_SNAPSHOT_DIR");
  // An empty TH_SNAPSHOT_DIR counts as unset.
  return env && *env ? env : (std::filesystem::current_path() / "snapshots").string();
}

std::string Terminal::snapshot(const std::string& name) const { return snapshot(front(), name); }

std::string Terminal::snapshot(const Form& form, const std::string& name) const {
  std::string prefix;
  if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
    prefix = std::string(info->test_suite_name()) + "." + info->name() + "-";
  // Parameterised tests have '/' in their names, which would otherwise make subfolders;
  // "Keys/Demo" and "Types/0" with name "x" give "Keys_Demo.Types_0-x.png". Outside a test there
  // is no prefix.
  for (char& c : prefix)
    if (c == '/') c = '_';
  std::filesystem::create_directories(snapshotDir());
  std::string file = (std::filesystem::path(snapshotDir()) / (prefix + name + ".png")).string();
  if (!renderScreen(form).savePng(file)) throw std::runtime_error("cannot write snapshot " + file);
  std::printf("snapshot: %s\n", file.c_str());
  std::fflush(stdout);
  return file;
}

// The timer is parented to its own hidden form. Declaration order builds the form first and
// destroys it last, and the pimpl keeps Form and Timer out of the header.
struct Later::Parts {
  Form form{"Later", nlohmann::json::object()};
  Timer timer{"LaterTimer", &form};
};

Later::Later(int ms, std::function<void()> act) : parts_(std::make_unique<Parts>()) {
  Timer& t = parts_->timer;
  t.setInterval(ms);
  t.onTimer = [&t, act = std::move(act)] {
    // Disabled before act runs, so the timer cannot fire a second time even if act itself waits in
    // the message loop.
    t.setEnabled(false);
    act();
  };
  t.setEnabled(true);
}

Later::~Later() = default;

}  // namespace th::test
