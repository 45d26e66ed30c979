#pragma once
// The fingerprint reader: capture with a quality report, the sample's picture, the live template, and
// 1:1 verification of a stored template against the live one. The terminal searches a candidate list
// with it (1:N by repeated 1:1).
//
// Back-ends: MissingFingerprintReader is this platform's own (no reader library is installed, so the
// terminal reports the driver missing); SimulatedFingerprintReader stands in for the reader in tests
// and on the demo site, its samples handed over by a test or written to a named pipe.
//
// Templates are in the project's format "THF1" (README.md beside this file). Bytes in any other
// format (the old system's enrolments) never verify, they do not fail.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace th::dev {

using FingerprintTemplate = std::vector<std::uint8_t>;

// A stored template is imported into an array of this many bytes; longer ones are not terminal data.
constexpr std::size_t MaxStoredTemplateBytes = 1024;

// Quality codes of a sample, as the reader reports them.
enum FingerprintQuality : int {
  QualityGood = 0,
  QualityNone = 1,
  QualityTooLight = 2,
  QualityTooDark = 3,
  QualityTooNoisy = 4,
  QualityLowContrast = 5,
  QualityNotEnoughFeatures = 6,
  QualityNoCentralRegion = 7,
};

// Grey levels row by row, 0 black.
struct FingerprintPicture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> grey;
};

// The sample delivered with a capture: its picture drawn at the size asked for.
class FingerprintSample {
 public:
  virtual ~FingerprintSample() = default;
  virtual FingerprintPicture picture(int width, int height) const = 0;
};

// What a capture reports, in this order for one finger: quality, sample ready, done (the live
// template). An error ends the capture without the others.
struct FingerprintEvents {
  std::function<void(int quality)> onSampleQuality;
  std::function<void(const FingerprintSample& sample)> onSampleReady;
  std::function<void(const FingerprintTemplate& live)> onDone;
  std::function<void(int code)> onError;
};

class FingerprintVerifier {
 public:
  virtual ~FingerprintVerifier() = default;
  // The stored template (as imported, zero-padded) and the live one are of the same finger.
  virtual bool verify(const FingerprintTemplate& stored, const FingerprintTemplate& live) = 0;
};

class FingerprintReader {
 public:
  virtual ~FingerprintReader() = default;
  // Prepares the reader for the GUI thread; once, at start-up, when a reader is expected.
  virtual void initialise() {}
  // A verifier, or nullptr when the reader's library is not installed.
  virtual std::unique_ptr<FingerprintVerifier> createVerifier() = 0;
  // Starts one capture (replacing one running). Its events arrive on the GUI thread, each through
  // the application's dispatch point.
  virtual void startCapture(const FingerprintEvents& events) = 0;
};

// The installed reader: a test's, else the one the site settings name ("fingerprint": {"reader":
// "simulated", "pipe": "/run/tallyhorn/fingerprint"}), else the missing one. Not owned.
FingerprintReader& fingerprintReader();
void setFingerprintReader(FingerprintReader* r);  // nullptr goes back to the settings' reader

// The capture component of a form: its tag and events, and the run that starts a capture.
class FingerprintCapture {
 public:
  int tag() const { return tag_; }
  void setTag(int t) { tag_ = t; }
  FingerprintEvents events;
  void run() { fingerprintReader().startCapture(events); }

 private:
  int tag_ = 0;
};

// No reader library on this platform.
class MissingFingerprintReader : public FingerprintReader {
 public:
  std::unique_ptr<FingerprintVerifier> createVerifier() override { return nullptr; }
  void startCapture(const FingerprintEvents&) override {}
};

// The comparison of two THF1 templates.
class TemplateVerifier : public FingerprintVerifier {
 public:
  bool verify(const FingerprintTemplate& stored, const FingerprintTemplate& live) override;
};

class SimulatedFingerprintReader : public FingerprintReader {
 public:
  SimulatedFingerprintReader() = default;
  // Listens on the named pipe (made when missing) once initialise() runs.
  explicit SimulatedFingerprintReader(std::string pipePath) : pipe_(std::move(pipePath)) {}
  ~SimulatedFingerprintReader() override;

  void initialise() override;
  std::unique_ptr<FingerprintVerifier> createVerifier() override;
  void startCapture(const FingerprintEvents& events) override;

  // A finger on the reader (any thread): when a capture runs it reports the quality, the sample and,
  // the template. A finger while no capture runs is not read.
  void deliver(int quality, FingerprintTemplate live);
  void deliverError(int code);
  // One line of the pipe: "<quality> <template in hex>" or "error <code>"; false when malformed.
  bool deliverLine(const std::string& line);
  bool capturing() const { return armed_; }
  int capturesStarted() const { return starts_; }

 private:
  void listen();
  std::string pipe_;
  std::thread listener_;
  std::atomic<bool> stop_{false};
  int wake_ = -1;  // eventfd that ends the listener
  // GUI thread only.
  bool armed_ = false;
  int starts_ = 0;
  FingerprintEvents events_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // a posted sample outliving the reader
};

// --- the THF1 format
struct Minutia {
  std::uint8_t x = 0, y = 0;
  std::uint8_t direction = 0;  // a full turn is 256
  std::uint8_t kind = 1;       // 1 ridge ending, 2 bifurcation
};
FingerprintTemplate encodeTemplate(const std::vector<Minutia>& minutiae);
// The minutiae of a THF1 template (trailing bytes ignored); nullopt for anything else.
std::optional<std::vector<Minutia>> decodeTemplate(const FingerprintTemplate& bytes);
// A plausible finger made from a number (the same number, the same finger): for tests and the demo.
FingerprintTemplate syntheticFinger(std::uint32_t seed);
// The same finger placed a little differently on the glass.
FingerprintTemplate shiftedFinger(const FingerprintTemplate& t, int dx, int dy);
std::string toHex(const FingerprintTemplate& t);
std::optional<FingerprintTemplate> fromHex(const std::string& hex);

}  // namespace th::dev
