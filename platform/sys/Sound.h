#pragma once
// Playing the terminal's WAV cues without holding up the caller. A new sound cuts the one playing, as
// the system's asynchronous player does. A machine without sound plays nothing and says nothing.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace th::sys {

class Sound {
 public:
  virtual ~Sound() = default;
  // Starts playing the WAV file (a machine path; callers map "Audio\Effects\..." with th::mapPath) and
  // returns at once. False when the file cannot be read as a WAV this player plays, or the build has
  // no sound; a missing sound device is found on the player's thread and stays quiet.
  virtual bool playAsync(const std::string& path) = 0;
  // Reads the cues ahead and gets the device ready, so a later playAsync of one of them neither reads
  // a file nor waits for the device. A file that cannot be read is simply not kept.
  virtual void prepare(const std::vector<std::string>& paths) { (void)paths; }
};

// The installed implementation (the ALSA one unless a test installed another). Not owned.
Sound& sound();
void setSound(Sound* s);  // nullptr restores the ALSA one

// Interleaved little-endian samples of a RIFF WAVE file.
struct WavData {
  enum class Encoding { Pcm, Float };
  Encoding encoding = Encoding::Pcm;
  int channels = 0;
  int sampleRate = 0;
  int bitsPerSample = 0;  // PCM: 8, 16, 24 or 32; Float: 32
  std::vector<uint8_t> samples;
  int64_t frames() const {
    const int frameBytes = channels * (bitsPerSample / 8);
    return frameBytes > 0 ? int64_t(samples.size()) / frameBytes : 0;
  }
};
// nullopt for a file that is not a WAV of the encodings above (a cut-off data chunk is played as far as it goes).
std::optional<WavData> parseWav(const std::vector<uint8_t>& bytes);

// ALSA on its own player thread. The PCM device is the site setting "soundDevice" (default "default").
class AlsaSound : public Sound {
 public:
  AlsaSound();
  ~AlsaSound() override;
  bool playAsync(const std::string& path) override;
  void prepare(const std::vector<std::string>& paths) override;
  // Blocks until nothing is queued or playing (program end, tests).
  void waitIdle();
  // Why the last sound was not heard ("" when it was): no device, a format the device refuses, ...
  std::string lastProblem();

 private:
  void run();
  void startPlayer();  // with m_ held
  // A cue read earlier, kept while its file keeps its size and time of change.
  struct Cue {
    std::string path;
    int64_t size = -1, changed = 0;
    std::shared_ptr<const WavData> wav;
  };
  std::shared_ptr<const WavData> cue(const std::string& path);
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<Cue> cues_;
  bool openAhead_ = false;  // the player opens the device before the first sound
  std::shared_ptr<const WavData> pending_;
  uint64_t generation_ = 0;
  bool busy_ = false, stop_ = false;
  std::string problem_;
  std::string device_ = "default";
  std::thread thread_;
};

// Test double: records the paths it was asked to play and answers with result.
class RecordingSound : public Sound {
 public:
  std::vector<std::string> played;
  std::vector<std::string> prepared;
  bool result = true;
  void prepare(const std::vector<std::string>& paths) override { prepared = paths; }
  bool playAsync(const std::string& path) override {
    played.push_back(path);
    return result;
  }
};

}  // namespace th::sys
