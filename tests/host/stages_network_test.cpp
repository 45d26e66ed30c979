// Network and machine discovery of the start-up: the status panel, the adapter choice and the clock
// number a computer named after the terminal gives.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <system_error>

#include "host/LogFiles.h"

#include "tests/host/stages_fixture.h"

using stages_test::bareSchema;
using stages_test::StageHost;
using th::sys::NetworkAdapter;

namespace {
// Builds an adapter whose name is always eth0 and whose MAC, unless one is given, is
// 00:1A:2B:3C:4D:5E.
NetworkAdapter adapter(std::string description, std::string ip, std::string gateway, bool dhcp,
                       std::vector<uint8_t> mac = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}) {
  NetworkAdapter a;
  a.description = std::move(description);
  a.name = "eth0";
  a.address = std::move(mac);
  a.ipAddress = std::move(ip);
  a.gateway = std::move(gateway);
  a.dhcpEnabled = dhcp;
  return a;
}
}  // namespace

TEST(StageNetwork, SkipWritesOnlyTheFixedValues) {
  StageHost s(bareSchema({"101", "DEMO", "DESKTOP", "SKIP"}));
  s.doubles.machine.adapterList.adapters.push_back(adapter("Real card", "10.0.0.7", "10.0.0.1", false));
  s.h().runStage(130);
  // With SKIP the machine double records no calls, even though an adapter is listed.
  EXPECT_TRUE(s.doubles.machine.calls.empty()) << "no adapter, user, processor or memory data is read";
  EXPECT_EQ(s.h().AdapterLabel.caption(), "NETWORK CARD");
  EXPECT_EQ(s.h().InterfaceLabel.caption(), "127.0.0.1 local");
  EXPECT_EQ(s.h().GatewayLabel.caption(), "127.0.0.1");
  EXPECT_EQ(s.h().WorkgroupLabel.caption(), "DOMAIN");
  EXPECT_EQ(s.h().ComputerLabel.caption(), "COMPUTER");
  EXPECT_EQ(s.h().UserNameLabel.caption(), "USERNAME");
  EXPECT_EQ(s.h().ProcessorLabel.caption(), "PROCESSOR");
  EXPECT_EQ(s.h().MemoryLabel.caption(), "1 / 1");
  EXPECT_EQ(s.h().LocalDateLabel.caption(), "2026-Dec-16");
  EXPECT_EQ(s.h().LocalTimeLabel.caption(), "07:30:00");
  EXPECT_TRUE(s.t.logHas("Skipping netowrk determination"));
  EXPECT_TRUE(s.t.logHas("Network Discovery Complete"));
}

TEST(StageNetwork, ComputerNameRenumbersOnlyATallyhornName) {
  struct Case {
    const char* computer;
    const char* clock;
  } cases[] = {{"TH123", "123"}, {"TH1234", "101"}, {"TX123", "101"}, {"THINK", "101"}, {"TH12", "101"}};
  for (const auto& c : cases) {
    StageHost s;
    s.doubles.machine.computer = c.computer;
    s.h().runStage(130);
    EXPECT_EQ(s.h().FClockNumber, c.clock) << c.computer;
    EXPECT_EQ(s.h().ComputerLabel.caption(), c.computer);
    if (std::string(c.clock) == "123") {
      EXPECT_EQ(s.h().ClockNumberLabel.caption(), "123");
      EXPECT_EQ(s.h().caption(), "Tallyhorn 123");
      EXPECT_EQ(s.h().FClockName, "TH-DEMO-123");
      // The daily log is named after the clock number, so the old number's line is in the old file.
      std::ifstream old(host::dailyLogPath("101", s.t.clock().now()));
      std::string text((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
      EXPECT_NE(text.find("OLD TALLYHORN NUMBER: 101"), std::string::npos);
      EXPECT_TRUE(s.t.logHas("NEW TALLYHORN NUMBER: 123"));
    } else {
      EXPECT_EQ(s.h().FClockName, "TH-DEMO-101") << c.computer;
      EXPECT_FALSE(s.t.logHas("OLD TALLYHORN NUMBER")) << c.computer;
    }
  }
}

TEST(StageNetwork, TheLastQualifyingAdapterIsTheTerminals) {
  StageHost s;
  auto& list = s.doubles.machine.adapterList.adapters;
  // All five adapters are logged, one "End of adapter definition." each, though only one is
  // chosen.
  list.push_back(adapter("Loopback", "127.0.0.1", "10.0.0.1", false));
  list.push_back(adapter("Intel(R) PRO/1000 MT Network Connection", "10.0.0.7", "10.0.0.1", true));
  list.push_back(adapter("Realtek PCIe GbE Family Controller  ", "192.168.4.20", "192.168.4.1", false,
                         {0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x0A}));
  list.push_back(adapter("No gateway", "192.168.9.9", "0.0.0.0", false));
  list.push_back(adapter("Link-local gateway", "10.9.9.9", "169.254.0.1", false));
  s.doubles.machine.brand = "Intel(R)  Core(TM)    i5-8500  CPU";
  s.doubles.machine.memoryStatus.totalPhysical = 8ull << 30;
  s.doubles.machine.processes = 117;
  s.h().runStage(130);

  // Realtek is chosen over the Intel card before it and over the two adapters after it, and its
  // trailing blanks are trimmed.
  EXPECT_EQ(s.h().AdapterLabel.caption(), "Realtek PCIe GbE Family Controller");
  // The interface caption is the address, three blanks, STATIC or DHCP, three blanks, then the MAC
  // as colon-separated upper-case hex.
  EXPECT_EQ(s.h().InterfaceLabel.caption(), "192.168.4.20   STATIC   DE:AD:BE:EF:00:0A");
  EXPECT_EQ(s.h().GatewayLabel.caption(), "192.168.4.1");
  for (th::Label* l : {&s.h().AdapterLabel, &s.h().InterfaceLabel, &s.h().GatewayLabel})
    EXPECT_TRUE(l->visible()) << l->name();
  EXPECT_TRUE(s.t.logHas("Expected Interface: 192.168.4.20   STATIC   DE:AD:BE:EF:00:0A"));
  EXPECT_EQ(s.t.logCount("End of adapter definition."), 5);
  // These MAC and DHCP lines belong to other adapters, so the details of adapters that are not
  // chosen are logged too.
  EXPECT_TRUE(s.t.logHas("MAC address: 00:1A:2B:3C:4D:5E"));
  EXPECT_TRUE(s.t.logHas("DHCP Enabled: 1"));
  EXPECT_EQ(s.h().WorkgroupLabel.caption(), "WORKGROUP");
  EXPECT_EQ(s.h().UserNameLabel.caption(), "clock");
  // Runs of blanks in the processor brand collapse to one.
  EXPECT_EQ(s.h().ProcessorLabel.caption(), "Intel(R) Core(TM) i5-8500 CPU");
  // 8ull << 30 bytes is 8192 MB, shown with the process count 117.
  EXPECT_EQ(s.h().MemoryLabel.caption(), "8192 MB / 117");
  EXPECT_TRUE(s.t.logHas("Memory/Processes: 8192 MB / 117"));
}

TEST(StageNetwork, OneQualifyingAdapterShowsDhcp) {
  StageHost s;
  s.doubles.machine.adapterList.adapters.push_back(
      adapter("Intel(R) PRO/1000 MT Network Connection", "10.0.0.7", "10.0.0.1", true));
  s.h().runStage(130);
  EXPECT_EQ(s.h().AdapterLabel.caption(), "Intel(R) PRO/1000 MT");
  // A single qualifying adapter is chosen, and its DHCP flag shows as DHCP.
  EXPECT_EQ(s.h().InterfaceLabel.caption(), "10.0.0.7   DHCP   00:1A:2B:3C:4D:5E");
}

TEST(StageNetwork, NoAdapterDataIsLoggedAndTheLabelsKeepTheirCaptions) {
  using Status = th::sys::AdapterList::Status;
  struct Case {
    Status status;
    const char* line;
  } cases[] = {
      {Status::NotSupported,
       "EXCEPTION: GetAdaptersInfo is not supported by the operating system running on the local computer."},
      {Status::NoData, "EXCEPTION No network adapter on the local computer."},
      {Status::Ok, "EXCEPTION: No network adapter on the local computer."},
  };
  for (const auto& c : cases) {
    StageHost s;
    s.doubles.machine.adapterList.status = c.status;
    // With no user known, the user label keeps its earlier caption.
    s.doubles.machine.user.reset();  // the system cannot say who runs the program
    s.h().InterfaceLabel.setCaption("before");
    s.h().UserNameLabel.setCaption("earlier user");
    s.h().runStage(130);
    // Each status logs its own line, and the stage still logs its completion.
    EXPECT_TRUE(s.t.logHas(c.line)) << c.line;
    EXPECT_EQ(s.h().InterfaceLabel.caption(), "before");
    EXPECT_TRUE(s.h().InterfaceLabel.visible());
    EXPECT_EQ(s.h().UserNameLabel.caption(), "earlier user");
    EXPECT_TRUE(s.t.logHas("Network Discovery Complete"));
  }
}

namespace {
struct BrokenMachine : th::sys::FakeMachine {
  th::sys::AdapterList adapters() override {
    // adapters() throws instead of returning a list.
    throw std::system_error(std::make_error_code(std::errc::permission_denied), "getifaddrs");
  }
};
}  // namespace

TEST(StageNetwork, AnAdapterQueryFailureEndsTheStageWithTheLabelsShown) {
  StageHost s;
  BrokenMachine broken;
  th::sys::setMachine(&broken);
  // The error propagates out of runStage.
  EXPECT_THROW(s.h().runStage(130), std::system_error);
  // broken goes out of scope before s, so the global machine is pointed back at the doubles'
  // machine first.
  th::sys::setMachine(&s.doubles.machine);
  for (th::Label* l : {&s.h().AdapterLabel, &s.h().InterfaceLabel, &s.h().GatewayLabel})
    EXPECT_TRUE(l->visible()) << l->name();
  EXPECT_FALSE(s.t.logHas("Network Discovery Complete"));
}
