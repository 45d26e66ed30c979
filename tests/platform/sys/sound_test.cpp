/*
 * Builds WAV files byte by byte in memory from a small shape description and checks which ones
 * parseWav accepts and how many frames it counts. It then checks the recording double that stands
 * in for sound(), and the ALSA player against real files in a temporary folder. The ALSA tests
 * skip themselves when lastProblem reports a build without sound. The prepared-cue test checks
 * that a changed file is read again rather than played from the copy read ahead.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/sys/Sound.h"

using namespace th::sys;
namespace fs = std::filesystem;

namespace {

// Little-endian, low byte first, and put32 is written as two put16 halves: put32(0x00010002)
// pushes 02 00 01 00.
void put16(std::vector<uint8_t>& b, uint16_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); }
void put32(std::vector<uint8_t>& b, uint32_t v) { put16(b, uint16_t(v)); put16(b, uint16_t(v >> 16)); }
// Exactly four bytes are copied, so every tag must be four characters; "fmt " keeps its trailing
// space.
void tag(std::vector<uint8_t>& b, const char* t) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(t[i]));
}

// The defaults make a plain PCM file of 160 bytes at 2 bytes per mono 16-bit frame, which is 80
// frames.
struct WavShape {
  uint16_t format = 1, channels = 1, bits = 16;
  uint32_t rate = 8000;
  size_t dataBytes = 160;
  bool extraChunk = false;      // a LIST chunk of odd length before the data
  uint32_t claimedData = 0;     // data size written in the header (0: the real one)
};

// The RIFF size is written as 0 at first and patched at the end, once the whole length is known.
std::vector<uint8_t> wav(const WavShape& s) {
  std::vector<uint8_t> b;
  tag(b, "RIFF"); put32(b, 0); tag(b, "WAVE");
  tag(b, "fmt ");
  // The extensible form needs a 40-byte fmt body: the same 16 bytes as the plain form, then an
  // extension size of 22, the valid bits, a channel mask of 0, and a 16-byte sub-format.
  if (s.format == 0xFFFE) {
    put32(b, 40);
    // Byte rate is rate × channels × bits / 8, so the default gives 8000 × 1 × 16 / 8 = 16000;
    // block align gives 2.
    put16(b, 0xFFFE); put16(b, s.channels); put32(b, s.rate); put32(b, s.rate * s.channels * s.bits / 8);
    put16(b, uint16_t(s.channels * s.bits / 8)); put16(b, s.bits);
    put16(b, 22); put16(b, s.bits); put32(b, 0);
    put16(b, 1);  // sub-format PCM
    for (int i = 0; i < 14; ++i) b.push_back(0);
  } else {
    put32(b, 16);
    put16(b, s.format); put16(b, s.channels); put32(b, s.rate); put32(b, s.rate * s.channels * s.bits / 8);
    put16(b, uint16_t(s.channels * s.bits / 8)); put16(b, s.bits);
  }
  if (s.extraChunk) {
    // The size says 3 but four bytes follow. The fourth is the pad byte, so a reader that skips
    // only the declared size lands one byte short of "data".
    tag(b, "LIST"); put32(b, 3);
    for (char c : {'a', 'b', 'c', '\0'}) b.push_back(uint8_t(c));  // odd size, padded
  }
  // claimedData changes only the size field; the bytes actually written are still dataBytes.
  tag(b, "data"); put32(b, s.claimedData ? s.claimedData : uint32_t(s.dataBytes));
  for (size_t i = 0; i < s.dataBytes; ++i) b.push_back(uint8_t(i));
  // The stored size leaves out the first 8 bytes: the "RIFF" tag and the size field itself.
  const uint32_t riff = uint32_t(b.size() - 8);
  std::memcpy(b.data() + 4, &riff, 4);
  return b;
}

}  // namespace

// Frames are data bytes divided by channels × bytes per sample. Stereo 24-bit is 60 / 6 = 10,
// 32-bit float is 40 / 4 = 10, and extensible stereo 16-bit is 40 / 4 = 10. The cut file keeps the
// 160 bytes it really has, and 161 bytes loses its odd byte; both give 80.
TEST(WavReader, FormatsItPlaysAndFilesItRefuses) {
  struct Case { const char* what; WavShape shape; bool ok; int64_t frames; };
  WavShape stereo24; stereo24.channels = 2; stereo24.bits = 24; stereo24.dataBytes = 60;
  WavShape floats; floats.format = 3; floats.bits = 32; floats.dataBytes = 40;
  WavShape extensible; extensible.format = 0xFFFE; extensible.channels = 2; extensible.dataBytes = 40;
  WavShape chunked; chunked.extraChunk = true;
  WavShape cut; cut.claimedData = 100000;  // header promises more than the file holds
  WavShape ragged; ragged.dataBytes = 161; // half a frame at the end
  WavShape adpcm; adpcm.format = 2;
  // Format 3 with the default 16 bits, a float width the reader refuses.
  WavShape float16; float16.format = 3;
  WavShape bits12; bits12.bits = 12;
  WavShape noChannels; noChannels.channels = 0;
  const Case cases[] = {
      {"mono 16-bit", WavShape{}, true, 80},
      {"stereo 24-bit", stereo24, true, 10},
      {"float", floats, true, 10},
      {"extensible PCM", extensible, true, 10},
      {"odd chunk before data", chunked, true, 80},
      {"cut-off data", cut, true, 80},
      {"half frame dropped", ragged, true, 80},
      {"ADPCM", adpcm, false, 0},
      {"16-bit float", float16, false, 0},
      {"12-bit", bits12, false, 0},
      {"no channels", noChannels, false, 0},
  };
  for (const auto& c : cases) {
    const auto w = parseWav(wav(c.shape));
    // ASSERT rather than EXPECT: once acceptance is wrong, the frame check has nothing meaningful
    // to compare.
    ASSERT_EQ(w.has_value(), c.ok) << c.what;
    if (w) {
      EXPECT_EQ(w->frames(), c.frames) << c.what;
    }
  }
  const auto w = parseWav(wav(WavShape{}));
  // Data byte i holds i, so index 1 holds 1.
  EXPECT_EQ(w->samples[1], 1);
  EXPECT_FALSE(parseWav({}));
  // Bytes 8 to 11 read "AVI " instead of "WAVE".
  const std::string text = "RIFF....AVI LIST";
  EXPECT_FALSE(parseWav(std::vector<uint8_t>(text.begin(), text.end())));
  auto noFormat = wav(WavShape{});
  // Bytes 12 to 15 are the "fmt " tag, so the data chunk is reached with no format before it.
  std::memcpy(noFormat.data() + 12, "junk", 4);
  EXPECT_FALSE(parseWav(noFormat)) << "data without a format";
}

// setSound puts the double behind sound(). Its result field decides what playAsync returns, and
// played keeps every path asked for, failed ones included.
TEST(SoundDouble, RecordsThePathsAsked) {
  RecordingSound fake;
  setSound(&fake);
  EXPECT_TRUE(sound().playAsync("Audio/Effects/GoodTone.wav"));
  fake.result = false;
  EXPECT_FALSE(sound().playAsync("Audio/Effects/BadTone.wav"));
  EXPECT_EQ(fake.played, (std::vector<std::string>{"Audio/Effects/GoodTone.wav", "Audio/Effects/BadTone.wav"}));
  setSound(nullptr);
  EXPECT_NE(&sound(), static_cast<Sound*>(&fake));
}

// The two refusals are checked on every build; only afterwards does the test skip when lastProblem
// says there is no sound.
TEST(AlsaSound, PlaysWhatItCanReadAndStaysQuietOtherwise) {
  const fs::path dir = fs::temp_directory_path() / ("th-sound-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // 320 bytes at 2 bytes a frame is 160 frames, and 160 / 8000 Hz is 20 ms.
  WavShape shortTone; shortTone.dataBytes = 320;  // 20 ms
  { auto b = wav(shortTone); std::ofstream(dir / "tone.wav", std::ios::binary).write((const char*)b.data(), b.size()); }
  std::ofstream(dir / "text.wav") << "not a sound";

  AlsaSound player;
  EXPECT_FALSE(player.playAsync((dir / "missing.wav").string()));
  EXPECT_FALSE(player.playAsync((dir / "text.wav").string()));
  if (player.lastProblem() == "built without sound") {
    fs::remove_all(dir);
    GTEST_SKIP() << "built without ALSA";
  }
  EXPECT_TRUE(player.playAsync((dir / "tone.wav").string()));
  EXPECT_TRUE(player.playAsync((dir / "tone.wav").string())) << "a second sound replaces the first";
  player.waitIdle();  // on a machine without a sound card this returns at once, with a problem noted
  fs::remove_all(dir);
}

// Cues read ahead play without reading their file again, yet a file changed since is read anew: a
// cue replaced by something that is no sound is refused, not played from the old copy.
TEST(AlsaSound, PreparedCuesFollowTheirFiles) {
  const fs::path dir = fs::temp_directory_path() / ("th-sound-prepared-" + std::to_string(getpid()));
  fs::create_directories(dir);
  WavShape shortTone; shortTone.dataBytes = 320;
  const auto write = [&](const std::vector<uint8_t>& b) {
    // trunc drops the previous content, so each write leaves only the new bytes in the file.
    std::ofstream(dir / "tone.wav", std::ios::binary | std::ios::trunc).write((const char*)b.data(), b.size());
  };
  write(wav(shortTone));
  AlsaSound player;
  // A missing file in the list must not stop the other cue from being prepared.
  player.prepare({(dir / "tone.wav").string(), (dir / "missing.wav").string()});
  if (player.lastProblem() == "built without sound") {
    fs::remove_all(dir);
    GTEST_SKIP() << "built without ALSA";
  }
  EXPECT_TRUE(player.playAsync((dir / "tone.wav").string()));
  player.waitIdle();
  EXPECT_FALSE(player.playAsync((dir / "missing.wav").string()));
  const std::string text = "not a sound, and longer than the tone was";
  write(std::vector<uint8_t>(text.begin(), text.end()));
  EXPECT_FALSE(player.playAsync((dir / "tone.wav").string())) << "played from the copy read ahead";
  write(wav(shortTone));
  EXPECT_TRUE(player.playAsync((dir / "tone.wav").string()));
  player.waitIdle();
  fs::remove_all(dir);
}
