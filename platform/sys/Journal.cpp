#include "platform/sys/Journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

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

std::vector<std::string> readJournal(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return {};
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);)
    if (!l.empty()) out.push_back(l);
  if (in.bad()) throw std::runtime_error("cannot read " + path);
  return out;
}

bool countRefusal(int& refused, SystemTime& refusedAt, SystemTime now) {
  if (refused == 0 || refusedAt == SystemTime{} || now - refusedAt >= kRefusalSpacing) {
    ++refused;
    refusedAt = wholeSecond(now);
  }
  return refused >= kRefusalsToSetAside;
}

std::string withKnownFields(const std::string& line, const std::set<std::string>& known,
                            std::vector<std::string>* ignored) {
  nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return line;
  std::vector<std::string> unknown;
  for (auto it = j.begin(); it != j.end(); ++it)
    if (!known.count(it.key())) unknown.push_back(it.key());
  if (unknown.empty()) return line;
  for (const auto& k : unknown) j.erase(k);
  if (ignored) ignored->insert(ignored->end(), unknown.begin(), unknown.end());
  return j.dump();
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

// Whether no running terminal holds the slot's journal (this one holding it counts as none).
bool heldByNoOther(const std::string& journal) {
  if (heldJournals().count(journal)) return true;
  const int fd = ::open((journal + ".lock").c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return true;  // never held
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);  // the probe's lock goes with it
  return free;
}

// A file an operator puts back may still be being copied: it is taken once it has not changed
// since the last look, or when its last change is some seconds old.
constexpr auto kSettled = std::chrono::seconds(5);
struct Look {
  std::uintmax_t size = 0;
  std::filesystem::file_time_type modified{};
};
std::map<std::string, Look>& lastLooks() {
  static std::map<std::string, Look> looks;
  return looks;
}
bool settled(const std::string& file) {
  std::error_code sizeError, timeError;
  Look now{std::filesystem::file_size(file, sizeError), std::filesystem::last_write_time(file, timeError)};
  if (sizeError || timeError) return true;  // its reading names what is wrong with it
  auto& looks = lastLooks();
  const auto before = looks.find(file);
  const bool unchanged = before != looks.end() && before->second.size == now.size && before->second.modified == now.modified;
  looks[file] = now;
  return unchanged || std::filesystem::file_time_type::clock::now() - now.modified >= kSettled;
}

// The files found unreadable, and why, so that a file is named once until that changes.
std::map<std::string, std::string>& unreadableTold() {
  static std::map<std::string, std::string> told;
  return told;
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

std::vector<std::string> putBackPaths(const std::string& kind, const std::string& retryKind,
                                      const std::string& databaseName) {
  journalOfThisTerminal(kind, databaseName);
  std::vector<std::string> out;
  std::lock_guard<std::mutex> g(heldMutex());
  for (int slot = 1; slot <= kMostTerminals; ++slot) {
    const std::string journal = slotPath(kind, databaseName, slot);
    if (heldByNoOther(journal)) out.push_back(journalBeside(journal, retryKind));
  }
  return out;
}

std::vector<PutBack> putBackRows(const std::string& kind, const std::string& retryKind, const std::string& databaseName,
                                 const PutBackReader& read) {
  const std::string into = journalOfThisTerminal(kind, databaseName);
  std::vector<PutBack> out;
  for (int slot = 1; slot <= kMostTerminals; ++slot) {
    const std::string journal = slotPath(kind, databaseName, slot);
    const std::string file = journalBeside(journal, retryKind);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) continue;
    {
      // The slot's terminal takes its own; a slot no running terminal holds is taken over here, so
      // that no other terminal puts the same rows back meanwhile.
      std::lock_guard<std::mutex> g(heldMutex());
      if (!hold(journal)) continue;
    }
    PutBack p;
    p.file = file;
    std::vector<std::string> lines;
    try {
      if (!std::filesystem::is_regular_file(file, ec)) throw std::runtime_error(file + " is not a plain file");
      if (!settled(file)) continue;
      lines = readJournal(file);
    } catch (const std::exception& e) {
      // Its rows were refused over hours already: the operator is told, nothing is lost.
      p.unreadable = e.what();
      p.news = unreadableTold()[file] != p.unreadable;
      unreadableTold()[file] = p.unreadable;
      out.push_back(std::move(p));
      continue;
    }
    // What the journal holds already is not taken twice: a put-back cut short between its appends
    // and the file's removal is done again.
    std::set<std::string> held;
    for (const std::string& l : readJournal(into)) {
      std::string line, key;
      if (read(l, line, key, nullptr, nullptr)) held.insert(key);
    }
    std::vector<std::string> take, bad;
    for (const std::string& l : lines) {
      std::string line, key, why;
      if (!read(l, line, key, &why, &p.ignored)) {
        bad.push_back(l);
        p.setAside.push_back(why);
      } else if (!held.insert(key).second) {
        ++p.alreadyHeld;
      } else {
        take.push_back(std::move(line));
      }
    }
    for (const auto& l : bad) appendDurably(file + ".bad", l);
    for (const auto& l : take) appendDurably(into, l);
    p.taken = take.size();
    std::filesystem::remove(file);
    lastLooks().erase(file);
    unreadableTold().erase(file);
    out.push_back(std::move(p));
  }
  return out;
}

std::vector<std::string> strictJournalLines(const std::string& path,
                                            const std::function<bool(const std::string&, std::string*)>& accept,
                                            std::vector<std::string>* setAside) {
  std::vector<std::string> good, bad;
  for (const auto& l : readJournal(path)) {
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
