#include "platform/sys/DurableFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "platform/sys/Paths.h"

namespace th {

namespace {

std::runtime_error ioError(const std::string& what, const std::string& path) {
  // The journals have always named themselves so in these messages.
  return std::runtime_error("punch journal: " + what + " " + path + ": " + std::strerror(errno));
}

std::function<void(const std::string&)>& folderFlushed() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

void flushFolder(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw ioError("cannot open the folder", dir);
  const bool flushed = ::fsync(fd) == 0;
  ::close(fd);
  if (!flushed) throw ioError("cannot flush the folder", dir);
  if (folderFlushed()) folderFlushed()(dir);
}

// A new or renamed entry of a folder is only durable once the folder itself is flushed.
void syncFolder(const std::string& file) { flushFolder(std::filesystem::path(file).parent_path().string()); }

// Opens the file with the flags, writes all of text and forces it to the disk.
void writeDurably(const std::string& path, int flags, const std::string& text) {
  int fd = ::open(path.c_str(), flags | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) throw ioError("cannot open", path);
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      throw ioError("cannot write", path);
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  const bool flushed = ::fsync(fd) == 0;
  ::close(fd);
  if (!flushed) throw ioError("cannot flush", path);
}

}  // namespace

// Makes the folder and those above it that are missing; each new one's entry is flushed into the
// folder that holds it, so a power cut cannot take a new folder away with the line written into it.
void makeFoldersDurably(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> made;
  for (std::filesystem::path p = dir; !p.empty() && !std::filesystem::exists(p); p = p.parent_path()) {
    made.push_back(p);
    if (p == p.parent_path()) break;
  }
  if (made.empty()) return;
  th::makeDirs(dir.string());
  for (const auto& p : made) flushFolder(p.parent_path().string());
}

void appendDurably(const std::string& path, const std::string& line) {
  makeFoldersDurably(std::filesystem::path(path).parent_path());
  const bool existed = std::filesystem::exists(path);
  // A line cut short by a power failure stays a line of its own, so it cannot take this row with it.
  std::string text = line + "\n";
  if (existed) {
    char last = '\n';
    int rd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (rd >= 0) {
      if (::lseek(rd, -1, SEEK_END) >= 0 && ::read(rd, &last, 1) != 1) last = '\n';
      ::close(rd);
    }
    if (last != '\n') text = "\n" + text;
  }
  writeDurably(path, O_APPEND | O_CREAT, text);
  if (!existed) syncFolder(path);
}

void setFolderFlushHook(std::function<void(const std::string& folder)> hook) { folderFlushed() = std::move(hook); }

void rewriteDurably(const std::string& path, const std::vector<std::string>& keep) {
  if (keep.empty()) {
    writeDurably(path, O_TRUNC, "");  // in place: an empty journal is the common state
    return;
  }
  std::string text;
  for (const auto& l : keep) text += l + "\n";
  const std::string tmp = path + ".new";
  writeDurably(tmp, O_CREAT | O_TRUNC, text);
  if (::rename(tmp.c_str(), path.c_str()) != 0) throw ioError("cannot replace", path);
  syncFolder(path);
}

}  // namespace th
