#include "platform/crash/ReportArchive.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <minizip/zip.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/sys/Clock.h"

namespace th {

namespace {
// "prog(_ZN2th3fooEv+0x12) [0x55d0]" -> "prog(th::foo()+0x12) [0x55d0]"
std::string demangleFrame(const std::string& frame) {
  auto open = frame.find('(');
  auto plus = frame.find('+', open == std::string::npos ? 0 : open);
  if (open == std::string::npos || plus == std::string::npos || plus == open + 1) return frame;
  std::string mangled = frame.substr(open + 1, plus - open - 1);
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status),
                                              std::free);
  if (status != 0 || !name) return frame;
  return frame.substr(0, open + 1) + name.get() + frame.substr(plus);
}
}  // namespace

void onStackSignal(int);

namespace {
// The reporter's own frames on top of the stack say nothing about the fault; how many there are depends
// on inlining and on the unwinder, so they are recognised by name.
bool reporterFrame(const std::string& f) {
  for (const char* own : {"th::stackTrace", "th::CrashReporter::", "libasan.so", "libubsan.so"})
    if (f.find(own) != std::string::npos) return true;
  return false;
}

// `signalled`: the stack was taken in the sampling signal's handler; the handler's frame and the signal
// trampoline under it are left out as well.
std::string symbolize(void* const* frames, int n, bool signalled = false) {
  std::unique_ptr<char*, void (*)(void*)> names(backtrace_symbols(frames, n), std::free);
  int first = 0;
  if (signalled && names)
    for (int i = 0; i < n; ++i)
      if (std::string(names.get()[i]).find("onStackSignal") != std::string::npos) first = i + 2;
  std::string out;
  int shown = 0;
  bool top = true;
  for (int i = first; i < n; ++i) {
    std::string f = names ? demangleFrame(names.get()[i]) : "?";
    if (top && reporterFrame(f)) continue;
    top = false;
    out += "  #" + std::to_string(shown++) + " " + f + "\n";
  }
  return out;
}

constexpr int kFrames = 64;
void* g_sampled[kFrames];
std::atomic<int> g_sampledCount{-1};

int stackSignal() { return SIGRTMIN + 5; }
}  // namespace

// Not in the unnamed namespace: its exported name marks where a sampled stack begins.
void onStackSignal(int) {
  int saved = errno;
  g_sampledCount.store(backtrace(g_sampled, kFrames));
  errno = saved;
}


std::string stackTrace() {
  void* frames[kFrames];
  int n = backtrace(frames, kFrames);
  return symbolize(frames, n);
}

std::string stackTraceOf(pthread_t thread, int waitMs) {
  static std::once_flag installed;
  std::call_once(installed, [] {
    void* warm[1];
    backtrace(warm, 1);  // loads the unwinder now: the signal handler must not allocate
    struct sigaction sa{};
    sa.sa_handler = onStackSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(stackSignal(), &sa, nullptr);
  });
  static std::mutex one;  // one sample buffer
  std::lock_guard<std::mutex> g(one);
  g_sampledCount.store(-1);
  if (pthread_kill(thread, stackSignal()) != 0) return "";
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  while (g_sampledCount.load() < 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  int n = g_sampledCount.load();
  return n > 0 ? symbolize(g_sampled, n, true) : "";
}

bool writeZip(const std::string& path, const std::vector<ArchiveEntry>& entries) {
  zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!zf) return false;
  LocalTime lt = toLocal(clock().now());
  zip_fileinfo info{};
  info.tmz_date.tm_year = uInt(lt.year);
  info.tmz_date.tm_mon = uInt(lt.month - 1);
  info.tmz_date.tm_mday = uInt(lt.day);
  info.tmz_date.tm_hour = uInt(lt.hour);
  info.tmz_date.tm_min = uInt(lt.minute);
  info.tmz_date.tm_sec = uInt(lt.second);
  bool ok = true;
  for (const auto& e : entries) {
    if (zipOpenNewFileInZip64(zf, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, e.bytes.size() >= 0xFFFFFFFFull) != ZIP_OK) {
      ok = false;
      break;
    }
    // zipWriteInFileInZip takes an unsigned length: write large entries in pieces.
    for (size_t off = 0; ok && off < e.bytes.size(); off += 1u << 20) {
      size_t len = std::min<size_t>(1u << 20, e.bytes.size() - off);
      ok = zipWriteInFileInZip(zf, e.bytes.data() + off, unsigned(len)) == ZIP_OK;
    }
    ok = zipCloseFileInZip(zf) == ZIP_OK && ok;
    if (!ok) break;
  }
  ok = zipClose(zf, nullptr) == ZIP_OK && ok;
  if (!ok) std::remove(path.c_str());
  return ok;
}

std::string plainLines(std::string text) {
  for (size_t at = 0; (at = text.find('\r', at)) != std::string::npos;)
    if (at + 1 < text.size() && text[at + 1] == '\n') text.erase(at, 1);
    else text[at++] = '\n';
  return text;
}

}  // namespace th
