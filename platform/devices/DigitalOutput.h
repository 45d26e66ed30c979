#pragma once
// The digital output that rings the shift bells: eight channels (0 to 7), each driven to level 0 or 1.
// Which back-end drives them is a site setting:
//   "digitalOutput": { "backend": "gpiod", "chip": "gpiochip0",
//                      "lines": ["BELL0", "BELL1", ...] }        line names (or offsets) of channels 0..
//   "digitalOutput": { "backend": "recording", "file": "/var/lib/tallyhorn/bells.txt" }
// Without the key no output is configured and every write throws, as a missing card does.
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace th::devices {

class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class DigitalOutput {
 public:
  virtual ~DigitalOutput() = default;
  // Drives one channel; throws OutputError when the output cannot be written.
  virtual void write(int level, int channel) = 0;
  // "gpiod gpiochip0", "recording", "not configured".
  virtual std::string describe() const = 0;
};

// The installed output: the site settings' one, made on first use, unless a test installed another.
DigitalOutput& digitalOutput();
void setDigitalOutput(DigitalOutput* d);  // nullptr goes back to the site settings' one (made again)
// The back-end a settings object names.
std::unique_ptr<DigitalOutput> makeDigitalOutput(const nlohmann::json& settings);

// No output: every write throws.
class NoDigitalOutput : public DigitalOutput {
 public:
  explicit NoDigitalOutput(std::string why) : why_(std::move(why)) {}
  void write(int level, int channel) override;
  std::string describe() const override { return "not configured"; }

 private:
  std::string why_;
};

// Lines of a GPIO chip through libgpiod, requested as outputs (level 0) on first write and kept.
// Built without libgpiod, every write throws.
class GpiodDigitalOutput : public DigitalOutput {
 public:
  GpiodDigitalOutput(std::string chip, std::vector<std::string> lines);
  ~GpiodDigitalOutput() override;
  void write(int level, int channel) override;
  std::string describe() const override { return "gpiod " + chip_; }

 private:
  struct Impl;
  std::string chip_;
  std::vector<std::string> lines_;
  std::mutex m_;
  std::unique_ptr<Impl> impl_;
};

// Test double and the demo's output: keeps every write in order and, with a file, appends one line
// per write ("2026-12-16 07:00:00.000 channel 0 level 1").
class RecordingDigitalOutput : public DigitalOutput {
 public:
  struct Write {
    int level = 0, channel = 0;
    int64_t atMs = 0;  // monotonic time of the write
    bool operator==(const Write& o) const { return level == o.level && channel == o.channel; }
  };
  explicit RecordingDigitalOutput(std::string file = "") : file_(std::move(file)) {}
  void write(int level, int channel) override;
  std::string describe() const override { return "recording"; }
  std::vector<Write> writes() const;
  bool failing = false;  // writes throw, as a missing card's do

 private:
  std::string file_;
  mutable std::mutex m_;
  std::vector<Write> writes_;
};

}  // namespace th::devices
