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

void walkAdapters(TTHMain& h, th::sys::Machine& m) {
  HiddenWhileWalking hidden(h);
  th::sys::AdapterList list = m.adapters();  // an operating-system failure ends the start-up here
  if (list.status == th::sys::AdapterList::Status::NotSupported) {
    h.LogEvent("EXCEPTION: GetAdaptersInfo is not supported by the operating system running on the local computer.");
    return;
  }
  if (list.status == th::sys::AdapterList::Status::NoData) {
    h.LogEvent("EXCEPTION No network adapter on the local computer.");
    return;
  }
  if (list.adapters.empty()) {
    h.LogEvent("EXCEPTION: No network adapter on the local computer.");
    return;
  }
  for (const auto& a : list.adapters) {
    h.LogEvent(separatorLine());
    h.LogEvent("Description: " + a.description);
    h.LogEvent("Name: " + a.name);
    h.LogEvent("MAC address: " + a.macText());
    h.LogEvent("IP address: " + a.ipAddress);
    h.LogEvent("Gateway: " + a.gateway);
    h.LogEvent(std::string("DHCP Enabled: ") + (a.dhcpEnabled ? "1" : "0"));
    h.LogEvent("DHCP Server: " + a.dhcpServer);
    h.LogEvent(std::string("Have WINS: ") + (a.haveWins ? "True" : "False"));
    h.LogEvent("Primary WINS: " + a.primaryWins);
    h.LogEvent("Secondary WINS: " + a.secondaryWins);
    if (isTerminalAdapter(a)) {
      h.label("cxLabel41").setCaption(adapterCaption(a));
      h.label("cxLabel43").setCaption(interfaceCaption(a));
      h.label("cxLabel45").setCaption(a.gateway);
    }
    h.LogEvent("End of adapter definition.");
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

void stageNetworkDiscovery(TTHMain& h) {
  h.LogEvent(separatorLine());
  h.LogEvent("Beginning Network Discovery");
  if (h.FSkipNetwork) {
    h.LogEvent("Skipping netowrk determination");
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
    walkAdapters(h, m);
    h.LogEvent(separatorLine());
    h.LogEvent("Expected Interface: " + h.label("cxLabel43").caption());
    h.LogEvent(separatorLine());

    th::Label& domain = h.label("cxLabel47");
    th::Label& computer = h.label("cxLabel49");
    domain.setCaption(th::sys::netParam(1, m));
    computer.setCaption(th::sys::netParam(0, m));
    h.LogEvent("Domain Name: " + domain.caption());
    h.LogEvent("Computer Name: " + computer.caption());

    if (auto number = clockNumberFromComputerName(computer.caption())) {
      h.LogEvent("OLD TALLYHORN NUMBER: " + h.FClockNumber);
      h.FClockNumber = *number;
      h.LogEvent("NEW TALLYHORN NUMBER: " + h.FClockNumber);
      h.label("cxLabel3").setCaption(h.FClockNumber);
      h.setCaption("Tallyhorn " + h.FClockNumber);
      h.FClockName = "TH-" + h.FSiteCode + "-" + h.FClockNumber;
    }

    th::Label& user = h.label("cxLabel51");
    if (auto name = m.userName()) user.setCaption(*name);  // unknown: the label keeps what it had
    h.LogEvent("Username: " + user.caption());

    th::Label& cpu = h.label("cxLabel53");
    cpu.setCaption(processorCaption(m.processorBrand()));
    h.LogEvent("CPU: " + cpu.caption());

    th::Label& memory = h.label("cxLabel55");
    memory.setCaption(memoryCaption(m.memory().totalPhysical, m.processCount()));
    h.LogEvent("Memory/Processes: " + memory.caption());

    todayOnPanel(h);
    h.LogEvent(separatorLine());
  }
  h.LogEvent("Network Discovery Complete");
}

}  // namespace host
