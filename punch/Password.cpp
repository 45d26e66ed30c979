// Mode Password: a supervisor types his password (at most 7 digits, shown as asterisks) to reach the
// supervisor menu with his rights, skips it with an Enter-type key to punch as a worker, or cancels.
// The digits stay in the hidden Password label and are compared in memory: no log line, trace or
// screen ever shows them, and a failed attempt is logged without them.
#include <chrono>

#include "platform/db/Sql.h"
#include "platform/sys/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keys.h"
#include "punch/Employee.h"

namespace {

constexpr size_t kPasswordLength = 7;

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
  e.Password.setCaption("");
  e.Password.invalidate();
  e.PasswordDisplay.setCaption("");
  e.PasswordDisplay.invalidate();
}

// The supervisor functions his account may use (SUBMODULE rows of module 1000).
void readSupervisorRights(TEmployee& e) {
  th::db::Query& rights = e.SupervisorRights;
  rights.setLine(TEmployee::SupervisorRights_Account, th::sql::text(e.MenuUser.caption()));
  THMain->RunQuery("ERR-GSO", rights, 2);
  e.FSubmodule100000 = e.FSubmodule100001 = e.FSubmodule100002 = 0;
  for (rights.first(); !rights.eof(); rights.next()) {
    const int64_t right = rights.field("SUBMODULE").asInteger();
    if (right == 100000) e.FSubmodule100000 = 1;
    if (right == 100001) e.FSubmodule100001 = 1;
    if (right == 100002) e.FSubmodule100002 = 1;
  }
}

// The password screen gives way to the supervisor menu.
void openSupervisorMenu(TEmployee& e) {
  TTHMain& host = *THMain;
  host.LogEventQuiet("[PWD] <<< " + e.mode());
  clearPasswordEntry(e);
  for (th::Label* l : {&e.Password, &e.PasswordText, &e.PasswordDisplay}) {
    l->setVisible(false);
    l->invalidate();
  }
  e.MenuChoice.setCaption("");
  // The activity map's next load starts from today.
  if (Map)
    if (auto* help = dynamic_cast<th::Control*>(Map->findComponent("HelpPanel"))) help->setTag(1);
  e.ClockMode.setCaption(mode::Supervisor);
  e.ClockMode.invalidate();
  host.LogEventQuiet("[SUP] >>> " + e.mode());
  e.DrawSuperElements();
}

}  // namespace

void TEmployee::sectionPassword(uint16_t& key, th::ShiftState shift) {
  TTHMain& host = *THMain;
  if (isCancelKey(key)) {
    if (Password.caption().empty()) {
      host.LogEventQuiet("[PWD] Password Entry Cancelled");
      host.LogEventQuiet("[PWD] ----------------------------------------");
      host.LogEventQuiet("");
      ResetTallyhorn();
    } else {
      host.LogEventQuiet("[PWD] Password Entry Cleared");
      clearPasswordEntry(*this);
    }
    return;
  }
  if (isSkipKey(key, shift)) {
    host.LogEventQuiet("[PWD] Password Entry Skipped");
    clearPasswordEntry(*this);
    Password.setVisible(false);
    PasswordDisplay.setVisible(false);
    setMode("[PWD] ", mode::Activity);
    DrawActivityElements();
    return;
  }
  const int digit = keypadDigit(key, shift);
  if (digit >= 0) {
    Password.setCaption((Password.caption() + static_cast<char>('0' + digit)).substr(0, kPasswordLength));
    Password.invalidate();
  }
  PasswordDisplay.setCaption(std::string(th::text::trim(Password.caption()).size(), '*'));
  PasswordDisplay.invalidate();

  th::db::Query& worker = WorkerRow;
  // A check-in may have closed the connection, and every query with it, since the identification.
  if (!worker.active()) host.RunQuery("ERR-P04", worker, 2);
  const std::string stored = storedPassword(worker);
  const std::string& typed = Password.caption();
  if (!typed.empty() && typed == stored) {
    host.LogEventQuiet("[PWD] Password Entered Successfully");
    PlayGoodTone();
    MenuUser.setCaption(worker.field("VANTRELL_ACCOUNT").asString());
    const th::SystemTime now = th::clock().now();
    host.LogAccess(MenuUser.caption(), "Supervisor Functions",
                   std::chrono::duration_cast<std::chrono::seconds>(now - TransactionStart).count());
    TransactionStart = now;
    readSupervisorRights(*this);
    openSupervisorMenu(*this);
    return;
  }
  if (!typed.empty() && typed.size() >= stored.size()) {
    host.LogEventQuiet("[PWD] Password Not Accepted");
    PlayBadTone();
    clearPasswordEntry(*this);
  }
}
