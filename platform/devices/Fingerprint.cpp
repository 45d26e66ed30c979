/*
 * Picks the active fingerprint reader, encodes and compares THF1 templates, and runs a simulated
 * reader fed from a named pipe. A reader installed by a test takes precedence; otherwise one is
 * built from the site settings' "fingerprint" section and rebuilt whenever that section changes. A
 * template is the four tag bytes, a count byte and four bytes per minutia, and verification pairs
 * live minutiae with stored ones within fixed tolerances. The simulated reader's listener thread
 * turns pipe lines into deliver or deliverError calls. These post to the GUI thread and report
 * only while startCapture has armed a capture.
 */
#include "platform/devices/Fingerprint.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sstream>
#include <utility>

#include "platform/sys/Settings.h"
#include "platform/ui/Application.h"

namespace th::dev {

// --- the installed reader ---------------------------------------------------------------------------

namespace {
// Set by setFingerprintReader and not owned; while non-null, the settings are not consulted.
FingerprintReader* g_installed = nullptr;

// The reader of the site settings, made again when the settings name another.
FingerprintReader& settingsReader() {
  // Guards madeFor and made, because callers on any thread may rebuild the reader.
  static std::mutex m;
  static std::string madeFor;
  static std::unique_ptr<FingerprintReader> made;
  std::lock_guard<std::mutex> g(m);
  const auto settings = SiteSettings::current();  // kept alive while j is read
  const auto& j = settings->json();
  const nlohmann::json conf = j.contains("fingerprint") ? j["fingerprint"] : nlohmann::json::object();
  // The dumped section is the cache key, so any change, even to the pipe path alone, replaces the
  // reader; the old one is destroyed, which joins its listener thread.
  const std::string key = conf.dump();
  if (!made || key != madeFor) {
    // A section that is not an object, or one without "reader", gives the missing reader.
    const std::string reader = conf.is_object() ? conf.value("reader", "") : "";
    if (reader == "simulated")
      made = std::make_unique<SimulatedFingerprintReader>(conf.value("pipe", ""));
    else
      made = std::make_unique<MissingFingerprintReader>();
    madeFor = key;
  }
  return *made;
}
}  // namespace

// With nothing installed, every call re-reads the settings under settingsReader's lock.
FingerprintReader& fingerprintReader() { return g_installed ? *g_installed : settingsReader(); }
void setFingerprintReader(FingerprintReader* r) { g_installed = r; }

// --- the THF1 format --------------------------------------------------------------------------------

namespace {
constexpr char Magic[4] = {'T', 'H', 'F', '1'};
constexpr std::size_t HeaderBytes = 5, MinutiaBytes = 4;
// With 1024 bytes this is (1024 - 5) / 4 = 254, so an encoded template fits the stored array and
// its count fits one byte.
constexpr std::size_t MaxMinutiae = (MaxStoredTemplateBytes - HeaderBytes) / MinutiaBytes;

// How far a minutia of the same finger may lie from its stored place, and how many must agree.
constexpr int PlaceTolerance = 8;
constexpr int DirectionTolerance = 12;
constexpr int MinPaired = 8;
}  // namespace

// Minutiae past MaxMinutiae are dropped without notice. An empty list encodes a count of 0, which
// decodeTemplate rejects.
FingerprintTemplate encodeTemplate(const std::vector<Minutia>& minutiae) {
  const std::size_t n = std::min(minutiae.size(), MaxMinutiae);
  FingerprintTemplate out(Magic, Magic + 4);
  out.push_back(static_cast<std::uint8_t>(n));
  for (std::size_t i = 0; i < n; ++i) {
    const Minutia& m = minutiae[i];
    out.insert(out.end(), {m.x, m.y, m.direction, m.kind});
  }
  return out;
}

// Bytes after the counted minutiae, such as the zero padding of an imported template, are ignored.
// A single minutia whose kind is not 1 or 2 rejects the whole template.
std::optional<std::vector<Minutia>> decodeTemplate(const FingerprintTemplate& b) {
  if (b.size() < HeaderBytes || std::memcmp(b.data(), Magic, 4) != 0) return std::nullopt;
  const std::size_t n = b[4];
  if (n == 0 || n > MaxMinutiae || b.size() < HeaderBytes + n * MinutiaBytes) return std::nullopt;
  std::vector<Minutia> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* p = b.data() + HeaderBytes + i * MinutiaBytes;
    out[i] = {p[0], p[1], p[2], p[3]};
    if (p[3] != 1 && p[3] != 2) return std::nullopt;
  }
  return out;
}

// Pairing is greedy: each live minutia takes the first unused stored one of the same kind within
// tolerance, and no stored minutia is used twice. Acceptance needs MinPaired pairs and two thirds
// of the smaller count. Example with 24 stored and 20 live: 14 pairs give 42 ≥ 40 and match, while
// 13 pairs give 39 and fail.
bool TemplateVerifier::verify(const FingerprintTemplate& stored, const FingerprintTemplate& live) {
  const auto s = decodeTemplate(stored), l = decodeTemplate(live);
  if (!s || !l) return false;
  std::vector<bool> used(s->size(), false);
  int paired = 0;
  for (const Minutia& m : *l) {
    for (std::size_t i = 0; i < s->size(); ++i) {
      const Minutia& c = (*s)[i];
      if (used[i] || c.kind != m.kind) continue;
      // Directions wrap around the turn. For 250 against 5, turn is 245, and min(245, 11) = 11 is
      // within 12.
      const int turn = std::abs(int(c.direction) - int(m.direction));
      if (std::abs(int(c.x) - int(m.x)) > PlaceTolerance || std::abs(int(c.y) - int(m.y)) > PlaceTolerance ||
          std::min(turn, 256 - turn) > DirectionTolerance)
        continue;
      used[i] = true;
      ++paired;
      break;
    }
  }
  const int fewer = static_cast<int>(std::min(s->size(), l->size()));
  return paired >= MinPaired && paired * 3 >= fewer * 2;
}

// An xorshift sequence seeded from seed, so the same seed gives the same 24 minutiae. Places fall
// in 16-239, so a shift of up to 16 either way stays inside 0-255.
FingerprintTemplate syntheticFinger(std::uint32_t seed) {
  std::uint32_t x = seed * 2654435761u + 0x9e3779b9u;
  auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  std::vector<Minutia> ms(24);
  for (Minutia& m : ms) {
    m.x = static_cast<std::uint8_t>(16 + next() % 224);
    m.y = static_cast<std::uint8_t>(16 + next() % 224);
    m.direction = static_cast<std::uint8_t>(next() % 256);
    m.kind = static_cast<std::uint8_t>(1 + next() % 2);
  }
  return encodeTemplate(ms);
}

FingerprintTemplate shiftedFinger(const FingerprintTemplate& t, int dx, int dy) {
  auto ms = decodeTemplate(t);
  // Bytes that are not THF1 come back unchanged.
  if (!ms) return t;
  for (Minutia& m : *ms) {
    // Places are clamped rather than wrapped, so minutiae shifted past an edge pile up on the
    // border.
    m.x = static_cast<std::uint8_t>(std::clamp(int(m.x) + dx, 0, 255));
    m.y = static_cast<std::uint8_t>(std::clamp(int(m.y) + dy, 0, 255));
  }
  return encodeTemplate(*ms);
}

// Gives two upper-case digits per byte; fromHex takes either case.
std::string toHex(const FingerprintTemplate& t) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (std::uint8_t b : t) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::optional<FingerprintTemplate> fromHex(const std::string& hex) {
  // An odd length, or any character that is not a hex digit, gives nullopt.
  if (hex.size() % 2) return std::nullopt;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  FingerprintTemplate out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  return out;
}

// --- the simulated reader ---------------------------------------------------------------------------

namespace {
// Ridges around the core with the minutiae as dark spots: enough for a person to see a finger.
class SimulatedSample : public FingerprintSample {
 public:
  explicit SimulatedSample(FingerprintTemplate t) : t_(std::move(t)) {}
  // A negative size gives an empty picture. Each pixel is mapped into a 256-unit frame centred on
  // the picture. Ridges are drawn where sin(r / 2.5) > 0.2 inside an oval of radius 120, on a
  // background of 230.
  FingerprintPicture picture(int width, int height) const override {
    FingerprintPicture p{std::max(width, 0), std::max(height, 0), {}};
    p.grey.assign(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height), 230);
    if (p.width == 0 || p.height == 0) return p;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        const double u = (x - p.width / 2.0) * 256.0 / p.width, v = (y - p.height / 2.0) * 256.0 / p.height;
        const double r = std::sqrt(u * u + v * v * 0.6);
        if (r < 120) p.grey[static_cast<std::size_t>(y * p.width + x)] = std::sin(r / 2.5) > 0.2 ? 70 : 210;
      }
    if (auto ms = decodeTemplate(t_))
      for (const Minutia& m : *ms) {
        // Minutiae are scaled from the 256 grid, e.g. x = 200 on a 128-wide picture gives 100, and
        // drawn as 5×5 black squares clipped at the edges.
        const int cx = m.x * p.width / 256, cy = m.y * p.height / 256;
        for (int y = std::max(cy - 2, 0); y <= std::min(cy + 2, p.height - 1); ++y)
          for (int x = std::max(cx - 2, 0); x <= std::min(cx + 2, p.width - 1); ++x)
            p.grey[static_cast<std::size_t>(y * p.width + x)] = 0;
      }
    return p;
  }

 private:
  FingerprintTemplate t_;
};
}  // namespace

// Clearing alive first turns any callback still queued by deliver into a no-op. The eventfd write
// wakes the listener's poll, and wake_ is closed only after the join, so the thread never polls a
// closed descriptor.
SimulatedFingerprintReader::~SimulatedFingerprintReader() {
  *alive_ = false;
  stop_ = true;
  if (wake_ >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto w = ::write(wake_, &one, sizeof one);
  }
  if (listener_.joinable()) listener_.join();
  if (wake_ >= 0) ::close(wake_);
}

void SimulatedFingerprintReader::initialise() {
  // Does nothing without a pipe path or when the listener already runs, so a second call is
  // harmless.
  if (pipe_.empty() || listener_.joinable()) return;
  wake_ = ::eventfd(0, EFD_CLOEXEC);
  listener_ = std::thread([this] { listen(); });
}

std::unique_ptr<FingerprintVerifier> SimulatedFingerprintReader::createVerifier() {
  return std::make_unique<TemplateVerifier>();
}

// Replaces any running capture's events; starts_ lets tests count the captures.
void SimulatedFingerprintReader::startCapture(const FingerprintEvents& events) {
  events_ = events;
  armed_ = true;
  ++starts_;
}

void SimulatedFingerprintReader::deliver(int quality, FingerprintTemplate live) {
  // The lambda holds its own copy of alive_, so the flag outlives the reader. armed_ is checked on
  // the GUI thread, which drops a finger that arrives with no capture running.
  app().post([this, alive = alive_, quality, live = std::move(live)] {
    if (!*alive || !armed_) return;
    // Events are copied before the handlers run, so a handler that calls startCapture neither
    // destroys the running functions nor has its new capture disarmed afterwards.
    armed_ = false;  // the handlers may start the next capture
    const FingerprintEvents ev = events_;
    if (ev.onSampleQuality) app().dispatch("FPGetTemplate1.OnSampleQuality", [&] { ev.onSampleQuality(quality); });
    // The sample is local: onSampleReady handlers must not keep a reference to it.
    const SimulatedSample sample(live);
    if (ev.onSampleReady) app().dispatch("FPGetTemplate1.OnSampleReady", [&] { ev.onSampleReady(sample); });
    if (ev.onDone) app().dispatch("FPGetTemplate1.OnDone", [&] { ev.onDone(live); });
  });
}

void SimulatedFingerprintReader::deliverError(int code) {
  app().post([this, alive = alive_, code] {
    if (!*alive || !armed_) return;
    armed_ = false;
    const FingerprintEvents ev = events_;
    if (ev.onError) app().dispatch("FPGetTemplate1.OnError", [&] { ev.onError(code); });
  });
}

// Words are split on whitespace, and a third word rejects the line. "error 5" calls
// deliverError(5); "0 <hex>" calls deliver with quality 0. Any integer is accepted as the quality,
// and the bytes are only checked as THF1 at verification.
bool SimulatedFingerprintReader::deliverLine(const std::string& line) {
  std::istringstream in(line);
  std::string first, second, rest;
  in >> first >> second >> rest;
  if (first.empty() || !rest.empty()) return false;
  char* end = nullptr;
  if (first == "error") {
    const long code = std::strtol(second.c_str(), &end, 10);
    // Without the empty check, strtol on "" leaves end at the terminator and would accept 0.
    if (second.empty() || *end) return false;
    deliverError(static_cast<int>(code));
    return true;
  }
  const long quality = std::strtol(first.c_str(), &end, 10);
  if (*end) return false;
  auto t = fromHex(second);
  if (!t) return false;
  deliver(static_cast<int>(quality), std::move(*t));
  return true;
}

namespace {
// The pipe's folder and name, for the watch on the folder.
std::pair<std::string, std::string> splitPath(const std::string& path) {
  // "/run/x/fp" gives {"/run/x", "fp"}, "/fp" gives {"/", "fp"}, and "fp" gives {".", "fp"}.
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}
}  // namespace

// Waits for lines without spinning: on the pipe, on the reader's end and on the pipe's folder, so a
// pipe removed (or a file put in its place) is seen at once and the pipe made again when it can be.
void SimulatedFingerprintReader::listen() {
  const auto [folder, name] = splitPath(pipe_);
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  bool watching = false;
  std::string said;  // the last complaint, told once until the state changes
  const auto say = [&](const std::string& what) {
    if (what != said) std::fprintf(stderr, "fingerprint: %s\n", what.c_str());
    said = what;
  };
  int fd = -1;
  ino_t opened = 0;
  std::string buffer;
  while (!stop_) {
    if (watch >= 0 && !watching)
      watching = ::inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO) >= 0;
    if (fd < 0) {
      struct stat st{};
      // Only a missing path is made into a fifo; the path is checked again below, so an existing
      // plain file is reported and left alone.
      if (::stat(pipe_.c_str(), &st) != 0 && ::mkfifo(pipe_.c_str(), 0600) != 0) {
        say("cannot make the pipe " + pipe_ + ": " + std::strerror(errno));
      } else if (::stat(pipe_.c_str(), &st) == 0 && !S_ISFIFO(st.st_mode)) {
        say(pipe_ + " is not a pipe; no finger is read until it is one");
      } else {
        // Read and write, so the pipe never reports an end when a writer closes it.
        fd = ::open(pipe_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
          say("cannot open the pipe " + pipe_ + ": " + std::strerror(errno));
        } else {
          // Recovery is announced only after a complaint; clearing said lets the same complaint be
          // told again later.
          if (!said.empty()) say("listening on " + pipe_ + " again");
          said.clear();
          struct stat own{};
          // The inode is remembered so that a pipe replaced under the same name is noticed.
          opened = ::fstat(fd, &own) == 0 ? own.st_ino : 0;
          buffer.clear();
        }
      }
    }
    // poll ignores negative descriptors, so a missing watch or pipe simply drops out of the wait.
    pollfd fds[3] = {{wake_, POLLIN, 0}, {watching ? watch : -1, POLLIN, 0}, {fd, POLLIN, 0}};
    // Without a watch the pipe's path is looked at again every second; with one, only when it changes.
    const int timeout = watching ? -1 : 1000;
    if (::poll(fds, 3, timeout) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Any activity on the eventfd ends the thread, even when pipe data is waiting.
    if (fds[0].revents) break;
    // Without a watch, every pass re-checks the path.
    bool changed = !watching;
    if (fds[1].revents) {
      alignas(inotify_event) char events[4096];
      // The watch is non-blocking, so reading stops when the queue is empty.
      for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;)
        for (char* p = events; p < events + n;) {
          const auto* ev = reinterpret_cast<const inotify_event*>(p);
          // The watch was removed; it is added again on the next pass.
          if (ev->mask & IN_IGNORED) watching = false;  // the folder itself went
          // An overflow may have lost events about the pipe, so its path is checked anyway.
          if ((ev->mask & (IN_IGNORED | IN_Q_OVERFLOW)) || (ev->len > 0 && name == ev->name)) changed = true;
          p += sizeof(inotify_event) + ev->len;
        }
    }
    if (changed && fd >= 0) {
      struct stat st{};
      if (::stat(pipe_.c_str(), &st) != 0 || st.st_ino != opened) {
        say("the pipe " + pipe_ + " went away; making it again");
        ::close(fd);
        fd = -1;
        // Back to the top, where the pipe is made and opened again.
        continue;
      }
    }
    if (fd < 0 || !(fds[2].revents & POLLIN)) continue;
    char chunk[4096];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    // Because the pipe is open for writing too, a zero read does not mean the writers are gone;
    // such reads are skipped.
    if (n <= 0) continue;
    buffer.append(chunk, static_cast<std::size_t>(n));
    // A partial last line stays in buffer until its newline arrives.
    for (std::size_t eol; (eol = buffer.find('\n')) != std::string::npos;) {
      std::string line = buffer.substr(0, eol);
      buffer.erase(0, eol + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.find_first_not_of(" \t") == std::string::npos) continue;
      // Only the length of a rejected line is logged, not its content.
      if (!deliverLine(line)) std::fprintf(stderr, "fingerprint: a pipe line not understood (%zu characters)\n", line.size());
    }
    if (buffer.size() > 65536) buffer.clear();  // no line end in sight: not a sample
  }
  if (fd >= 0) ::close(fd);
  if (watch >= 0) ::close(watch);
}

}  // namespace th::dev
