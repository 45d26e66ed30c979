#include "punch/PunchJournal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "host/TextUtil.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Sql.h"
#include "platform/sys/Paths.h"
#include "platform/ui/Timer.h"
#include "punch/Employee.h"

namespace punch {

namespace {

std::runtime_error ioError(const std::string& what, const std::string& path) {
  return std::runtime_error("punch journal: " + what + " " + path + ": " + std::strerror(errno));
}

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

// A new or renamed entry of a folder is only durable once the folder itself is flushed.
void syncFolder(const std::string& file) {
  std::string dir = std::filesystem::path(file).parent_path().string();
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

void appendLine(const std::string& path, const std::string& line) {
  th::makeDirs(std::filesystem::path(path).parent_path().string());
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

nlohmann::json toJson(const HeldPunch& r) {
  return {{"employee", r.employee}, {"activity", r.activity},     {"station", r.station},
          {"starting", r.starting}, {"workdata", r.workdata},     {"current", r.currentRow},
          {"event", r.event}};
}

bool fromJson(const std::string& line, HeldPunch& r) {
  auto j = nlohmann::json::parse(line, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return false;
  try {
    r.employee = j.at("employee").get<std::int64_t>();
    r.activity = j.at("activity").get<std::int64_t>();
    r.station = j.at("station").get<std::int64_t>();
    r.starting = j.at("starting").get<std::string>();
    r.workdata = j.at("workdata").get<std::string>();
    r.currentRow = j.at("current").get<std::string>();
    r.event = j.value("event", "");
  } catch (const std::exception&) {
    return false;
  }
  th::LocalTime lt;
  return !r.workdata.empty() && th::parseLocal(r.starting, lt);
}

bool startsWordAt(const std::string& s, size_t i, const char* word) {
  size_t n = std::strlen(word);
  if (i + n > s.size()) return false;
  for (size_t k = 0; k < n; ++k)
    if (std::toupper(static_cast<unsigned char>(s[i + k])) != word[k]) return false;
  auto ident = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  if (i > 0 && ident(s[i - 1])) return false;
  return i + n == s.size() || !ident(s[i + n]);
}

}  // namespace

PunchJournal PunchJournal::forDatabase(const std::string& databaseName, const std::string& kind) {
  std::string name;
  for (char c : databaseName) {
    const unsigned char u = static_cast<unsigned char>(c);
    name += (std::isalnum(u) || c == '-' || c == '_') ? static_cast<char>(std::toupper(u)) : '_';
  }
  return PunchJournal(th::mapPath("C:\\Tallyhorn\\Journal\\" + kind + "-" + name + ".jsonl"));
}

void PunchJournal::append(const HeldPunch& row) { appendLine(path_, toJson(row).dump()); }

bool PunchJournal::empty() const {
  std::error_code ec;
  auto size = std::filesystem::file_size(path_, ec);
  return ec || size == 0;
}

std::vector<std::string> PunchJournal::lines() const {
  std::vector<std::string> out;
  std::ifstream in(path_);
  for (std::string l; std::getline(in, l);)
    if (!l.empty()) out.push_back(l);
  return out;
}

void PunchJournal::rewrite(const std::vector<std::string>& keep) {
  if (keep.empty()) {
    writeDurably(path_, O_TRUNC, "");  // in place: an empty journal is the common state
    return;
  }
  std::string text;
  for (const auto& l : keep) text += l + "\n";
  const std::string tmp = path_ + ".new";
  writeDurably(tmp, O_CREAT | O_TRUNC, text);
  if (::rename(tmp.c_str(), path_.c_str()) != 0) throw ioError("cannot replace", path_);
  syncFolder(path_);
}

std::vector<HeldPunch> PunchJournal::rows(int* setAside) {
  std::vector<HeldPunch> out;
  std::vector<std::string> good, bad;
  for (const auto& l : lines()) {
    HeldPunch r;
    if (fromJson(l, r)) {
      out.push_back(std::move(r));
      good.push_back(l);
    } else {
      bad.push_back(l);
    }
  }
  if (!bad.empty()) {
    for (const auto& l : bad) appendLine(path_ + ".bad", l);
    rewrite(good);
  }
  if (setAside) *setAside = static_cast<int>(bad.size());
  return out;
}

void PunchJournal::removeOldest() {
  auto all = lines();
  if (all.empty()) return;
  all.erase(all.begin());
  rewrite(all);
}

std::string withMoment(const std::string& sql, th::SystemTime at) {
  const std::string stamp = "TIMESTAMP(" + th::sql::timestamp(at) + ")";
  const std::string date = "DATE(" + th::sql::date(at) + ")";
  const std::string time = "TIME(" + th::sql::time(at) + ")";
  // Longest first, so a register inside a longer form is not replaced on its own.
  const std::pair<const char*, const std::string*> registers[] = {
      {"TIMESTAMP(CURRENT DATE, CURRENT TIME)", &stamp},
      {"CURRENT TIMESTAMP", &stamp},
      {"CURRENT DATE", &date},
      {"CURRENT TIME", &time}};
  std::string out;
  out.reserve(sql.size() + 64);
  for (size_t i = 0; i < sql.size();) {
    if (sql[i] == '\'') {  // a quoted literal, with doubled quotes inside
      size_t j = i + 1;
      while (j < sql.size()) {
        if (sql[j] == '\'' && (j + 1 >= sql.size() || sql[j + 1] != '\'')) break;
        j += sql[j] == '\'' ? 2 : 1;
      }
      j = std::min(j + 1, sql.size());
      out.append(sql, i, j - i);
      i = j;
      continue;
    }
    bool replaced = false;
    for (auto [word, literal] : registers) {
      if (!startsWordAt(sql, i, word)) continue;
      out += *literal;
      i += std::strlen(word);
      replaced = true;
      break;
    }
    if (!replaced) out += sql[i++];
  }
  return out;
}

}  // namespace punch

namespace {
// How often the idle terminal tries its held punches again.
constexpr int kReplayIntervalMs = 60000;

bool countIsZero(th::db::Query& q, const std::string& select) {
  q.setLines({select});
  q.open();
  const bool zero = q.field(0).asInteger() == 0;
  q.close();
  return zero;
}
}  // namespace

void TEmployee::armJournalReplay(bool held) {
  auto* timer = dynamic_cast<th::Timer*>(findComponent("TimerPunchJournal"));
  if (!timer) {
    if (!held) return;
    auto made = std::make_unique<th::Timer>("TimerPunchJournal", this);
    made->setInterval(kReplayIntervalMs);
    // Only on the idle screen: a worker at the keypad is not kept waiting for the database.
    made->onTimer = [this] {
      if (mode() == mode::Employee && host::trim(EmployeeNumber.caption()).empty()) ReplayPunchJournal();
    };
    timer = static_cast<th::Timer*>(&addComponent(std::move(made)));
  }
  timer->setEnabled(held);
}

void TEmployee::ReplayPunchJournal() {
  if (replaying_ || !THMain) return;
  TTHMain& host = *THMain;
  punch::PunchJournal journal = punch::PunchJournal::forDatabase(host.FDatabaseName);
  if (journal.empty()) {
    armJournalReplay(false);
    return;
  }
  replaying_ = true;
  struct Done {
    TEmployee& e;
    punch::PunchJournal& j;
    ~Done() {
      e.replaying_ = false;
      e.armJournalReplay(!j.empty());
    }
  } done{*this, journal};

  int setAside = 0;
  const std::vector<punch::HeldPunch> rows = journal.rows(&setAside);
  if (setAside > 0)
    host.LogEventQuiet("[PUN] Punch Journal: " + std::to_string(setAside) + " Unreadable Line(s) Moved to " +
                       journal.path() + ".bad");
  if (rows.empty()) return;
  host.LogEventQuiet("[PUN] Recording " + std::to_string(rows.size()) + " Punch(es) Held on the Terminal");

  th::db::Query q("PunchJournalQuery");
  q.setDatabaseName(host.FDatabaseName);
  for (const punch::HeldPunch& r : rows) {
    const std::string e = th::sql::integer(r.employee);
    const std::string at = "TIMESTAMP(" + th::sql::text(r.starting) + ")";
    try {
      // Already in when the terminal stopped between the insert and taking the row out.
      if (countIsZero(q, "SELECT COUNT(*) FROM KWX2.WORKDATA WHERE EMPLOYEE=" + e + " AND STARTING=" + at +
                             " AND ACTIVITY=" + th::sql::integer(r.activity) +
                             " AND STATION=" + th::sql::integer(r.station))) {
        q.setLines({r.workdata});
        q.execute();
      }
    } catch (const std::exception& ex) {
      q.close();
      host.LogEventQuiet(std::string("[PUN] Held Punch Not Recorded Yet: ") + ex.what());
      break;  // oldest first: the later ones wait for this one
    }
    try {
      // The current row is his latest punch: a later one recorded meanwhile keeps its place.
      if (countIsZero(q, "SELECT COUNT(*) FROM KWX2.WORKDATA WHERE EMPLOYEE=" + e + " AND STARTING>" + at)) {
        q.database().transaction([&] {
          q.setLines({"DELETE FROM KWX2.WORKDATA_CURRENT WHERE EMPLOYEE=" + e});
          q.execute();
          q.setLines({r.currentRow});
          q.execute();
        });
        host.LogEventQuiet("[PUN] Replaced Current Record of Held Punch");
      }
    } catch (const std::exception& ex) {
      q.close();
      host.LogEventQuiet(std::string("[PUN] Failed Replacing Current Record of Held Punch: ") + ex.what());
    }
    try {
      journal.removeOldest();
    } catch (const std::exception& ex) {
      // Left in, it is found already recorded next time.
      host.LogEventQuiet(std::string("[PUN] Punch Journal: ") + ex.what());
      break;
    }
    host.LogMainEvents("[PUNCH REPLAYED      ]  W#" + r.event + " / " + r.starting);
    host.LogEventQuiet("[PUN]  *** Held Punch Recorded *** W#" + r.event + " / " + r.starting);
  }
  // Checklists held with these punches can go in now that their punches are.
  ReplayChecklistJournal();
}
