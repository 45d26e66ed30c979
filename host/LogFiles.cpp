#include "host/LogFiles.h"

#include <cstdio>
#include <filesystem>
#include <mutex>

#include "platform/sys/Paths.h"

namespace host {

namespace {
std::mutex g_writeLock;
bool g_failureReported = false;
}  // namespace

std::string clockCode(const std::string& clockNumber) {
  std::string s = "000" + clockNumber;
  return s.substr(s.size() - 3);
}

std::string dayFolder(th::SystemTime t) {
  return th::mapPath("C:\\Tallyhorn\\Logs\\" + th::formatTime("yyyymmdd", t));
}

std::string dailyLogPath(const std::string& clockNumber, th::SystemTime t) {
  return dayFolder(t) + "/Tallyhorn-" + clockCode(clockNumber) + ".log";
}

std::string mainLogPath(const std::string& clockNumber, th::SystemTime t) {
  return dayFolder(t) + "/Tallyhorn-" + clockCode(clockNumber) + "-Main.log";
}

std::string lineNumberText(long long count) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%06lld", count < 0 ? 0 : count);
  std::string s(buf);
  s = s.substr(s.size() - 6);
  return s.substr(0, 3) + " " + s.substr(3);
}

void appendLine(const std::string& path, const std::string& line) {
  std::lock_guard<std::mutex> g(g_writeLock);
  auto slash = path.rfind('/');
  if (slash != std::string::npos) th::makeDirs(path.substr(0, slash));
  std::FILE* f = std::fopen(path.c_str(), "ab");
  bool ok = f != nullptr;
  if (f) {
    ok = std::fwrite(line.data(), 1, line.size(), f) == line.size() && std::fputc('\n', f) != EOF;
    ok = (std::fclose(f) == 0) && ok;
  }
  if (!ok && !g_failureReported) {
    g_failureReported = true;
    std::fprintf(stderr, "tallyhorn: cannot write the log file %s; logging goes on where it can\n", path.c_str());
  }
}

namespace {
// Calendar days back, at noon so that a change of summer time cannot shift the date.
th::SystemTime daysBefore(th::SystemTime now, int days) {
  th::LocalTime lt = th::toLocal(now);
  lt.day -= days;
  lt.hour = 12;
  lt.minute = lt.second = lt.msec = 0;
  return th::fromLocal(lt);
}
}  // namespace

void removeOldDailyLogs(const std::string& clockNumber, th::SystemTime now) {
  std::error_code ec;
  th::makeDirs(th::mapPath("C:\\Tallyhorn\\Logs"));
  for (int days = 31; days <= 40; ++days) {
    auto day = daysBefore(now, days);
    std::filesystem::remove(dailyLogPath(clockNumber, day), ec);
  }
  for (int days = 31; days <= 40; ++days) {
    auto day = daysBefore(now, days);
    std::filesystem::remove(dayFolder(day), ec);  // only an empty folder goes
  }
}

}  // namespace host
