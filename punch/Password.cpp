// Mode Password: a supervisor types his password (at most 7 digits, shown as asterisks) to reach the
// supervisor menu with his rights, skips it with an Enter-type key to punch as a worker, or cancels.
// The digits stay in the entry (and the hidden Password label) and are compared in memory: no log line, trace or
// screen ever shows them, and a failed attempt is logged without them. A wrong entry is refused
// when full, and five failures of one worker lock his entry for a while.
#include <chrono>

#include "platform/db/Sql.h"
#include "platform/sys/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keys.h"
#include "punch/Dialog.h"
#include "punch/Employee.h"
#include "punch/EmployeeInternal.h"

using namespace punch::lines;

namespace {

constexpr size_t kPasswordLength = 7;
// The prompt of a locked entry, in place of the password prompt.
constexpr const char* kPasswordLocked = "Password Locked";

bool isSkipKey(uint16_t key, th::ShiftState shift) {
  return key == th::vk::Return || key == th::vk::LineFeed || key == th::vk::Equals || key == th::vk::Separator ||
         (key == th::vk::numpad(6) && shift == th::ssAlt);
}

// A CHAR column comes padded with blanks; the password is what stands before them.
std::string storedPassword(const th::db::Query& worker) {
  if (!worker.active() || worker.eof()) return {};
  auto f = worker.findField("PASSWORD");
  if (!f || f->isNull()) return {};
  std::string p = f->asString();
  while (!p.empty() && p.back() == ' ') p.pop_back();
  return p;
}

void clearPasswordEntry(TEmployee& e) {
  e.entry.passwordDigits.clear();
  e.Password.setCaption("");
  e.Password.invalidate();
  e.PasswordStars.setCaption("");
  e.PasswordStars.invalidate();
}

// The supervisor functions his account may use (SUBMODULE rows of module 1000).
void readSupervisorRights(TEmployee& e) {
  th::db::Query& rights = e.SupervisorRights;
  rights.setLine(SupervisorRights_Account, th::sql::text(e.screenState.supervisorAccount));
  THMain->RunQuery("ERR-GSO", rights, RunType::OpenFirst);
  e.FMayCorrectPaths = e.FMayBrowseAttendance = e.FMaySeeCosts = 0;
  for (rights.first(); !rights.eof(); rights.next()) {
    const int64_t right = rights.field("SUBMODULE").asInteger();
    if (right == 100000) e.FMayCorrectPaths = 1;
    if (right == 100001) e.FMayBrowseAttendance = 1;
    if (right == 100002) e.FMaySeeCosts = 1;
  }
}

// The password screen gives way to the supervisor menu.
void openSupervisorMenu(TEmployee& e) {
  TTHMain& host = *THMain;
  host.LogEventQuiet("[PWD] <<< " + modeCaption(e.mode()));
  clearPasswordEntry(e);
  for (th::Label* l : {&e.Password, &e.PasswordPrompt, &e.PasswordStars}) {
    l->setVisible(false);
    l->invalidate();
  }
  e.setMenuCode("");
  // The activity map's next load starts from today.
  if (th::Form* map = frontForm("Map"))
    if (auto* help = dynamic_cast<th::Control*>(map->findComponent("HelpPanel"))) help->setTag(1);
  e.setMode(mode::Supervisor);
  e.ClockMode.invalidate();
  host.LogEventQuiet("[SUP] >>> " + modeCaption(e.mode()));
  e.DrawSuperElements();
}

}  // namespace

// The prompt says the entry is locked, and the typed digits go.
void TEmployee::showPasswordLocked() {
  PasswordPrompt.setCaption(kPasswordLocked);
  PasswordPrompt.invalidate();
  FPasswordLockShown = true;
  clearPasswordEntry(*this);
}

// The failure goes to the main-event log with the worker, never with the digits; the fifth within
// the window locks his entry.
void TEmployee::passwordEntryFailed(const char* how) {
  TTHMain& host = *THMain;
  const std::int64_t worker = entry.worker;
  const int64_t now = th::clock().monotonicMs();
  host.LogEventQuiet(std::string("[PWD] Failed Password Entry: ") + how);
  host.LogMainEvents("[PASSWORD REFUSED    ]  W#" + std::to_string(worker));
  std::vector<int64_t>& times = FPasswordFailures[worker];
  std::erase_if(times, [&](int64_t t) { return now - t >= PasswordFailureWindowMs; });
  times.push_back(now);
  if (static_cast<int>(times.size()) >= PasswordFailuresToLock) {
    times.clear();
    FPasswordLockedUntil[worker] = now + PasswordLockMs;
    host.LogEventQuiet("[PWD] Password Entry Locked For 10 Minutes");
    host.LogMainEvents("[PASSWORD LOCKED     ]  W#" + std::to_string(worker));
    showPasswordLocked();
  }
}

bool TEmployee::passwordEntryLocked() {
  auto it = FPasswordLockedUntil.find(entry.worker);
  if (it == FPasswordLockedUntil.end()) return false;
  if (th::clock().monotonicMs() < it->second) return true;
  FPasswordLockedUntil.erase(it);
  return false;
}

void TEmployee::sectionPassword(uint16_t& key, th::ShiftState shift) {
  TTHMain& host = *THMain;
  // An entry given up is a failed attempt too: else a guess could be tried and cleared unseen.
  const bool typedSome = !entry.passwordDigits.empty();
  if (isCancelKey(key)) {
    if (!typedSome) {
      host.LogEventQuiet("[PWD] Password Entry Cancelled");
      host.LogEventQuiet("[PWD] ----------------------------------------");
      host.LogEventQuiet("");
      ResetTallyhorn();
    } else {
      host.LogEventQuiet("[PWD] Password Entry Cleared");
      clearPasswordEntry(*this);
      passwordEntryFailed("cleared");
    }
    return;
  }
  if (isSkipKey(key, shift)) {
    host.LogEventQuiet("[PWD] Password Entry Skipped");
    if (typedSome) passwordEntryFailed("skipped");
    clearPasswordEntry(*this);
    Password.setVisible(false);
    PasswordStars.setVisible(false);
    setMode("[PWD] ", mode::Activity);
    DrawActivityElements();
    return;
  }
  const int digit = keypadDigit(key, shift);
  if (digit >= 0 && passwordEntryLocked()) {
    // Said on the screen and in the log once; the main-event log had the lock when it came.
    if (!FPasswordLockShown) {
      host.LogEventQuiet("[PWD] Password Entry Locked");
      showPasswordLocked();
    }
    PlayBadTone();
    clearPasswordEntry(*this);
    return;
  }
  if (digit >= 0) punch::dialog::appendDigit(entry.passwordDigits, Password, digit, kPasswordLength);
  PasswordStars.setCaption(std::string(th::text::trim(entry.passwordDigits).size(), '*'));
  PasswordStars.invalidate();

  th::db::Query& worker = WorkerRow;
  // A check-in may have closed the connection, and every query with it, since the identification.
  if (!worker.active()) host.RunQuery("ERR-P04", worker, RunType::OpenFirst);
  const std::string stored = storedPassword(worker);
  const std::string& typed = entry.passwordDigits;
  if (!typed.empty() && typed == stored) {
    host.LogEventQuiet("[PWD] Password Entered Successfully");
    FPasswordFailures.erase(entry.worker);
    PlayGoodTone();
    screenState.supervisorAccount = worker.field("VANTRELL_ACCOUNT").asString();
    MenuUser.setCaption(screenState.supervisorAccount);
    const th::SystemTime now = th::clock().now();
    host.LogAccess(screenState.supervisorAccount, "Supervisor Functions",
                   std::chrono::duration_cast<std::chrono::seconds>(now - TransactionStart).count());
    TransactionStart = now;
    readSupervisorRights(*this);
    // The key that opened the menu started the password screen's time; the menu's own holds now.
    restartInactivity(SupervisorInactivityMs);
    openSupervisorMenu(*this);
    return;
  }
  // Refused when the entry is full, whatever the stored password's length: a refusal that came
  // at the stored length would tell it.
  if (typed.size() >= kPasswordLength) {
    host.LogEventQuiet("[PWD] Password Not Accepted");
    PlayBadTone();
    clearPasswordEntry(*this);
    passwordEntryFailed("refused");
  }
}
