// Start-up stage 130: the network adapters and the machine on the status panel, and the clock's
// number taken from a computer named after it.
#include <array>

#include "host/Host.h"
#include "host/Stages.h"
#include "platform/db/Sql.h"
#include "platform/sys/MachineInfo.h"
#include "platform/sys/Text.h"

namespace host {

namespace {
std::string separatorLine() {
  std::string s;
  // Twenty "<>" pairs, forty characters in all.
  for (int i = 0; i < 20; ++i) s += "<>";
  return s;
}

// The adapter labels are hidden while the adapters are walked and shown again however the walk ends.
class HiddenWhileWalking {
 public:
  explicit HiddenWhileWalking(TTHMain& h) : h_(h) {
    // Hidden here and shown in the destructor, so a throw from m.adapters() or from a log call
    // still shows the labels again.
    for (th::Label* l : labels()) l->setVisible(false);
  }
  ~HiddenWhileWalking() {
    for (th::Label* l : labels()) l->setVisible(true);
  }

 private:
  std::array<th::Label*, 3> labels() const { return {&h_.AdapterLabel, &h_.InterfaceLabel, &h_.GatewayLabel}; }
  TTHMain& h_;
};

void todayOnPanel(TTHMain& h) {
  const auto now = th::clock().now();
  h.LocalDateLabel.setCaption(th::formatTime("yyyy-mmm-dd", now));
  h.LocalTimeLabel.setCaption(th::formatTime("hh:nn:ss", now));
}

void walkAdapters(const StageLog& log, th::sys::Machine& m) {
  TTHMain& h = log.h;
  HiddenWhileWalking hidden(h);
  th::sys::AdapterList list = m.adapters();  // an operating-system failure ends the walk here
  // Each way the list can fail ends the walk with its own message; log.checkIn chooses only the
  // wording.
  if (list.status == th::sys::AdapterList::Status::NotSupported) {
    log(log.checkIn ? "EXCEPTION: GetAdaptersInfo Not Supported By OS"
                    : "EXCEPTION: GetAdaptersInfo is not supported by the operating system running on the local computer.");
    return;
  }
  if (list.status == th::sys::AdapterList::Status::NoData) {
    log(log.checkIn ? "EXCEPTION: No Local Network Adapter Data" : "EXCEPTION No network adapter on the local computer.");
    return;
  }
  if (list.adapters.empty()) {
    log(log.checkIn ? "EXCEPTION: No Local Network Adapter " : "EXCEPTION: No network adapter on the local computer.");
    return;
  }
  for (const auto& a : list.adapters) {
    log(separatorLine());
    log("Description: " + a.description);
    log("Name: " + a.name);
    log("MAC address: " + a.macText());
    log("IP address: " + a.ipAddress);
    log("Gateway: " + a.gateway);
    log(std::string("DHCP Enabled: ") + (a.dhcpEnabled ? "1" : "0"));
    log("DHCP Server: " + a.dhcpServer);
    log(std::string("Have WINS: ") + (a.haveWins ? "True" : "False"));
    log("Primary WINS: " + a.primaryWins);
    log("Secondary WINS: " + a.secondaryWins);
    // Every adapter that passes overwrites the three labels, so the last passing adapter in the
    // list is the one shown.
    if (isTerminalAdapter(a)) {
      h.AdapterLabel.setCaption(adapterCaption(a));
      h.showValue(h.FInterface, h.InterfaceLabel, interfaceCaption(a));
      h.GatewayLabel.setCaption(a.gateway);
    }
    log(log.checkIn ? "End Of Adapter Definition" : "End of adapter definition.");
  }
}
}  // namespace

bool isTerminalAdapter(const th::sys::NetworkAdapter& a) {
  return a.gateway != "0.0.0.0" && a.ipAddress.rfind("127", 0) != 0 && a.gateway.rfind("169", 0) != 0;
}

std::string adapterCaption(const th::sys::NetworkAdapter& a) {
  // Every "Network Connection" is removed and only the ends trimmed, so "Gigabit Network
  // Connection" becomes "Gigabit".
  return th::text::trim(th::text::replaceAll(a.description, "Network Connection", ""));
}

std::string interfaceCaption(const th::sys::NetworkAdapter& a) {
  return a.ipAddress + (a.dhcpEnabled ? "   DHCP   " : "   STATIC   ") + a.macText();
}

std::string processorCaption(const std::string& brand) {
  std::string s = brand;
  // Three passes of replacing a double space with one, so runs of spaces in the brand shrink
  // toward single spaces.
  for (int i = 0; i < 3; ++i) s = th::text::replaceAll(s, "  ", " ");
  return s;
}

std::string memoryCaption(uint64_t totalPhysicalBytes, int processes) {
  // A machine whose memoryMegabytes comes to 8192, running 120 processes, shows "8192 MB / 120".
  return std::to_string(th::sys::memoryMegabytes(totalPhysicalBytes)) + " MB" + " / " + std::to_string(processes);
}

std::optional<std::string> clockNumberFromComputerName(const std::string& computerName) {
  // The test is case-sensitive and exact in length: "TH042" gives "042", while "TH42", "TH0042"
  // and "th042" give nullopt.
  if (computerName.size() != 5 || computerName.compare(0, 2, "TH") != 0) return std::nullopt;
  // Only digits: a name such as THINK must not turn the clock number into a word that no query takes.
  std::string number = computerName.substr(2);
  if (!th::sql::isDigits(number, 3)) return std::nullopt;
  return number;
}

void discoverNetwork(const StageLog& log) {
  TTHMain& h = log.h;
  log(separatorLine());
  log(log.checkIn ? "Beginning Network Re-Discovery" : "Beginning Network Discovery");
  // The skip path fills every panel value with fixed placeholders and never asks the machine, so
  // the clock number is kept as it was.
  if (h.FSkipNetwork) {
    log("Skipping netowrk determination");
    h.AdapterLabel.setCaption("NETWORK CARD");
    h.showValue(h.FInterface, h.InterfaceLabel, "127.0.0.1 local");
    h.GatewayLabel.setCaption("127.0.0.1");
    h.showValue(h.FWorkgroup, h.WorkgroupLabel, "DOMAIN");
    h.showValue(h.FComputerName, h.ComputerLabel, "COMPUTER");
    h.showValue(h.FUserName, h.UserNameLabel, "USERNAME");
    h.showValue(h.FProcessor, h.ProcessorLabel, "PROCESSOR");
    h.showValue(h.FMemoryText, h.MemoryLabel, "1 / 1");
    todayOnPanel(h);
  } else {
    th::sys::Machine& m = th::sys::machine();
    walkAdapters(log, m);
    log(separatorLine());
    log("Expected Interface: " + h.FInterface);
    log(separatorLine());

    // netParam 0 is taken as the computer name and netParam 1 as the workgroup.
    const std::string computerName = th::sys::netParam(0, m);
    h.showValue(h.FWorkgroup, h.WorkgroupLabel, th::sys::netParam(1, m));
    h.showValue(h.FComputerName, h.ComputerLabel, computerName);
    log("Domain Name: " + h.FWorkgroup);
    log("Computer Name: " + computerName);

    // The check-in renumbers only a clock whose number the name no longer gives: one still named
    // after its own number keeps the name and caption the start-up gave it.
    auto number = clockNumberFromComputerName(computerName);
    // At start-up a name that matches the current number still goes through the block, so "TH042"
    // with number "042" sets the caption "Tallyhorn 042" and rebuilds FClockName anyway.
    if (number && log.checkIn && *number == h.FClockNumber) number.reset();
    if (number) {
      log("OLD TALLYHORN NUMBER: " + h.FClockNumber);
      h.FClockNumber = *number;
      log("NEW TALLYHORN NUMBER: " + h.FClockNumber);
      h.ClockNumberLabel.setCaption(h.FClockNumber);
      h.setCaption("Tallyhorn " + h.FClockNumber);
      // Built from the site code and the new number: site code AB and number 042 give "TH-AB-042".
      h.FClockName = "TH-" + h.FSiteCode + "-" + h.FClockNumber;
    }

    if (auto name = m.userName()) h.showValue(h.FUserName, h.UserNameLabel, *name);  // unknown: kept as it was
    log("Username: " + h.FUserName);
    h.showValue(h.FProcessor, h.ProcessorLabel, processorCaption(m.processorBrand()));
    log("CPU: " + h.FProcessor);
    h.showValue(h.FMemoryText, h.MemoryLabel, memoryCaption(m.memory().totalPhysical, m.processCount()));
    log("Memory/Processes: " + h.FMemoryText);

    todayOnPanel(h);
    log(separatorLine());
  }
  log(log.checkIn ? "Network Re-Discovery Complete" : "Network Discovery Complete");
}

// The start-up stage runs the same discovery the check-in uses, with a StageLog built from the
// host alone.
void stageNetworkDiscovery(TTHMain& h) { discoverNetwork(StageLog{h}); }

}  // namespace host
