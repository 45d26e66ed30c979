#pragma once
// What the terminal's journals share (punches, graded cases): one JSON line of values per held row
// on the terminal's own disk, one journal per terminal of a root, held by a lock until the terminal
// ends, and read back strictly: a line that is not exactly a row of its kind is set aside, never used.
#include <chrono>
#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/sys/Clock.h"

namespace th {

// The moment of a held row as its journal text, and back; false when `text` is not exactly a time.
std::string startingText(SystemTime at);
// A moment as a held row keeps it: the whole second its text names.
SystemTime wholeSecond(SystemTime at);
bool parseStarting(const std::string& text, SystemTime& at);

// The non-empty lines of a journal file (none when it is missing or cannot be read).
std::vector<std::string> journalLines(const std::string& path);
// The same, but a file that is there and cannot be read (its owner, its mode) throws
// std::runtime_error naming it: whoever would rewrite or remove it leaves it as it is.
std::vector<std::string> readJournal(const std::string& path);
// "C:\Tallyhorn\Journal\<kind>-<database>.jsonl", the database name's characters other than letters,
// digits, "-" and "_" written as "_".
std::string journalPath(const std::string& kind, const std::string& databaseName);

// This terminal's journal of that kind: "<kind>-<database>.jsonl", or while another terminal on the
// same root holds that one, the first of "<kind>-<database>.2.jsonl" ... that none holds. A terminal
// holds its journal (a lock of "<journal>.lock") until it ends, so no other terminal appends to it,
// rewrites it or replays its lines.
std::string journalOfThisTerminal(const std::string& kind, const std::string& databaseName);
// This terminal's journal and those of terminals of the same root that have ended (taken over here,
// from then on held as this terminal's own), this terminal's first.
std::vector<std::string> journalsOfThisTerminal(const std::string& kind, const std::string& databaseName);
// Takes "<path>.lock" for the caller alone, the lock the journals are held by: its descriptor (closing
// it lets go, and so does the death of the process), or -1 while another holder has it (another
// process, or another descriptor of this one) or no lock can be made.
int lockBeside(const std::string& path);
// Where rows the database keeps refusing go, beside a journal: its name with the kind replaced by
// `replacement` ("Punches-DEMO.2.jsonl" -> "Rejected-DEMO.2.jsonl").
std::string journalBeside(const std::string& journal, const std::string& replacement);

// A row the database refuses for itself is set aside only once it has refused it over a span an
// operator can act in (a trigger left on for maintenance is dropped within hours): refusals are
// counted at most one per kRefusalSpacing, and the row is set aside at the kRefusalsToSetAside-th.
// Punches and graded cases keep the same rule.
constexpr std::chrono::minutes kRefusalSpacing{30};
constexpr int kRefusalsToSetAside = 5;
// Counts this refusal when it is the first or the last counted one is kRefusalSpacing old; true
// when the row is now to be set aside.
bool countRefusal(int& refused, SystemTime& refusedAt, SystemTime now);

// An operator's line as its kind reads it: the top-level fields of `known` only, the others left
// out and their names added to *ignored (a note an operator wrote beside a row). The line as it is
// when it is no JSON object.
std::string withKnownFields(const std::string& line, const std::set<std::string>& known,
                            std::vector<std::string>* ignored = nullptr);

// Putting set-aside rows back, one step for every kind: the operator renames the file the rows were
// set aside in from "<rejected kind>-..." to "<retry kind>-..." (e.g. "Rejected-DEMO.2.jsonl" ->
// "Retry-DEMO.2.jsonl"), and the terminal takes its rows into its own journal.
struct PutBack {
  std::string file;                   // the file an operator put back
  size_t taken = 0;                   // rows now held for another try
  size_t alreadyHeld = 0;             // rows the journal held already (an earlier put-back cut short)
  std::vector<std::string> setAside;  // why each line that is no row was moved to file + ".bad"
  std::vector<std::string> ignored;   // fields left out of the rows taken
  std::string unreadable;             // why the file cannot be read: it is kept as it is
  bool news = true;                   // not found so at the last look (the log names it once)
};
// A kind's reading of a line put back: the line its journal holds for the row (its refusals
// forgotten) and what tells that row from every other held one; false (with *why) for a line that
// is no row of the kind. Also given the journal's own lines, to know what it holds.
using PutBackReader = std::function<bool(const std::string& line, std::string& held, std::string& key, std::string* why,
                                         std::vector<std::string>* ignored)>;
// The files to put back beside the journals of this terminal and of the slots no running terminal
// holds ("Retry-DEMO.jsonl", "Retry-DEMO.2.jsonl" ...), taken into this terminal's journal of that
// kind, each row once, and removed. A file still being written (changed since the last look, and
// within the last seconds) waits for the next look; one that cannot be read is kept and named
// each time. Throws std::runtime_error when the journal cannot be written (the file is then kept).
std::vector<PutBack> putBackRows(const std::string& kind, const std::string& retryKind, const std::string& databaseName,
                                 const PutBackReader& read);
// Where putBackRows looks, there or not, for the reports: the file beside each journal this terminal
// holds and beside each slot no running terminal holds.
std::vector<std::string> putBackPaths(const std::string& kind, const std::string& retryKind,
                                      const std::string& databaseName);

// The journal's lines that `accept` takes, oldest first. A line it refuses is moved to path + ".bad"
// (the journal rewritten without it) and its reason added to *setAside.
std::vector<std::string> strictJournalLines(const std::string& path,
                                            const std::function<bool(const std::string& line, std::string* why)>& accept,
                                            std::vector<std::string>* setAside = nullptr);

}  // namespace th
