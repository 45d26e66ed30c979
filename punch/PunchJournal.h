#pragma once
// The punch journal: every punch is written to the terminal's own disk, one JSON line of values,
// before the worker is thanked and before the database is asked anything. It leaves the file only
// once its row, its checklist answers, its main-event line and its alerts are done, so neither a
// database outage nor the end of the program loses a punch or what follows it. Lines are read back strictly: a line that is not exactly a punch is
// set aside, never used. No statement text is ever stored; the statements are rendered from the
// values when the row is written.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/sys/Clock.h"
#include "platform/sys/Journal.h"

namespace punch {

// One punch as the worker made it.
struct Punch {
  std::int64_t worker = 0;      // the row's worker (a member's number in a team punch)
  std::int64_t activity = 0;
  std::int64_t greenhouse = 0;  // the terminal's default greenhouse, 0 for none
  std::int64_t phase = 0;       // the terminal's default phase, 0 for none
  std::int64_t path = 900;
  std::int64_t partial = 0;
  std::int64_t quantity = 0;
  std::string sku;
  std::int64_t station = 0;
  bool fingerprint = false;
  th::SystemTime starting{};  // whole seconds; the journal and the rows write it "yyyy-mm-dd hh:nn:ss"
};

// The answer rows one checklist insert holds: a checklist's answers beyond them are not stored.
constexpr int kChecklistAnswerRows = 48;

// The answers of a checklist punch, taken out of the checklist's queries when the punch is made.
struct ChecklistAnswers {
  std::int64_t group = 0;     // CG of the checklist's first row
  std::int64_t checklist = 0; // CL
  std::int64_t bin = 0;       // the machine of the header row
  std::vector<std::pair<std::int64_t, std::int64_t>> answers;  // question (CQ), answer (CA), in order
  std::string typed;          // the digits the worker typed
  std::int64_t expected = 0;  // the checklist's number of questions
  std::string event;          // what its main-event lines name
};

struct HeldPunch {
  Punch punch;
  std::optional<ChecklistAnswers> checklist;
  int refused = 0;      // refusals counted (at most one per kRefusalSpacing), the database answering
  std::string event;    // what follows "W#" in the punch's main-event lines
  std::string reason;   // rejected journal only: why the database refused it
  // A supervisor's team punch not yet made into its members' rows: the team; -1 for a punch of
  // punch.worker himself.
  std::int64_t team = -1;
  th::SystemTime refusedAt{};  // when the last counted refusal came; none before the first
  // What the punch still owes once its row is in, kept until done so a restart does it once:
  std::int64_t answersAt = 0;  // the record number its answers' header takes, once chosen (0: not yet)
  bool told = false;           // its main-event line is written
  bool alerted = false;        // its alerts are handed to the relay
};

// The refusal rule every journal keeps (platform/sys/Journal.h).
using th::kRefusalSpacing;
using th::kRefusalsToSetAside;
// Counts this refusal when it is the first or the last counted one is kRefusalSpacing old; true
// when the row is now to be set aside.
bool countRefusal(HeldPunch& h, th::SystemTime now);

// The moment's text, the journal files and their lock: shared with the other journals.
using th::parseStarting;
using th::startingText;
using th::wholeSecond;

// One journal line, and back: false (with *why) for anything but a complete, valid punch.
std::string toLine(const HeldPunch& h);
bool fromLine(const std::string& line, HeldPunch& h, std::string* why = nullptr);
// What tells a held punch from every other: its values and its team (two lines of one punch are
// one punch, done once).
std::string identity(const HeldPunch& h);

using th::journalLines;
using th::journalPath;

class PunchJournal {
 public:
  explicit PunchJournal(std::string path) : path_(std::move(path)) {}
  // A journal of one database on this terminal: "C:\Tallyhorn\Journal\<kind>-<database>.jsonl" (the
  // name's characters other than letters, digits, "-" and "_" written as "_").
  static PunchJournal forDatabase(const std::string& databaseName, const std::string& kind = "Punches");
  // This terminal's punch journal of the database: "Punches-<database>.jsonl", or while another
  // terminal on the same root holds that one, the first of "Punches-<database>.2.jsonl" ... that
  // none holds. A terminal holds its journal (a lock of "<journal>.lock") until it ends, so no other
  // terminal appends to it, rewrites it or replays its lines.
  static PunchJournal ofThisTerminal(const std::string& databaseName);
  // This terminal's journal and those of terminals of the same root that have ended (taken over
  // here, from then on held as this terminal's own), this terminal's first.
  static std::vector<PunchJournal> allOfThisTerminal(const std::string& databaseName);
  // Where rows the database keeps refusing go, beside this journal.
  PunchJournal rejected() const;
  // Takes the punches an operator put back (a rejected journal renamed "Retry-...", beside this
  // terminal's journal or one no running terminal holds) into this terminal's journal, their
  // refusals forgotten, each punch once, and removes the file. A line that is no punch goes to the
  // file's ".bad"; a field of the line that is no field of a punch (a note) is left out.
  static std::vector<th::PutBack> putBack(const std::string& databaseName);
  // Where putBack looks, for the check-in's report.
  static std::vector<std::string> putBackPaths(const std::string& databaseName);
  const std::string& path() const { return path_; }

  // Appends one punch and forces it (and a new file's folder entry) to the disk before returning;
  // throws std::runtime_error when it could not be stored.
  void append(const HeldPunch& row);
  // The held punches, oldest first. A line that is no punch is moved to path() + ".bad" and its
  // reason added to *setAside.
  std::vector<HeldPunch> rows(std::vector<std::string>* setAside = nullptr);
  // No punch is held (cheap: the file's size).
  bool empty() const;
  // Takes out the punch of those values (the team entry of that team, when team is not
  // -1), every line of it; the rest is written to a new file that replaces the journal.
  void remove(const Punch& p, std::int64_t team = -1);
  // Writes the entry of the same punch and team anew (its refusal count).
  void update(const HeldPunch& row);
  // Puts the members' punches in the place of a team entry, in one replacement of the file.
  void expand(const HeldPunch& teamEntry, const std::vector<HeldPunch>& members);

 private:
  std::vector<std::string> lines() const;
  void rewrite(const std::vector<std::string>& lines);
  std::string path_;
};

}  // namespace punch
