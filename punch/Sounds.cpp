// The four sound cues: logged, then played without holding up the caller.
#include <filesystem>

#include "platform/sys/Paths.h"
#include "platform/sys/Sound.h"
#include "punch/Employee.h"

namespace {
void play(const std::string& first, const std::string& file) {
  try {
    THMain->LogEventQuiet(first + std::filesystem::current_path().string() + "\\" + file + ")");
    th::sys::sound().playAsync(th::mapPath(file));
  } catch (const std::exception&) {
    // A terminal without sound goes on without it.
  }
}
}  // namespace

void TEmployee::PlayGoodTone() { play("[SND] Playing GOOD Audio File (", "Audio\\Effects\\GoodTone.wav"); }
void TEmployee::PlayBadTone() { play("[SND] Playing BAD Audio File (", "Audio\\Effects\\BadTone.wav"); }
void TEmployee::PlaySuccessTone() { play("[SND] Playing SUCCESS Audio File (", "Audio\\Effects\\Success.wav"); }
