#pragma once
// Graded cases the database did not take, held on the station's own disk as values (one JSON line
// each) and written later with the moment they were weighed. As with the punch journal, no
// statement text is ever stored: the row is rendered from the values when it is written, and a line
// that is not exactly a case is set aside, never used.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sys/Clock.h"
#include "platform/sys/Journal.h"

namespace packing {

struct GradedCase {
  std::int64_t worker = 0;
  std::int64_t scale = 0;  // the station's clock number
  std::int64_t sku = 0;
  std::int64_t activity = 0;
  std::int64_t elapsed = 0;  // ms since the case before
  double weight = 0;                // kg, as rated
  double minimum = 0, maximum = 0;  // the accept limits in grams
  double target = 0;
  th::SystemTime at{};              // the moment it was weighed, whole seconds
  // Its place among the station's cases of that second (0 for the first): with the scale and the
  // moment, what tells it from every other held case.
  std::int64_t index = 0;
  // Its place among the station's cases of that second with the same values (sameValues; 0 for the
  // first). Whether it is in the database is told by its own values: it is in when more rows of
  // those values are there than this. Such cases meet the database alike, so they go in in order.
  std::int64_t alike = 0;
  std::string event;  // what its main-event lines name
  // Refusals of the row by the database itself (a constraint, a trigger), counted as the punches'
  // are (th::countRefusal), and when the last counted one came.
  int refused = 0;
  th::SystemTime refusedAt{};
  std::string reason;  // set-aside journal only: why the database refused it
};

// The case's values as its row and its journal line write them: the weight with three decimals,
// the limits and the target as their shortest decimals, the moment "yyyy-mm-dd hh:nn:ss". Throws
// std::invalid_argument for a value no plain decimal holds.
struct CaseTexts {
  std::string weight, minimum, maximum, target, at;
};
CaseTexts caseTexts(const GradedCase& c);

// The same case: scale, moment and index.
bool sameCase(const GradedCase& a, const GradedCase& b);
// The values by which a row of kwx2.grading is found (the columns the station's statistics name:
// moment, scale, SKU, weight, interval): two cases of one second with these alike are told apart
// only by `alike`.
bool sameValues(const GradedCase& a, const GradedCase& b);

// A plain decimal as a row may hold it: optional "-", 1 to 12 digits, optionally "." and 1 to 6 digits.
bool isPlainDecimal(const std::string& s);

std::string toLine(const GradedCase& c);
// False (with *why) for anything but a complete, valid case.
bool fromLine(const std::string& line, GradedCase& c, std::string* why = nullptr);

class CaseJournal {
 public:
  explicit CaseJournal(std::string path) : path_(std::move(path)) {}
  // The first station's journal of the database on this root: "Grading-<database>.jsonl".
  static CaseJournal forDatabase(const std::string& databaseName);
  // This station's own journal, held by it until it ends, as the punch journal is; with two
  // stations on one root each journals and writes only its own cases.
  static CaseJournal ofThisTerminal(const std::string& databaseName);
  // This station's journal, then those of stations of the root that have ended (taken over here).
  static std::vector<CaseJournal> allOfThisTerminal(const std::string& databaseName);
  // Where cases the database keeps refusing go: "RejectedCases-<database>.jsonl" beside it.
  CaseJournal rejected() const;
  // Takes the cases an operator put back (a "RejectedCases-..." file renamed "RetryCases-...",
  // beside this station's journal or one no running station holds) into this station's journal,
  // their refusals forgotten, each case once, and removes the file; as the punches' put-back.
  static std::vector<th::PutBack> putBack(const std::string& databaseName);
  // Where putBack looks, for the check-in's report.
  static std::vector<std::string> putBackPaths(const std::string& databaseName);
  const std::string& path() const { return path_; }
  void append(const GradedCase& c);
  // The held cases, oldest first; a line that is no case moves to path() + ".bad", its reason to *setAside.
  std::vector<GradedCase> rows(std::vector<std::string>* setAside = nullptr);
  bool empty() const;
  // Takes out that case (scale, moment and index), every line of it.
  void remove(const GradedCase& c);
  // Writes the line of that case anew (its refusals).
  void update(const GradedCase& c);

 private:
  std::string path_;
};

}  // namespace packing
