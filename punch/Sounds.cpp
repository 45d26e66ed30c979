// The four sound cues: logged, then played without holding up the caller.
#include <filesystem>

#include "platform/sys/Paths.h"
#include "platform/sys/Sound.h"
#include "punch/Employee.h"

namespace {
constexpr const char* kGood = "Audio\\Effects\\GoodTone.wav";
constexpr const char* kBad = "Audio\\Effects\\BadTone.wav";
constexpr const char* kSuccess = "Audio\\Effects\\Success.wav";

void play(const std::string& first, const std::string& file) {
  try {
    THMain->LogEventQuiet(first + std::filesystem::current_path().string() + "\\" + file + ")");
    th::sys::sound().playAsync(th::mapPath(file));
  } catch (const std::exception&) {
    // A terminal without sound goes on without it.
  }
}
}  // namespace

void TEmployee::PlayGoodTone() { play("[SND] Playing GOOD Audio File (", kGood); }
void TEmployee::PlayBadTone() { play("[SND] Playing BAD Audio File (", kBad); }
void TEmployee::PlaySuccessTone() { play("[SND] Playing SUCCESS Audio File (", kSuccess); }

void TEmployee::PrepareSounds() {
  try {
    th::sys::sound().prepare({th::mapPath(kGood), th::mapPath(kBad), th::mapPath(kSuccess)});
  } catch (const std::exception&) {
    // Played as before, read when first asked for.
  }
}
