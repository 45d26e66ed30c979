#pragma once
// The punch journal: a punch row the database would not take is held on the terminal's own disk,
// one JSON line per row, until a replay has written it. Appends reach the disk before the terminal
// goes on, and a row leaves the file only after its insert succeeded, so neither a database outage
// nor a restart of the terminal loses a punch.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sys/Clock.h"

namespace punch {

struct HeldPunch {
  std::int64_t employee = 0;
  std::int64_t activity = 0;
  std::int64_t station = 0;
  std::string starting;    // the moment of the punch, local "yyyy-mm-dd hh:nn:ss"
  std::string workdata;    // the insert into KWX2.WORKDATA, that moment written in as literals
  std::string currentRow;  // the insert into KWX2.WORKDATA_CURRENT with the same values
  std::string event;       // what follows "W#" in the punch's main-event line
};

class PunchJournal {
 public:
  explicit PunchJournal(std::string path) : path_(std::move(path)) {}
  // A journal of one database on this terminal: "C:\Tallyhorn\Journal\<kind>-<database>.jsonl" (the
  // name's characters other than letters, digits, "-" and "_" written as "_").
  static PunchJournal forDatabase(const std::string& databaseName, const std::string& kind = "Punches");
  const std::string& path() const { return path_; }

  // Appends one row and forces it to the disk before returning; throws std::runtime_error when the
  // row could not be stored.
  void append(const HeldPunch& row);
  // The held rows, oldest first. A line that is no row (a write cut short by a power failure) is
  // moved to path() + ".bad" and counted in *setAside.
  std::vector<HeldPunch> rows(int* setAside = nullptr);
  // No row is held (cheap: the file's size).
  bool empty() const;
  // Takes out the oldest row; the rest is written to a new file that replaces the journal.
  void removeOldest();

 private:
  std::vector<std::string> lines() const;
  void rewrite(const std::vector<std::string>& lines);
  std::string path_;
};

// The statement with its special registers (CURRENT DATE, CURRENT TIME, CURRENT TIMESTAMP and
// TIMESTAMP(CURRENT DATE, CURRENT TIME)) replaced by literals of the moment `at`, so that running
// it later records that moment. Quoted literals are left alone.
std::string withMoment(const std::string& sql, th::SystemTime at);

}  // namespace punch
