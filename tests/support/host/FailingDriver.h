#pragma once
// A driver double around the embedded database's connections: statements fail on command, as a
// database does that is made read-only, locked by another process or losing its disk. Made before
// the connection it should act on is opened (before the fixture, or followed by a disconnect).
//
//   FailingDriver db;
//   PunchTerminal t; ...
//   db.failWhen("INSERT INTO KWX2.WORKDATA (", 1);   // the next punch insert is refused once
#include <functional>
#include <memory>
#include <string>

namespace th::test {

class FailingDriver {
 public:
  FailingDriver();
  ~FailingDriver();
  FailingDriver(const FailingDriver&) = delete;
  FailingDriver& operator=(const FailingDriver&) = delete;

  // Every statement fails ("disk I/O error") until heal().
  void failAll();
  // Statements whose text contains `fragment` fail, the next `times` times (0: until heal()).
  void failWhen(const std::string& fragment, int times = 0, const std::string& message = "disk I/O error");
  // `act` runs inside each failing statement before it fails: what happens while the database keeps
  // the statement waiting (a stop signal arriving during a busy wait).
  void whileFailing(std::function<void()> act);
  // The next commit takes effect, but its caller hears that it failed (the answer was lost).
  void loseNextCommitAnswer();
  // From the first statement whose text contains `fragment` on, every statement fails.
  void failFrom(const std::string& fragment);
  // The program "ends" at the first statement containing `fragment` (before it runs) or right after
  // the next commit: Killed is thrown, which no handler of the program's std::exception catches, so
  // nothing after that moment runs.
  struct Killed {};
  void killAt(const std::string& fragment);
  void killAfterNextCommit();
  void heal();
  // Statements (and commits) failed so far.
  int failures() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace th::test
