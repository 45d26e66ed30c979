/*
 * Decodes RIFF WAVE files and plays them on one ALSA player thread, while sound() hands out that
 * player or one a test installed. Callers of playAsync and prepare read and cache files on their
 * own thread, then leave work under one mutex: pending_ holds the next sound, openAhead_ asks for
 * the device early, and each new sound raises generation_, which the player checks between short
 * chunks to cut what it plays. The player keeps the device open between sounds of one device and
 * format and stores why the last sound failed.
 */
#include "platform/sys/Sound.h"

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/sys/Settings.h"

#ifdef TH_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace th::sys {

namespace {

AlsaSound& alsaSound() {
  static AlsaSound s;
  return s;
}
std::atomic<Sound*> g_sound{nullptr};

// The top byte is widened before its shift, because a byte of 128 or more moved 24 places would
// not fit a signed int.
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

Sound& sound() {
  Sound* s = g_sound.load();
  return s ? *s : alsaSound();
}

void setSound(Sound* s) { g_sound.store(s); }

std::optional<WavData> parseWav(const std::vector<uint8_t>& b) {
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
    return std::nullopt;
  WavData w;
  bool haveFormat = false;
  // Chunks follow the 12-byte header as a 4-byte id, a 4-byte little-endian size and a body padded
  // to an even length: a 16-byte fmt chunk at 12 puts the next at 36, and a 5-byte chunk is
  // skipped as 6.
  size_t pos = 12;
  while (pos + 8 <= b.size()) {
    const uint8_t* id = b.data() + pos;
    const uint64_t size = le32(id + 4);
    const size_t body = pos + 8;
    const size_t avail = b.size() - body;
    if (std::memcmp(id, "fmt ", 4) == 0) {
      if (size < 16 || avail < 16) return std::nullopt;
      const uint8_t* f = b.data() + body;
      uint16_t tag = le16(f);
      w.channels = le16(f + 2);
      w.sampleRate = static_cast<int>(le32(f + 4));
      w.bitsPerSample = le16(f + 14);
      if (tag == 0xFFFE) {  // extensible: the sub-format's first two bytes are the real tag
        if (size < 40 || avail < 40) return std::nullopt;
        tag = le16(f + 24);
      }
      if (tag == 1) w.encoding = WavData::Encoding::Pcm;
      else if (tag == 3) w.encoding = WavData::Encoding::Float;
      else return std::nullopt;
      const int bits = w.bitsPerSample;
      const bool bitsOk = w.encoding == WavData::Encoding::Pcm ? (bits == 8 || bits == 16 || bits == 24 || bits == 32)
                                                               : bits == 32;
      if (!bitsOk || w.channels < 1 || w.channels > 8 || w.sampleRate < 1000 || w.sampleRate > 384000)
        return std::nullopt;
      haveFormat = true;
    } else if (std::memcmp(id, "data", 4) == 0) {
      // The fmt chunk must come first; without it the frame size is unknown, so the file is
      // refused.
      if (!haveFormat) return std::nullopt;
      size_t n = static_cast<size_t>(std::min<uint64_t>(size, avail));
      const size_t frame = size_t(w.channels) * size_t(w.bitsPerSample / 8);
      // The body is cut to what the file holds, then to whole frames: 16-bit stereo has 4-byte
      // frames, so 1003 bytes keep 1000.
      n -= n % frame;
      w.samples.assign(b.begin() + static_cast<std::ptrdiff_t>(body),
                       b.begin() + static_cast<std::ptrdiff_t>(body + n));
      return w;
    }
    // Any other chunk claiming more bytes than remain ends the walk, so data lying beyond it is
    // never reached and the result is nullopt.
    if (size > avail) break;
    pos = body + static_cast<size_t>(size) + (size & 1);
  }
  return std::nullopt;
}

#ifdef TH_HAVE_ALSA

namespace {

// ALSA writes its complaints to stderr; a terminal without a sound card must stay quiet.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

snd_pcm_format_t alsaFormat(const WavData& w) {
  if (w.encoding == WavData::Encoding::Float) return SND_PCM_FORMAT_FLOAT_LE;
  switch (w.bitsPerSample) {
    case 8: return SND_PCM_FORMAT_U8;
    case 16: return SND_PCM_FORMAT_S16_LE;
    case 24: return SND_PCM_FORMAT_S24_3LE;
    default: return SND_PCM_FORMAT_S32_LE;
  }
}

}  // namespace

AlsaSound::AlsaSound() { snd_lib_error_set_handler(quietAlsa); }

AlsaSound::~AlsaSound() {
  {
    // Raising generation_ along with stop_ makes a sound in progress stop at its next chunk, so
    // the join below does not wait out a long sound.
    std::lock_guard<std::mutex> lock(m_);
    stop_ = true;
    ++generation_;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::shared_ptr<const WavData> AlsaSound::cue(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return nullptr;
  const auto changed = std::filesystem::last_write_time(path, ec).time_since_epoch().count();
  if (ec) return nullptr;
  {
    std::lock_guard<std::mutex> lock(m_);
    for (const Cue& c : cues_)
      if (c.path == path && c.size == static_cast<int64_t>(size) && c.changed == changed) return c.wav;
  }
  // The lock is not held while the file is read, so a slow read holds up neither the player nor
  // other callers.
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto wav = parseWav(bytes);
  if (!wav) return nullptr;
  auto kept = std::make_shared<const WavData>(std::move(*wav));
  std::lock_guard<std::mutex> lock(m_);
  // One entry per path: a newer read replaces the old one, and a caller still holding the old
  // WavData keeps it through its shared_ptr.
  std::erase_if(cues_, [&](const Cue& c) { return c.path == path; });
  cues_.push_back(Cue{path, static_cast<int64_t>(size), changed, kept});
  return kept;
}

void AlsaSound::startPlayer() {
  // The device setting is read again on each call, so a changed site setting applies from the next
  // sound, while the thread starts only once.
  device_ = th::SiteSettings::current()->text("soundDevice", "default");
  if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
}

void AlsaSound::prepare(const std::vector<std::string>& paths) {
  for (const std::string& p : paths) cue(p);
  {
    std::lock_guard<std::mutex> lock(m_);
    if (stop_) return;
    openAhead_ = true;
    startPlayer();
  }
  cv_.notify_all();
}

bool AlsaSound::playAsync(const std::string& path) {
  auto wav = cue(path);
  if (!wav) return false;
  {
    std::lock_guard<std::mutex> lock(m_);
    if (stop_) return false;
    // A sound queued but not yet taken is replaced, so only the latest of quick successive calls
    // plays.
    pending_ = std::move(wav);
    ++generation_;
    startPlayer();
  }
  cv_.notify_all();
  return true;
}

void AlsaSound::waitIdle() {
  std::unique_lock<std::mutex> lock(m_);
  // The player notifies after each sound; an open-ahead request never sets busy_, so it does not
  // hold this up.
  cv_.wait(lock, [this] { return !pending_ && !busy_; });
}

std::string AlsaSound::lastProblem() {
  std::lock_guard<std::mutex> lock(m_);
  return problem_;
}

void AlsaSound::run() {
  // The device stays open between sounds of one format (opening it can take longer than a sound).
  snd_pcm_t* pcm = nullptr;
  std::string openDevice;
  struct Format {
    snd_pcm_format_t format = SND_PCM_FORMAT_UNKNOWN;
    int channels = 0, rate = 0;
    bool operator==(const Format&) const = default;
  } openFormat;
  const auto closeDevice = [&] {
    if (pcm) snd_pcm_close(pcm);
    pcm = nullptr;
  };
  // The device ready for this format: "" or why not.
  const auto ready = [&](const std::string& device, const Format& f) -> std::string {
    if (pcm && (device != openDevice || !(f == openFormat))) closeDevice();
    if (!pcm) {
      // Opened non-blocking so the open returns at once instead of waiting on a device in use,
      // then switched to blocking writes; the parameters let ALSA resample and ask for 0.2 s of
      // latency.
      int err = snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
      if (err < 0) {
        pcm = nullptr;
        return std::string("no sound device: ") + snd_strerror(err);
      }
      snd_pcm_nonblock(pcm, 0);
      err = snd_pcm_set_params(pcm, f.format, SND_PCM_ACCESS_RW_INTERLEAVED, unsigned(f.channels), unsigned(f.rate), 1,
                               200000);
      if (err < 0) {
        closeDevice();
        return std::string("format refused: ") + snd_strerror(err);
      }
      openDevice = device;
      openFormat = f;
    }
    const int err = snd_pcm_prepare(pcm);  // after a drain or a drop the device waits in its set-up state
    if (err < 0) {
      closeDevice();
      return std::string("device not ready: ") + snd_strerror(err);
    }
    return "";
  };

  std::unique_lock<std::mutex> lock(m_);
  for (;;) {
    cv_.wait(lock, [this] { return stop_ || pending_ || openAhead_; });
    if (stop_) break;
    const std::string device = device_;
    if (!pending_) {
      // Opened ahead with the first cue's format, which the terminal's cues share.
      openAhead_ = false;
      std::shared_ptr<const WavData> first = cues_.empty() ? nullptr : cues_.front().wav;
      // The lock is released while the device opens, so playAsync callers are not held up; a sound
      // queued meanwhile is taken on the next pass.
      lock.unlock();
      std::string problem;
      if (first) problem = ready(device, Format{alsaFormat(*first), first->channels, first->sampleRate});
      lock.lock();
      if (!problem.empty()) problem_ = problem;
      continue;
    }
    std::shared_ptr<const WavData> playing = std::move(pending_);
    pending_.reset();
    const WavData& w = *playing;
    // The generation this sound belongs to; a later playAsync or the destructor changes it and so
    // cuts the sound.
    const uint64_t mine = generation_;
    busy_ = true;
    lock.unlock();

    std::string problem = ready(device, Format{alsaFormat(w), w.channels, w.sampleRate});
    if (problem.empty()) {
      const size_t frameBytes = size_t(w.channels) * size_t(w.bitsPerSample / 8);
      // Chunks of a twentieth of a second, with a floor of one frame: 44100 Hz gives 2205 frames.
      const snd_pcm_uframes_t chunk = snd_pcm_uframes_t(std::max(1, w.sampleRate / 20));
      snd_pcm_uframes_t done = 0;
      const snd_pcm_uframes_t total = snd_pcm_uframes_t(w.frames());
      bool cut = false;
      while (done < total) {
        {
          std::lock_guard<std::mutex> g(m_);
          if (generation_ != mine) { cut = true; break; }
        }
        const snd_pcm_uframes_t n = std::min(chunk, total - done);
        snd_pcm_sframes_t wrote = snd_pcm_writei(pcm, w.samples.data() + done * frameBytes, n);
        if (wrote < 0) {
          // Recovery handles an underrun or a suspend, and the same frames are written again; only
          // a failed recovery ends the sound.
          wrote = snd_pcm_recover(pcm, int(wrote), 1);
          if (wrote < 0) { problem = std::string("playing failed: ") + snd_strerror(int(wrote)); break; }
          continue;
        }
        done += snd_pcm_uframes_t(wrote);
      }
      // A cut or failed sound drops what the device still buffers, a whole one drains so its end
      // is heard; after a failure the device is closed so the next sound reopens it.
      if (cut || !problem.empty()) snd_pcm_drop(pcm);
      else snd_pcm_drain(pcm);
      if (!problem.empty()) closeDevice();
    }

    lock.lock();
    // An empty problem clears the one an earlier sound left.
    problem_ = problem;
    busy_ = false;
    cv_.notify_all();
  }
  lock.unlock();
  closeDevice();
}

#else  // built without ALSA: nothing is ever played

// Without ALSA every play answers false and lastProblem names the build.
AlsaSound::AlsaSound() = default;
AlsaSound::~AlsaSound() = default;
bool AlsaSound::playAsync(const std::string&) { return false; }
void AlsaSound::prepare(const std::vector<std::string>&) {}
void AlsaSound::waitIdle() {}
std::string AlsaSound::lastProblem() { return "built without sound"; }
void AlsaSound::run() {}

#endif

}  // namespace th::sys
