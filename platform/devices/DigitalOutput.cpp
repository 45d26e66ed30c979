/*
 * Picks the output that rings the bells and drives its channels through one of three back-ends.
 * digitalOutput() returns an output a test installed, or else builds one from the site settings'
 * "digitalOutput" object on the first call and keeps it; setDigitalOutput(nullptr) drops that one
 * so the next call reads the settings again. Every write checks its channel and level first. The
 * gpiod back-end opens the chip on the first write and requests each line on its channel's first
 * write, keeping both until it is destroyed.
 */
#include "platform/devices/DigitalOutput.h"

#include <atomic>
#include <fstream>

#include "platform/sys/Clock.h"
#include "platform/sys/Settings.h"

#ifdef TH_HAVE_GPIOD
#include <gpiod.h>
#endif

namespace th::devices {

namespace {
// g_lock guards both pointers below; the reference digitalOutput() returns dangles once
// setDigitalOutput(nullptr) resets g_configured.
std::mutex g_lock;
DigitalOutput* g_installed = nullptr;
std::unique_ptr<DigitalOutput> g_configured;

// Only channels 0 to 7 and levels 0 or 1 pass: channel 8 at level 1 throws "no channel 8 level 1",
// even on an output that is not configured.
void checkChannel(int level, int channel) {
  if (channel < 0 || channel > 7 || (level != 0 && level != 1))
    throw OutputError("digital output: no channel " + std::to_string(channel) + " level " + std::to_string(level));
}
}  // namespace

DigitalOutput& digitalOutput() {
  std::lock_guard<std::mutex> g(g_lock);
  if (g_installed) return *g_installed;
  if (!g_configured) {
    const auto settings = th::SiteSettings::current();  // kept alive while j is read
    const auto& j = settings->json();
    g_configured = makeDigitalOutput(j.contains("digitalOutput") ? j["digitalOutput"] : nlohmann::json());
  }
  return *g_configured;
}

void setDigitalOutput(DigitalOutput* d) {
  std::lock_guard<std::mutex> g(g_lock);
  g_installed = d;
  if (!d) g_configured.reset();
}

std::unique_ptr<DigitalOutput> makeDigitalOutput(const nlohmann::json& s) {
  // A missing key reaches here as a null JSON value, which is not an object, so every write of the
  // result throws.
  if (!s.is_object()) return std::make_unique<NoDigitalOutput>("no digital output configured");
  const std::string backend = s.value("backend", "");
  if (backend == "recording") return std::make_unique<RecordingDigitalOutput>(s.value("file", ""));
  if (backend == "gpiod") {
    std::vector<std::string> lines;
    if (s.contains("lines") && s["lines"].is_array())
      for (const auto& l : s["lines"]) lines.push_back(l.is_number() ? std::to_string(l.get<int>()) : l.get<std::string>());
    return std::make_unique<GpiodDigitalOutput>(s.value("chip", "gpiochip0"), lines);
  }
  return std::make_unique<NoDigitalOutput>("unknown digital output back-end \"" + backend + "\"");
}

void NoDigitalOutput::write(int level, int channel) {
  checkChannel(level, channel);
  throw OutputError(why_);
}

// --- libgpiod --------------------------------------------------------------------------------------

#ifdef TH_HAVE_GPIOD
struct GpiodDigitalOutput::Impl {
  gpiod_chip* chip = nullptr;
  std::vector<gpiod_line*> lines;
  ~Impl() {
    for (gpiod_line* l : lines)
      if (l) gpiod_line_release(l);
    if (chip) gpiod_chip_close(chip);
  }
};
#else
struct GpiodDigitalOutput::Impl {};
#endif

GpiodDigitalOutput::GpiodDigitalOutput(std::string chip, std::vector<std::string> lines)
    : chip_(std::move(chip)), lines_(std::move(lines)) {}
GpiodDigitalOutput::~GpiodDigitalOutput() = default;

void GpiodDigitalOutput::write(int level, int channel) {
  checkChannel(level, channel);
  std::lock_guard<std::mutex> g(m_);
  // A channel that passes the check can still have no line: with three lines configured, channel 5
  // throws here.
  if (static_cast<size_t>(channel) >= lines_.size())
    throw OutputError("digital output: channel " + std::to_string(channel) + " has no line in the settings");
#ifdef TH_HAVE_GPIOD
  if (!impl_) {
    auto impl = std::make_unique<Impl>();
    impl->chip = gpiod_chip_open_lookup(chip_.c_str());
    if (!impl->chip) throw OutputError("digital output: cannot open GPIO chip " + chip_);
    // One empty slot per configured line, filled on that channel's first write.
    impl->lines.assign(lines_.size(), nullptr);
    impl_ = std::move(impl);
  }
  gpiod_line*& line = impl_->lines[static_cast<size_t>(channel)];
  if (!line) {
    const std::string& name = lines_[static_cast<size_t>(channel)];
    gpiod_line* found = nullptr;
    // A name made only of digits is a line offset; any other name is looked up by line name.
    if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos)
      found = gpiod_chip_get_line(impl_->chip, static_cast<unsigned>(std::stoul(name)));
    else
      found = gpiod_chip_find_line(impl_->chip, name.c_str());
    if (!found) throw OutputError("digital output: no line \"" + name + "\" on " + chip_);
    if (gpiod_line_request_output(found, "tallyworks", 0) != 0)
      throw OutputError("digital output: line \"" + name + "\" is busy or not permitted");
    // The line is stored only once its request succeeds, so a refused request is tried again on
    // the next write.
    line = found;
  }
  if (gpiod_line_set_value(line, level) != 0)
    throw OutputError("digital output: cannot set channel " + std::to_string(channel));
#else
  throw OutputError("digital output: built without libgpiod");
#endif
}

// --- the recording double --------------------------------------------------------------------------

void RecordingDigitalOutput::write(int level, int channel) {
  checkChannel(level, channel);
  // A failing double throws before recording, so a refused write never appears in writes().
  if (failing) throw OutputError("digital output: card not answering");
  std::lock_guard<std::mutex> g(m_);
  writes_.push_back({level, channel, th::clock().monotonicMs()});
  if (!file_.empty()) {
    // The file is opened and closed on each write, so every line is flushed before write()
    // returns.
    std::ofstream out(file_, std::ios::app);
    out << th::formatTime("yyyy-mm-dd hh:nn:ss.zzz", th::clock().now()) << " channel " << channel << " level " << level
        << "\n";
  }
}

std::vector<RecordingDigitalOutput::Write> RecordingDigitalOutput::writes() const {
  std::lock_guard<std::mutex> g(m_);
  return writes_;
}

}  // namespace th::devices
