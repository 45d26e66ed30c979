#include "platform/sys/Journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "platform/sys/DurableFile.h"
#include "platform/sys/Paths.h"

namespace th {

std::string startingText(SystemTime at) { return formatTime("yyyy-mm-dd hh:nn:ss", at); }

SystemTime wholeSecond(SystemTime at) { return std::chrono::floor<std::chrono::seconds>(at); }

bool parseStarting(const std::string& text, SystemTime& at) {
  // Exactly "yyyy-mm-dd hh:nn:ss": a real date and time, nothing before or after it.
  static const char* const kShape = "dddd-dd-dd dd:dd:dd";
  if (text.size() != std::strlen(kShape)) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return false;
  }
  LocalTime lt;
  if (!parseLocal(text, lt)) return false;
  at = fromLocal(lt);
  // 2026-02-30 would read as a day of March: only a time that writes back the same is one.
  return startingText(at) == text;
}

std::vector<std::string> journalLines(const std::string& path) {
  std::vector<std::string> out;
  std::ifstream in(path);
  for (std::string l; std::getline(in, l);)
    if (!l.empty()) out.push_back(l);
  return out;
}

std::string journalPath(const std::string& kind, const std::string& databaseName) {
  std::string name;
  for (char c : databaseName) {
    const unsigned char u = static_cast<unsigned char>(c);
    name += (std::isalnum(u) || c == '-' || c == '_') ? static_cast<char>(std::toupper(u)) : '_';
  }
  return mapPath("C:\\Tallyhorn\\Journal\\" + kind + "-" + name + ".jsonl");
}

namespace {

constexpr int kMostTerminals = 16;  // terminals on one root that each keep a journal of their own

// Journals this process holds, by path: the descriptor of each one's lock, kept open until the end.
std::mutex& heldMutex() {
  static std::mutex m;
  return m;
}
std::map<std::string, int>& heldJournals() {
  static std::map<std::string, int> held;
  return held;
}

// Takes the journal for this process; false when another process holds it (or no lock can be made).
bool hold(const std::string& journal) {
  auto& held = heldJournals();
  if (held.count(journal)) return true;
  try {
    makeFoldersDurably(std::filesystem::path(journal).parent_path());
  } catch (const std::exception&) {
    return false;
  }
  const int fd = lockBeside(journal);
  if (fd < 0) return false;
  held[journal] = fd;
  return true;
}

std::string slotPath(const std::string& kind, const std::string& databaseName, int slot) {
  std::string path = journalPath(kind, databaseName);
  if (slot > 1) path.insert(path.size() - std::strlen(".jsonl"), "." + std::to_string(slot));
  return path;
}

}  // namespace

int lockBeside(const std::string& path) {
  const int fd = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string journalOfThisTerminal(const std::string& kind, const std::string& databaseName) {
  std::lock_guard<std::mutex> g(heldMutex());
  static std::map<std::string, std::string> own;  // first journal's path -> this terminal's journal
  const std::string first = slotPath(kind, databaseName, 1);
  if (auto it = own.find(first); it != own.end() && heldJournals().count(it->second)) return it->second;
  for (int slot = 1; slot <= kMostTerminals; ++slot) {
    const std::string path = slotPath(kind, databaseName, slot);
    if (hold(path)) {
      own[first] = path;
      return path;
    }
  }
  // No lock to be had (a folder that cannot be written): appends fail and say so.
  return first;
}

std::vector<std::string> journalsOfThisTerminal(const std::string& kind, const std::string& databaseName) {
  std::vector<std::string> out{journalOfThisTerminal(kind, databaseName)};
  std::lock_guard<std::mutex> g(heldMutex());
  for (int slot = 1; slot <= kMostTerminals; ++slot) {
    const std::string path = slotPath(kind, databaseName, slot);
    if (path == out.front() || !std::filesystem::exists(path)) continue;
    if (hold(path)) out.push_back(path);
  }
  return out;
}

std::string journalBeside(const std::string& journal, const std::string& replacement) {
  const std::filesystem::path p(journal);
  std::string file = p.filename().string();
  const auto dash = file.find('-');
  file = replacement + (dash == std::string::npos ? "-" + file : file.substr(dash));
  return (p.parent_path() / file).string();
}

std::vector<std::string> strictJournalLines(const std::string& path,
                                            const std::function<bool(const std::string&, std::string*)>& accept,
                                            std::vector<std::string>* setAside) {
  std::vector<std::string> good, bad;
  for (const auto& l : journalLines(path)) {
    std::string why;
    if (accept(l, &why)) {
      good.push_back(l);
    } else {
      bad.push_back(l);
      if (setAside) setAside->push_back(why);
    }
  }
  if (!bad.empty()) {
    for (const auto& l : bad) appendDurably(path + ".bad", l);
    rewriteDurably(path, good);
  }
  return good;
}

}  // namespace th
