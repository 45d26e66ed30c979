#pragma once
// The numbered stages of the start-up, one routine each, and the pieces of them that the punch
// screen's check-in repeats (adapter choice, clock renumbering, time-sync arithmetic).
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/sys/Clock.h"
#include "platform/sys/MachineInfo.h"

class TTHMain;
namespace th::db {
class Query;
}

namespace host {

// Closes a stage's query when the stage ends, also when it ends by an exception.
class ClosesQuery {
 public:
  explicit ClosesQuery(th::db::Query& q) : q_(q) {}
  ~ClosesQuery();
  ClosesQuery(const ClosesQuery&) = delete;
  ClosesQuery& operator=(const ClosesQuery&) = delete;

 private:
  th::db::Query& q_;
};

// A corporate logo row whose picture is not a PNG this terminal can decode; the report names the logo.
class CorporateLogoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Closes the template, writes the clock number into its line 3 and opens it on its first row.
void openClockLookup(TTHMain& h, th::db::Query& q, const std::string& errorTag);

// --- pieces shared with the check-in

// How a stage that the check-in repeats writes its lines: at start-up each goes to the screen memo;
// the check-in writes them to the daily log only, each after its tag "[CHK] ", except the lines the
// start-up screen would also show as an event (event()).
struct StageLog {
  TTHMain& h;
  bool checkIn = false;
  void operator()(const std::string& text) const;  // an ordinary line
  void event(const std::string& text) const;       // a line shown on the screen in both
};

// The network adapters, computer and domain name, user, processor and memory on the status panel, and
// the clock number taken from a computer named after it. An operating-system failure of the adapter
// list throws std::system_error (the adapter labels are shown again first).
void discoverNetwork(const StageLog& log);
// The server's time and the time-sync row of the clock on the status panel, the clock set where the
// row asks for it. The caller holds the lock that keeps the screens from being composed meanwhile.
void reviewServerTime(const StageLog& log, const std::string& errorTag);
// The attendance option of the clock from `q` (its line 3 the clock number): FAttendanceMode, cxLabel65.
void readAttendanceOption(const StageLog& log, th::db::Query& q, const std::string& errorTag);
// FDefaultPaths of the clock (the list of paths of the idle summary; empty when none is set).
void readDefaultPaths(const StageLog& log);

// An adapter is the terminal's when it has a gateway, is not loopback and the gateway is not a
// link-local one.
bool isTerminalAdapter(const th::sys::NetworkAdapter& a);
// The adapter's description for the status panel: every "Network Connection" removed, trimmed.
std::string adapterCaption(const th::sys::NetworkAdapter& a);
// IP address, "   DHCP   " or "   STATIC   ", MAC address.
std::string interfaceCaption(const th::sys::NetworkAdapter& a);
// The processor brand with runs of two blanks collapsed, three passes.
std::string processorCaption(const std::string& brand);
// Physical memory " MB" / processes.
std::string memoryCaption(uint64_t totalPhysicalBytes, int processes);
// The clock number a computer name gives: five characters, "TH" and three digits; nullopt otherwise.
std::optional<std::string> clockNumberFromComputerName(const std::string& computerName);

// A time-sync text: a sign ("+" adds, any other character subtracts), "hh:nn:ss", then anything;
// ending in "SYNC" asks for the clock to be set. nullopt for a text that is not of that form.
struct TimeSyncRequest {
  int64_t skewMs = 0;
  bool sync = false;
};
std::optional<TimeSyncRequest> parseTimeSync(const std::string& response);
// A time span as "hh:nn:ss" (whole seconds, hours of the day as the system's time format shows them).
std::string spanText(int64_t ms);

// --- the stages (numbers as the start-up screen counts them)

void soundStage(TTHMain& h, const std::string& file);
void stageBuiltInTexts(TTHMain& h);          // 120
void stageNetworkDiscovery(TTHMain& h);      // 130
void stageDatabaseConnection(TTHMain& h);    // 150
void stageStartupIndicator(TTHMain& h);      // 210
void stageClockLanguage(TTHMain& h);         // 220
void stageTranslatedTexts(TTHMain& h);       // 230
void stageRestartTimes(TTHMain& h);          // 240
void stageAutoprocessing(TTHMain& h);        // 250
void stageCorporateLogo(TTHMain& h);         // 260
void stageKioskKeyboard(TTHMain& h);         // 280
void stageServerTimeSync(TTHMain& h);        // 290
void stageSpecialFeatures(TTHMain& h);       // 300
void stageClockName(TTHMain& h);             // 310
void stageDefaultPhase(TTHMain& h);          // 320
void stageDefaultPaths(TTHMain& h);          // 325
void stagePunchInScope(TTHMain& h);          // 330
void stageActivities(TTHMain& h);            // 340
void stageAttendanceOption(TTHMain& h);      // 350
void stageScoopLine(TTHMain& h);             // 380

}  // namespace host
