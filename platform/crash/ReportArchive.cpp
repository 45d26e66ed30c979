#include "platform/crash/ReportArchive.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <minizip/zip.h>

#include <algorithm>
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

std::string stackTrace(int skip) {
  void* frames[64];
  int n = backtrace(frames, 64);
  std::unique_ptr<char*, void (*)(void*)> names(backtrace_symbols(frames, n), std::free);
  std::string out;
  for (int i = skip + 1; i < n; ++i) {
    out += "  #" + std::to_string(i - skip - 1) + " ";
    out += names ? demangleFrame(names.get()[i]) : "?";
    out += "\n";
  }
  return out;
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

std::string base64(const std::vector<uint8_t>& b) {
  static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string s;
  s.reserve((b.size() + 2) / 3 * 4);
  for (size_t i = 0; i < b.size(); i += 3) {
    uint32_t v = uint32_t(b[i]) << 16 | (i + 1 < b.size() ? uint32_t(b[i + 1]) << 8 : 0) |
                 (i + 2 < b.size() ? b[i + 2] : 0);
    s += t[v >> 18 & 63];
    s += t[v >> 12 & 63];
    s += i + 1 < b.size() ? t[v >> 6 & 63] : '=';
    s += i + 2 < b.size() ? t[v & 63] : '=';
  }
  return s;
}

}  // namespace th
