#include "host/LogFiles.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <vector>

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

namespace {
// The open log files, one handle per log. A handle is used while its path still names its file, so a
// log removed or moved aside meanwhile is started again at its path.
struct OpenLog {
  std::string path;
  std::FILE* file = nullptr;
};
constexpr size_t kOpenLogs = 4;
std::vector<OpenLog> g_open;  // under g_writeLock

bool sameFile(std::FILE* f, const std::string& path) {
  struct stat a {}, b {};
  return ::fstat(::fileno(f), &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

std::FILE* logFile(const std::string& path) {
  for (auto it = g_open.begin(); it != g_open.end(); ++it) {
    if (it->path != path) continue;
    if (sameFile(it->file, path)) return it->file;
    std::fclose(it->file);
    g_open.erase(it);
    break;
  }
  auto slash = path.rfind('/');
  if (slash != std::string::npos) th::makeDirs(path.substr(0, slash));
  std::FILE* f = std::fopen(path.c_str(), "ab");
  if (!f) return nullptr;
  if (g_open.size() >= kOpenLogs) {
    std::fclose(g_open.front().file);
    g_open.erase(g_open.begin());
  }
  g_open.push_back({path, f});
  return f;
}

void dropLogFile(std::FILE* f) {
  std::erase_if(g_open, [&](const OpenLog& l) { return l.file == f; });
  std::fclose(f);
}
}  // namespace

void appendLine(const std::string& path, const std::string& line) {
  std::lock_guard<std::mutex> g(g_writeLock);
  std::FILE* f = logFile(path);
  bool ok = f != nullptr;
  if (f) {
    // Flushed per line: a line written is in the file, whatever happens to the program next.
    ok = std::fwrite(line.data(), 1, line.size(), f) == line.size() && std::fputc('\n', f) != EOF &&
         std::fflush(f) == 0;
    if (!ok) dropLogFile(f);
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
