#pragma once
// What the terminal's journals share (punches, graded cases): one JSON line of values per held row
// on the terminal's own disk, one journal per terminal of a root, held by a lock until the terminal
// ends, and read back strictly: a line that is not exactly a row of its kind is set aside, never used.
#include <functional>
#include <string>
#include <vector>

#include "platform/sys/Clock.h"

namespace th {

// The moment of a held row as its journal text, and back; false when `text` is not exactly a time.
std::string startingText(SystemTime at);
// A moment as a held row keeps it: the whole second its text names.
SystemTime wholeSecond(SystemTime at);
bool parseStarting(const std::string& text, SystemTime& at);

// The non-empty lines of a journal file (none when it is missing).
std::vector<std::string> journalLines(const std::string& path);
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

// The journal's lines that `accept` takes, oldest first. A line it refuses is moved to path + ".bad"
// (the journal rewritten without it) and its reason added to *setAside.
std::vector<std::string> strictJournalLines(const std::string& path,
                                            const std::function<bool(const std::string& line, std::string* why)>& accept,
                                            std::vector<std::string>* setAside = nullptr);

}  // namespace th
