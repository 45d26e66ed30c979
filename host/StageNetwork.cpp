// Start-up stage 130: the network adapters and the machine on the status panel, and the clock's
// number taken from a computer named after it.
#include "host/Host.h"
#include "host/Stages.h"
#include "host/TextUtil.h"
#include "platform/db/Sql.h"
#include "platform/sys/MachineInfo.h"

namespace host {

namespace {
std::string separatorLine() {
  std::string s;
  for (int i = 0; i < 20; ++i) s += "<>";
  return s;
}

// The adapter labels are hidden while the adapters are walked and shown again however the walk ends.
class HiddenWhileWalking {
 public:
  explicit HiddenWhileWalking(TTHMain& h) : h_(h) {
    for (const char* n : kNames) h_.label(n).setVisible(false);
  }
  ~HiddenWhileWalking() {
    for (const char* n : kNames) h_.label(n).setVisible(true);
  }

 private:
  static constexpr const char* kNames[] = {"cxLabel41", "cxLabel43", "cxLabel45"};
  TTHMain& h_;
};

void todayOnPanel(TTHMain& h) {
  const auto now = th::clock().now();
  h.label("cxLabel14").setCaption(th::formatTime("yyyy-mmm-dd", now));
  h.label("cxLabel13").setCaption(th::formatTime("hh:nn:ss", now));
}

void walkAdapters(const StageLog& log, th::sys::Machine& m) {
  TTHMain& h = log.h;
  HiddenWhileWalking hidden(h);
  th::sys::AdapterList list = m.adapters();  // an operating-system failure ends the walk here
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
    if (isTerminalAdapter(a)) {
      h.label("cxLabel41").setCaption(adapterCaption(a));
      h.label("cxLabel43").setCaption(interfaceCaption(a));
      h.label("cxLabel45").setCaption(a.gateway);
    }
    log(log.checkIn ? "End Of Adapter Definition" : "End of adapter definition.");
  }
}
}  // namespace

bool isTerminalAdapter(const th::sys::NetworkAdapter& a) {
  return a.gateway != "0.0.0.0" && a.ipAddress.rfind("127", 0) != 0 && a.gateway.rfind("169", 0) != 0;
}

std::string adapterCaption(const th::sys::NetworkAdapter& a) {
  return trim(replaceAll(a.description, "Network Connection", ""));
}

std::string interfaceCaption(const th::sys::NetworkAdapter& a) {
  return a.ipAddress + (a.dhcpEnabled ? "   DHCP   " : "   STATIC   ") + a.macText();
}

std::string processorCaption(const std::string& brand) {
  std::string s = brand;
  for (int i = 0; i < 3; ++i) s = replaceAll(s, "  ", " ");
  return s;
}

std::string memoryCaption(uint64_t totalPhysicalBytes, int processes) {
  return std::to_string(th::sys::memoryMegabytes(totalPhysicalBytes)) + " MB" + " / " + std::to_string(processes);
}

std::optional<std::string> clockNumberFromComputerName(const std::string& computerName) {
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
  if (h.FSkipNetwork) {
    log("Skipping netowrk determination");
    h.label("cxLabel41").setCaption("NETWORK CARD");
    h.label("cxLabel43").setCaption("127.0.0.1 local");
    h.label("cxLabel45").setCaption("127.0.0.1");
    h.label("cxLabel47").setCaption("DOMAIN");
    h.label("cxLabel49").setCaption("COMPUTER");
    h.label("cxLabel51").setCaption("USERNAME");
    h.label("cxLabel53").setCaption("PROCESSOR");
    h.label("cxLabel55").setCaption("1 / 1");
    todayOnPanel(h);
  } else {
    th::sys::Machine& m = th::sys::machine();
    walkAdapters(log, m);
    log(separatorLine());
    log("Expected Interface: " + h.label("cxLabel43").caption());
    log(separatorLine());

    th::Label& domain = h.label("cxLabel47");
    th::Label& computer = h.label("cxLabel49");
    domain.setCaption(th::sys::netParam(1, m));
    computer.setCaption(th::sys::netParam(0, m));
    log("Domain Name: " + domain.caption());
    log("Computer Name: " + computer.caption());

    if (auto number = clockNumberFromComputerName(computer.caption())) {
      log("OLD TALLYHORN NUMBER: " + h.FClockNumber);
      h.FClockNumber = *number;
      log("NEW TALLYHORN NUMBER: " + h.FClockNumber);
      h.label("cxLabel3").setCaption(h.FClockNumber);
      h.setCaption("Tallyhorn " + h.FClockNumber);
      h.FClockName = "TH-" + h.FSiteCode + "-" + h.FClockNumber;
    }

    th::Label& user = h.label("cxLabel51");
    if (auto name = m.userName()) user.setCaption(*name);  // unknown: the label keeps what it had
    log("Username: " + user.caption());

    th::Label& cpu = h.label("cxLabel53");
    cpu.setCaption(processorCaption(m.processorBrand()));
    log("CPU: " + cpu.caption());

    th::Label& memory = h.label("cxLabel55");
    memory.setCaption(memoryCaption(m.memory().totalPhysical, m.processCount()));
    log("Memory/Processes: " + memory.caption());

    todayOnPanel(h);
    log(separatorLine());
  }
  log(log.checkIn ? "Network Re-Discovery Complete" : "Network Discovery Complete");
}

void stageNetworkDiscovery(TTHMain& h) { discoverNetwork(StageLog{h}); }

}  // namespace host
