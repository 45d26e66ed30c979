// The grading station's own check-in: the first tick opens the serial ports, every tick counts
// towards the idle exit (seven ticks without a case end the program), and the other ticks write the
// terminal's check-in rows through the punch screen's writer (punch/CheckInRow.h), with the
// station's values.
#include <algorithm>
#include <filesystem>

#include "host/Host.h"
#include "packing/TOV.h"
#include "platform/db/Sql.h"
#include "platform/sys/MachineInfo.h"
#include "platform/sys/Text.h"
#include "platform/ui/Application.h"
#include "punch/CheckInRow.h"
#include "punch/Employee.h"
#include "platform/db/Database.h"
#include "platform/sys/Journal.h"

namespace {

constexpr int kIdleTicksToExit = 7;
// Short enough that a case completed meanwhile is still pulsed at once.
constexpr int kCheckInBusyMs = 20;

std::string lastChars(const std::string& s, size_t n) { return s.size() <= n ? s : s.substr(s.size() - n); }

// A sensor reading as the row takes it: "0" + its digits, "0" when there is none.
std::string reading(const std::string& digits, const char* suffix) {
  return th::sql::isDigits(digits) ? "0" + digits + suffix : std::string("0") + suffix;
}

// The check-in's steps, traced in the debug log while the punch screen's debug panel shows.
struct CheckInTrace {
  TTHMain& host;
  bool debug;
  void operator()(const char* text) const {
    if (debug) host.LogEventDebug(text);
  }
};

// The terminal's own columns: clock, site, mode, fingerprint reader, start kind, interval, status.
punch::CheckInColumns stationColumns(TTHMain& host, TEmployee& punch) {
  punch::CheckInColumns c;
  c.clock = host.clockSql();
  c.siteCode = th::sql::text(host.FSiteCode);
  c.clockMode = th::sql::text(host.FClockMode);
  std::string fingerprint = host.fingerprintMode();
  if (fingerprint == "FINGERPRINT" && punch.FFingerprintDriverMissing) fingerprint = "FINGERPRINT-NODRIVER";
  c.fingerprint = th::sql::text(fingerprint);
  c.startKind = th::sql::text(host.FStartKind);
  c.minutes = th::sql::text(std::to_string(host.FCheckInMinutes));
  c.status = "1";
  return c;
}

// The adapter with a gateway, into the host's labels and the interface column; false (logged) when
// the machine names none, and then no row is written.
bool networkColumns(TTHMain& host, punch::CheckInColumns& c) {
  th::sys::AdapterList list;
  try {
    list = th::sys::machine().adapters();
  } catch (const std::exception& e) {
    host.LogEvent(std::string("GetAdaptersInfo failed with error #") + e.what());
    return false;
  }
  if (list.status == th::sys::AdapterList::Status::NotSupported) {
    host.LogEvent("GetAdaptersInfo is not supported by the operating system running on the local computer.");
    return false;
  }
  if (list.status == th::sys::AdapterList::Status::NoData) {
    host.LogEvent("No network adapter on the local computer.");
    return false;
  }
  for (const th::sys::NetworkAdapter& a : list.adapters) {
    if (a.gateway == "0.0.0.0") continue;
    host.AdapterLabel.setCaption(a.description);
    host.showValue(host.FInterface, host.InterfaceLabel, a.ipAddress + (a.dhcpEnabled ? " using DHCP" : " static"));
    host.GatewayLabel.setCaption(a.gateway);
    c.interface = th::sql::text((a.ipAddress + (a.dhcpEnabled ? "/DHCP" : "")).substr(0, 15));
  }
  return true;
}

// Sensors, program revision, processor, memory, processes and the machine's network names.
punch::CheckInColumns machineColumns(TTHMain& host, TEmployee& punch, const CheckInTrace& trace) {
  th::sys::Machine& machine = th::sys::machine();
  punch::CheckInColumns c;
  trace("TimerCheckIn()...Setting temp/fan parameters.");
  c.fan1 = reading(punch.FFan1Speed, "");
  c.fan2 = reading(punch.FFan2Speed, "");
  c.caseTemp = reading(punch.FCaseTemp, ".0");
  c.cpuTemp = reading(punch.FCpuTemp, ".0");
  c.revision = th::sql::text(host.FVersion + " - " + lastChars(host.FVersions, 3));
  c.cpu = th::sql::text(th::text::trim(th::text::trim(machine.processorBrand()).substr(0, 30)));

  trace("TimerCheckIn()...Setting memory parameters.");
  const th::sys::MemoryStatus mem = machine.memory();
  c.ram = th::sql::integer(static_cast<long long>(mem.totalPhysical / 1024));
  c.ramFree = th::sql::integer(static_cast<long long>(mem.availablePhysical / 1024));
  c.pageFile = th::sql::integer(static_cast<long long>(mem.totalPageFile / 1024));
  c.pageFileFree = th::sql::integer(static_cast<long long>(mem.availablePageFile / 1024));

  trace("TimerCheckIn()...Setting process parameters.");
  c.processes = th::sql::integer(machine.processCount());

  trace("TimerCheckIn()...Setting workgroup parameters.");
  c.netName = th::sql::text(th::sys::netParam(0, machine));
  c.workgroup = th::sql::text(th::sys::netParam(1, machine));
  return c;
}

}  // namespace

void TTOV::runDueCheckIn() {
  if (!FCheckInDue || FPulsing) return;
  FCheckInDue = false;
  TimerCheckinTimer();
}

void TTOV::TimerCheckinTimer() {
  TTHMain& host = *THMain;
  // A tick inside a pulse waits for its end (the belt is timed, the case's row comes first); one
  // inside the check-in's own retries is the same check-in.
  if (FCheckingIn) return;
  if (FPulsing) {
    FCheckInDue = true;
    return;
  }
  struct CheckingIn {
    bool& flag;
    explicit CheckingIn(bool& f) : flag(f) { flag = true; }
    ~CheckingIn() { flag = false; }
  } checkingIn(FCheckingIn);
  TimerCheckin.setEnabled(false);
  TimerCheckin.setInterval(FCheckInIntervalMs);
  TimerCheckin.setEnabled(true);

  struct PortRole {
    th::SerialPort& port;
    const char* text;
    bool controller;
  };
  for (const PortRole& p : {PortRole{ConveyorPort, "Enabling COM5: (conveyor)", true},
                            PortRole{LeftScalePort, "Enabling COM3: (left scale)", false},
                            PortRole{RightScalePort, "Enabling COM4: (right scale)", false}}) {
    if (p.port.connected() && !p.port.hungUp()) continue;
    if (p.port.connected()) {
      // Its device went away (an adapter pulled out and put back): opened anew like at the start.
      host.LogEventQuiet(std::string("[TOV] Port Gone Away, Opening It Again: ") + (p.text + 9));
      p.port.close();
      if (&p.port == &RightScalePort) FRightPending.clear();
      if (&p.port == &LeftScalePort) FLeftPending.clear();
    }
    host.LogEventQuiet(p.text);
    try {
      p.port.open();
      if (p.controller) {
        p.port.setRTS(true);
        p.port.setDTR(true);
        // How the last station on this controller ended is unknown (killed in a pulse, a power
        // cut): a belt left running is stopped before anything else.
        sendToController(packing::ConveyorEnd);
      }
    } catch (const std::exception& e) {
      host.LogEventQuiet(std::string("[TOV] ") + e.what());  // tried again on the next tick
    }
  }

  ++IdleTicks;
  IdleCountdown.setCaption(IdleTicks == 1 ? "Count" : "Count-" + std::to_string(kIdleTicksToExit - IdleTicks));
  IdleCountdown.invalidate();
  if (IdleTicks >= kIdleTicksToExit) {
    host.LogEventQuiet("[TOV] Grading Station Idle, Ending");
    exitStation();
    return;
  }
  if (!FRecording) writeHeldCases(nullptr);  // a case on the belt is written when its pulse ends
  reportHeldCases();
  writeCheckInRows();
}

// The held cases, oldest first, each written with its own moment. A case the database refuses for
// itself is counted (set aside at the fifth refusal, as a punch is) and the cases behind it go on; a
// database that is away or busy leaves the rest for the next try. Cases an operator put back are
// taken in first.
void TTOV::writeHeldCases(const packing::GradedCase* justWeighed) {
  TTHMain& host = *THMain;
  putBackCases();
  bool liveTried = false;
  for (packing::CaseJournal& journal : packing::CaseJournal::allOfThisTerminal(host.FDatabaseName)) {
    if (journal.empty()) continue;
    std::vector<std::string> setAside;
    std::vector<packing::GradedCase> held;
    try {
      held = journal.rows(&setAside);
    } catch (const std::exception& e) {
      host.LogEventQuiet(std::string("[TOV] Held Cases Not Read: ") + e.what());
      if (justWeighed) host.LogMainEvents("[CASE HELD           ]  " + justWeighed->event);
      return;
    }
    for (const std::string& why : setAside) host.LogMainEvents("[CASE SET ASIDE      ]  " + journal.path() + ".bad / " + why);
    // A case waits behind an earlier one of the same values still out: they are told apart only by
    // their order.
    std::vector<packing::GradedCase> out;
    for (packing::GradedCase& c : held) {
      const bool live = justWeighed && packing::sameCase(c, *justWeighed);
      liveTried = liveTried || live;
      if (std::any_of(out.begin(), out.end(), [&](const packing::GradedCase& o) { return packing::sameValues(o, c); })) {
        if (live) host.LogMainEvents("[CASE HELD           ]  " + c.event);
        out.push_back(c);
        continue;
      }
      bool in = false;
      if (!writeHeldCase(journal, c, live, in)) {
        // The one just weighed waits behind it.
        if (justWeighed && !liveTried) host.LogMainEvents("[CASE HELD           ]  " + justWeighed->event);
        return;
      }
      if (!in) out.push_back(c);
    }
  }
}

// Cases an operator put back ("RejectedCases-..." renamed "RetryCases-..."), into this station's
// journal; what could not be taken is named.
void TTOV::putBackCases() {
  TTHMain& host = *THMain;
  try {
    for (const th::PutBack& back : packing::CaseJournal::putBack(host.FDatabaseName)) {
      if (!back.unreadable.empty()) {
        if (back.news) host.LogMainEvents("[CASE NOT PUT BACK   ]  " + back.unreadable);
        host.LogEventQuiet("[TOV] Cases Put Back Not Taken, Kept: " + back.unreadable);
        continue;
      }
      for (const std::string& why : back.setAside)
        host.LogMainEvents("[CASE SET ASIDE      ]  " + back.file + ".bad / " + why);
      for (const std::string& field : back.ignored)
        host.LogEventQuiet("[TOV] Case Put Back Without Its Field \"" + field + "\" (" + back.file + ")");
      host.LogMainEvents("[CASE PUT BACK       ]  " + std::to_string(back.taken) + " / " + back.file);
    }
  } catch (const std::exception& e) {
    host.LogEventQuiet(std::string("[TOV] Cases Put Back Not Taken: ") + e.what());
  }
}

bool TTOV::writeHeldCase(packing::CaseJournal& journal, packing::GradedCase& c, bool live, bool& in) {
  TTHMain& host = *THMain;
  std::string why;
  const CaseOutcome outcome = writeCase(c, live, why);
  if (outcome == CaseOutcome::Held || outcome == CaseOutcome::Refused) {
    if (live) {
      host.LogEventQuiet("[TOV] Case Not Recorded: " + why);
      host.LogEventQuiet("[TOV] Failed Query:\n\n" + th::text::trim(CaseRow.sql()));
      host.LogMainEvents("[CASE HELD           ]  " + c.event);
    } else {
      host.LogEventQuiet("[TOV] Held Case Not Recorded Yet: " + why);
    }
  }
  // The cases behind it wait their turn.
  if (outcome == CaseOutcome::Held) return false;
  in = outcome != CaseOutcome::Refused;
  try {
    if (outcome == CaseOutcome::Refused) {
      if (!th::countRefusal(c.refused, c.refusedAt, th::clock().now())) {
        journal.update(c);
        return true;
      }
      // Kept, but out of the way of the cases behind it.
      packing::GradedCase aside = c;
      aside.refused = 0;
      aside.refusedAt = {};
      aside.reason = why;
      journal.rejected().append(aside);
      journal.remove(c);
      host.LogMainEvents("[CASE SET ASIDE      ]  " + c.event + " / " + th::startingText(c.at) + " / " + why);
      host.LogEventQuiet("[TOV] Case Refused " + std::to_string(c.refused) + " Times Moved to " +
                         journal.rejected().path());
      return true;
    }
    journal.remove(c);
  } catch (const std::exception& e) {
    // In the database: the next pass finds it there and only takes it out.
    host.LogEventQuiet(std::string("[TOV] Recorded Case Not Taken Out Of The Journal: ") + e.what());
  }
  if (outcome == CaseOutcome::Recorded && !live) host.LogMainEvents("[CASE RECORDED       ]  " + c.event);
  return true;
}

// Whether it is in already is asked inside the insert's own transaction, by its own values: another
// station writing a row of the same second waits for it, and a case refused while a later one of its
// second went in is not taken for that one. Another program's write lock is waited for only a moment.
TTOV::CaseOutcome TTOV::writeCase(const packing::GradedCase& c, bool live, std::string& why) {
  TTHMain& host = *THMain;
  const th::db::BusyWaitLimit briefly(kCaseBusyMs);
  bool in = false;
  try {
    fillCaseRow(c);
    th::db::Query q("GradingJournalQuery");
    q.setDatabaseName(host.FDatabaseName);
    CaseRow.database().transaction([&] {
      if (!live) {
        q.setLines({"SELECT COUNT(*) FROM kwx2.grading WHERE gradingtime = TIMESTAMP(" + th::sql::timestamp(c.at) +
                    ") AND scalenum = " + th::sql::integer(c.scale) + " AND SKUNUM = " + th::sql::integer(c.sku) +
                    " AND weight = " + packing::caseTexts(c).weight + " AND elapsedtime = " + th::sql::integer(c.elapsed)});
        q.open();
        in = !q.eof() && q.field(0).asInteger() > c.alike;
        q.close();
        if (in) return;
      }
      CaseRow.execute();
    });
  } catch (const th::db::DbError& e) {
    why = e.what();
    return e.kind() == th::db::DbError::Kind::Refused ? CaseOutcome::Refused : CaseOutcome::Held;
  } catch (const std::exception& e) {
    why = e.what();  // a value no row can hold
    return CaseOutcome::Refused;
  }
  return in ? CaseOutcome::AlreadyIn : CaseOutcome::Recorded;
}

void TTOV::reportHeldCases() {
  TTHMain& host = *THMain;
  const auto count = [](const std::string& path) { return th::journalLines(path).size(); };
  for (const packing::CaseJournal& journal : packing::CaseJournal::allOfThisTerminal(host.FDatabaseName)) {
    if (const size_t held = count(journal.path()))
      host.LogEventQuiet("[TOV] Cases Held on the Terminal: " + std::to_string(held) + " (" + journal.path() + ")");
    if (const size_t aside = count(journal.rejected().path()))
      host.LogEventQuiet("[TOV] Cases Set Aside as Refused: " + std::to_string(aside) + " (" +
                         journal.rejected().path() + ")");
    if (const size_t bad = count(journal.path() + ".bad"))
      host.LogEventQuiet("[TOV] Journal Lines Set Aside as No Case: " + std::to_string(bad) + " (" + journal.path() + ".bad)");
  }
  for (const std::string& retry : packing::CaseJournal::putBackPaths(host.FDatabaseName)) {
    if (std::filesystem::exists(retry)) {
      try {
        host.LogEventQuiet("[TOV] Cases Put Back, Not Yet Taken: " + std::to_string(th::readJournal(retry).size()) +
                           " (" + retry + ")");
      } catch (const std::exception& e) {
        host.LogEventQuiet(std::string("[TOV] Case File Not Readable: ") + e.what());
      }
    }
    if (const size_t bad = count(retry + ".bad"))
      host.LogEventQuiet("[TOV] Put-Back Lines Set Aside as No Case: " + std::to_string(bad) + " (" + retry + ".bad)");
  }
}

void TTOV::writeCheckInRows() {
  TTHMain& host = *THMain;
  auto* punch = punchScreen();
  if (!punch) return;
  const CheckInTrace trace{host, punch->debugVisible()};
  trace("TimerCheckIn Triggered.");
  // The station's columns stay on the template even when the network names no adapter.
  punch::setCheckInColumns(*punch, stationColumns(host, *punch));
  trace("TimerCheckIn()...Setting network parameters.");
  punch::CheckInColumns network;
  if (!networkColumns(host, network)) return;
  punch::setCheckInColumns(*punch, network);
  punch::setCheckInColumns(*punch, machineColumns(host, *punch, trace));
  // Another program's write lock is waited for only a moment a try: between the tries the scales
  // are read and cases pulsed and journaled as at any other time.
  const th::db::BusyWaitLimit briefly(kCheckInBusyMs);
  try {
    punch::writeCheckInRow(*punch, {host.clockSql()});
    FCheckInRefusalReported = false;
  } catch (const th::db::DbError& e) {
    if (e.kind() != th::db::DbError::Kind::Refused) throw;
    // Refused again at once if tried again (a trigger, a database rule): the next tick tries, and an
    // operator is told once, as the punch screen's check-in does.
    host.LogEventQuiet(std::string("[TOV] Check-In Statement Refused: ") + e.what());
    if (!FCheckInRefusalReported) {
      FCheckInRefusalReported = true;
      host.ExceptionWarning("CheckIn", host.FClockState + ": Check-In Statement Refused: " + e.what());
    }
  }
}
