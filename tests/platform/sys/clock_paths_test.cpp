/*
 * Checks the system layer's time and path helpers. formatTime is run against fixed patterns,
 * VirtualClock must move its monotonic and wall times together, and mapPath must turn drive-letter
 * paths into paths under the settings root or the service's folders. SiteSettings must stay
 * readable on one thread while another installs new settings. The path and settings tests share
 * global state, the installed SiteSettings and the process environment, so each test that changes
 * them installs empty settings or unsets the variables before it ends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/sys/Clock.h"
#include "platform/sys/Paths.h"
#include "platform/sys/Settings.h"

using namespace th;

TEST(FormatTime, PatternsOfTheSystem) {
  LocalTime lt;
  // With hour 9 and minute 5, "hh:mm" comes out as "09:05": after "hh", "mm" is read as minutes,
  // while in "yyyy-mm-dd" it is the month, 03.
  lt.year = 2026; lt.month = 3; lt.day = 7; lt.hour = 9; lt.minute = 5; lt.second = 4; lt.msec = 42;
  // dayOfWeek 6 is what "ddd" turns into "Sat"; a single "s" gives the second unpadded, 4.
  lt.dayOfWeek = 6;
  struct Case { const char* pattern; const char* expected; } cases[] = {
      {"yyyy-mm-dd-hh:nn:ss.zzz", "2026-03-07-09:05:04.042"},
      {"yyyymmdd", "20260307"},
      {"yyyy-mmm-dd", "2026-Mar-07"},
      {"hh:mm", "09:05"},
      {"hh:nn:ss", "09:05:04"},
      {"ddd s", "Sat 4"},
      {"YYYY-MM-DD HH:NN:SS", "2026-03-07 09:05:04"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatTime(c.pattern, lt), c.expected) << c.pattern;
}

TEST(VirtualClock, SleepMovesBothTimesAtOnce) {
  LocalTime lt;
  lt.year = 2026; lt.month = 12; lt.day = 16; lt.hour = 7;
  VirtualClock vc(fromLocal(lt));
  // The clock starts at 07:00:00, second 0, so waking at 22000 ms on the monotonic clock must show
  // second 22 on the wall clock.
  vc.sleepUntil(22000);
  EXPECT_EQ(vc.monotonicMs(), 22000);
  EXPECT_EQ(toLocal(vc.now()).second, 22);
}

TEST(Paths, DriveRootMapsToSettingsRoot) {
  SiteSettings::install({{"root", "/tmp/th-root/"}});
  EXPECT_EQ(mapPath("C:\\Tallyhorn\\Logs\\20261216\\Tallyhorn-101.log"),
            "/tmp/th-root/Tallyhorn/Logs/20261216/Tallyhorn-101.log");
  EXPECT_EQ(mapPath("Audio\\Effects\\GoodTone.wav"), "Audio/Effects/GoodTone.wav");
  // A bare drive root maps to the settings root without its trailing slash.
  EXPECT_EQ(mapPath("C:\\"), "/tmp/th-root");
}

// Under systemd the root is the service's state folder and the daily logs go to its logs folder,
// unless the settings name their own.
TEST(Paths, TheServiceFoldersStandInForUnsetOnes) {
  // Case two shows "TALLYHORN\\logs" matching the logs folder regardless of case, case four that
  // "LogsOld" is not the logs folder, case five the fallback when neither variable is set, and the
  // last that a settings root beats STATE_DIRECTORY.
  struct Case {
    nlohmann::json settings;
    const char *state, *logs;  // the service's variables (nullptr: unset)
    const char *path, *expected;
  } cases[] = {
      {nlohmann::json::object(), "/var/lib/tallyhorn:/other", "/var/log/tallyhorn",
       "C:\\Tallyhorn\\Logs\\20261216\\Tallyhorn-101.log", "/var/log/tallyhorn/20261216/Tallyhorn-101.log"},
      {nlohmann::json::object(), "/var/lib/th", "/var/log/th", "C:\\TALLYHORN\\logs", "/var/log/th"},
      {nlohmann::json::object(), "/var/lib/th", "/var/log/th", "C:\\Tallyhorn\\Journal\\Punches-DEMO.jsonl",
       "/var/lib/th/Tallyhorn/Journal/Punches-DEMO.jsonl"},
      {nlohmann::json::object(), "/var/lib/th", "/var/log/th", "C:\\Tallyhorn\\LogsOld\\a", "/var/lib/th/Tallyhorn/LogsOld/a"},
      {nlohmann::json::object(), nullptr, nullptr, "C:\\Tallyhorn\\Logs\\x", "/var/lib/tallyhorn/Tallyhorn/Logs/x"},
      {{{"root", "/srv/th"}, {"logs", "/srv/logs/"}}, "/var/lib/th", "/var/log/th", "C:\\Tallyhorn\\Logs\\x",
       "/srv/logs/x"},
      {{{"root", "/srv/th"}}, "/var/lib/th", nullptr, "C:\\Tallyhorn\\Logs\\x", "/srv/th/Tallyhorn/Logs/x"},
  };
  for (const auto& c : cases) {
    // Both variables are set or unset for every case, so one case's environment never carries into
    // the next.
    for (auto [name, value] : {std::pair{"STATE_DIRECTORY", c.state}, std::pair{"LOGS_DIRECTORY", c.logs}})
      value ? setenv(name, value, 1) : unsetenv(name);
    SiteSettings::install(c.settings);
    EXPECT_EQ(mapPath(c.path), c.expected) << c.path << " " << c.settings.dump();
  }
  unsetenv("STATE_DIRECTORY");
  unsetenv("LOGS_DIRECTORY");
  SiteSettings::install(nlohmann::json::object());
}

// A thread that reads the settings (the crash reporter's, the mail relay's) while the program installs
// new ones keeps reading the ones it holds (ThreadSanitizer and AddressSanitizer see to the rest).
TEST(SiteSettings, AReaderOnAnotherThreadOutlivesAnInstall) {
  SiteSettings::install({{"root", "/tmp/th-root-a/"}, {"filler", std::string(4096, 'a')}});
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0};
  std::thread reader([&] {
    while (!stop) {
      // The handle is kept for the whole iteration, so the settings it points to stay alive even
      // if an install replaces them in the meantime.
      const auto held = SiteSettings::current();
      const std::string root = held->root();
      EXPECT_EQ(root.rfind("/tmp/th-root-", 0), 0u) << root;
      ++reads;
    }
  });
  // At least 200 installs, and more until the reader has made 50 reads, so installs and reads
  // overlap even if the reader thread starts late.
  for (int i = 0; i < 200 || reads < 50; ++i)
    SiteSettings::install({{"root", i % 2 ? "/tmp/th-root-a/" : "/tmp/th-root-b/"}, {"filler", std::string(4096, 'b')}});
  stop = true;
  reader.join();
  SiteSettings::install(nlohmann::json::object());
}
