/*
 * Tests the machine description layer in two ways. Against the running Linux system, only
 * plausibility is checked. Pure helpers get fixed input: the net parameter selector, memory
 * rounding, the processor brand from CPUID registers, default gateways from a route table, and the
 * DHCP state from lease and configuration files under a temporary root. A FakeMachine installed
 * with setMachine answers with its fields and records the calls made on it, and setting nullptr
 * afterwards puts another machine back. The DHCP cases show which source wins when several exist.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/sys/MachineInfo.h"

using namespace th::sys;
namespace fs = std::filesystem;

TEST(LinuxMachine, DescribesThisMachineSanely) {
  LinuxMachine m;
  const AdapterList list = m.adapters();
  ASSERT_EQ(list.status, AdapterList::Status::Ok);
  bool loopback = false;
  for (const auto& a : list.adapters) {
    EXPECT_FALSE(a.name.empty());
    EXPECT_FALSE(a.description.empty());
    if (a.ipAddress == "127.0.0.1") {
      loopback = true;
      EXPECT_FALSE(a.dhcpEnabled);
    }
  }
  EXPECT_TRUE(loopback) << "the loopback adapter is listed";

  EXPECT_FALSE(m.computerName().empty());
  // The computer name must contain no lowercase letter.
  for (char c : m.computerName()) EXPECT_FALSE(c >= 'a' && c <= 'z') << m.computerName();
  ASSERT_TRUE(m.userName().has_value());
  EXPECT_FALSE(m.userName()->empty());
  const MemoryStatus mem = m.memory();
  EXPECT_GT(mem.totalPhysical, 0u);
  EXPECT_GT(mem.availablePhysical, 0u);
  EXPECT_LE(mem.availablePhysical, mem.totalPhysical);
  // The page file total is expected to include the physical memory.
  EXPECT_GE(mem.totalPageFile, mem.totalPhysical);
  EXPECT_GT(m.processCount(), 0);
  EXPECT_GT(m.uptimeMs(), 0);
#if defined(__x86_64__)
  const std::string brand = m.processorBrand();
  EXPECT_FALSE(brand.empty());
  // The brand has its padding spaces trimmed at both ends; this is checked only on x86-64.
  EXPECT_NE(brand.front(), ' ');
  EXPECT_NE(brand.back(), ' ');
#endif
}

TEST(LinuxMachine, AdaptersComeInInterfaceOrder) {
  LinuxMachine m;
  const auto list = m.adapters();
  ASSERT_FALSE(list.adapters.empty());
  // The loopback interface is the first the kernel creates.
  EXPECT_EQ(list.adapters.front().name, "lo");
}

TEST(MachineInfo, NetParamSelectors) {
  FakeMachine fake;
  fake.computer = "TH123";
  fake.domain = "GROWERS";
  // Selector 0 gives the computer name, 1 the domain, and any other value, negative ones included,
  // an empty string.
  EXPECT_EQ(netParam(0, fake), "TH123");
  EXPECT_EQ(netParam(1, fake), "GROWERS");
  EXPECT_EQ(netParam(2, fake), "");
  EXPECT_EQ(netParam(-1, fake), "");
}

TEST(MachineInfo, InstalledDoubleAnswersAndRecords) {
  FakeMachine fake;
  NetworkAdapter a;
  a.name = "eth0";
  a.address = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0xef};
  fake.adapterList.adapters = {a};
  setMachine(&fake);
  // macText writes the six bytes as uppercase hex pairs joined by colons.
  EXPECT_EQ(machine().adapters().adapters.at(0).macText(), "00:1A:2B:3C:4D:EF");
  // "clock" is the double's user name when none is set.
  EXPECT_EQ(machine().userName(), std::optional<std::string>("clock"));
  EXPECT_EQ(windowsVersionText(), "Unknown");
  // The double records each call by name in order, including the "versionFacts" call that
  // windowsVersionText makes.
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"adapters", "userName", "versionFacts"}));
  setMachine(nullptr);
  EXPECT_NE(&machine(), static_cast<Machine*>(&fake));
}

TEST(MachineInfo, MemoryMegabytesRoundsAsThePanelShows) {
  const uint64_t MB = 1048576;
  struct Case { uint64_t bytes; int64_t mb; } cases[] = {
      {0, 0},                // 0.5: the half goes to the even 0
      {8192 * MB, 8192},     // 8192.5 -> 8192
      {8191 * MB, 8192},     // 8191.5 -> 8192
      {1000 * MB + 1, 1001}, // just over a half
      {512 * MB - MB / 4, 512},
  };
  // The last row is 511.75 MB, which comes out as 512.
  for (const auto& c : cases) EXPECT_EQ(memoryMegabytes(c.bytes), c.mb) << c.bytes;
}

TEST(MachineInfo, BrandTextFromCpuidRegisters) {
  auto regsOf = [](const std::string& text) {
    // Twelve zeroed 32-bit registers hold the 48 brand bytes; regsOf copies at most 48 bytes, so
    // shorter text leaves zero bytes after it.
    std::array<uint32_t, 12> r{};
    std::memcpy(r.data(), text.data(), std::min<size_t>(48, text.size()));
    return r;
  };
  // With 0x80000008 as the first argument the brand is read, and its leading spaces are dropped.
  EXPECT_EQ(brandText(0x80000008u, regsOf("       Intel(R) Xeon(R) CPU @ 2.20GHz")), "Intel(R) Xeon(R) CPU @ 2.20GHz");
  EXPECT_EQ(brandText(0x80000004u, regsOf("AMD EPYC 7B13  ")), "AMD EPYC 7B13");
  EXPECT_EQ(brandText(0x80000003u, regsOf("Hidden")), "") << "no brand leaves";
  EXPECT_EQ(brandText(0x80000008u, regsOf("")), "");
  // A brand of all 48 bytes has no zero byte: it still ends at the 48th.
  EXPECT_EQ(brandText(0x80000008u, regsOf(std::string(48, 'X'))), std::string(48, 'X'));
}

TEST(MachineInfo, DefaultGatewayFromRouteTable) {
  // Gateway fields are little-endian hex: FE00A8C0 read byte by byte from the end, C0 A8 00 FE,
  // gives 192.168.0.254.
  const std::string table =
      "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
      "eth0\t0000A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
      "eth0\t00000000\t0100A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
      "eth0\t00000000\tFE00A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
      "wlan0\t00000000\t010010AC\t0003\t0\t0\t50\t00000000\t0\t0\t0\n"
      "tun0\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n";
  const auto gws = defaultGateways(table);
  // The network route and tun0, whose gateway is zero, drop out. eth0 has two default routes, and
  // the expected one has metric 100 and is also the later of the two. One entry comes per
  // interface, in table order.
  ASSERT_EQ(gws.size(), 2u);
  EXPECT_EQ(gws[0], (std::pair<std::string, std::string>{"eth0", "192.168.0.254"}));
  EXPECT_EQ(gws[1], (std::pair<std::string, std::string>{"wlan0", "172.16.0.1"}));
}

class DhcpConfig : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name carries the process id and the test name, so runs and tests never share a
    // root; anything left from an earlier run is removed first.
    root_ = fs::temp_directory_path() / ("th-dhcp-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  void write(const std::string& rel, const std::string& text) {
    fs::create_directories((root_ / rel).parent_path());
    std::ofstream(root_ / rel) << text;
  }
  DhcpState state(const std::string& iface = "eth0", int index = 2, const std::string& ip = "192.168.1.50") {
    // root_ stands in for "/", so each lease and configuration file is written at its usual path
    // below it.
    return dhcpState(iface, index, ip, root_.string());
  }
  fs::path root_;
};

TEST_F(DhcpConfig, NothingConfiguredIsStatic) {
  EXPECT_FALSE(state().enabled);
}

TEST_F(DhcpConfig, NetworkdLeaseOfTheCurrentAddress) {
  // The networkd lease file is named after the interface index and counts only when its ADDRESS
  // equals the current address.
  write("run/systemd/netif/leases/2", "# lease\nADDRESS=192.168.1.50\nSERVER_ADDRESS=192.168.1.1\n");
  const DhcpState s = state();
  EXPECT_TRUE(s.enabled);
  EXPECT_EQ(s.server, "192.168.1.1");
  EXPECT_FALSE(state("eth0", 2, "10.0.0.7").enabled) << "a lease of another address is stale";
  EXPECT_FALSE(state("eth1", 3, "192.168.1.50").enabled) << "the lease belongs to interface index 2";
}

TEST_F(DhcpConfig, DhclientLeaseLastBlockOfTheInterface) {
  write("var/lib/dhcp/dhclient.leases",
        "lease {\n  interface \"eth0\";\n  fixed-address 192.168.1.20;\n"
        "  option dhcp-server-identifier 192.168.1.2;\n}\n"
        "lease {\n  interface \"eth0\";\n  fixed-address 192.168.1.50;\n"
        "  option subnet-mask 255.255.255.0;\n  option dhcp-server-identifier 192.168.1.3;\n}\n"
        "lease {\n  interface \"wlan0\";\n  fixed-address 192.168.1.50;\n"
        "  option dhcp-server-identifier 192.168.1.9;\n}\n");
  const DhcpState s = state();
  EXPECT_TRUE(s.enabled);
  EXPECT_EQ(s.server, "192.168.1.3");
}

TEST_F(DhcpConfig, NetworkManagerLeaseByInterfaceName) {
  // The NetworkManager file is matched by the interface name at the end of its file name.
  write("var/lib/NetworkManager/internal-3f2a-eth0.lease", "ADDRESS=192.168.1.50\nSERVER_ADDRESS=192.168.1.4\n");
  EXPECT_EQ(state().server, "192.168.1.4");
  EXPECT_FALSE(state("th0").enabled) << "file of eth0 is not th0's";
}

TEST_F(DhcpConfig, IfupdownStanzaDecides) {
  write("etc/network/interfaces", "auto lo\niface lo inet loopback\n\nauto eth0\niface eth0 inet dhcp\n");
  write("etc/network/interfaces.d/wlan0", "iface wlan0 inet static\n  address 192.168.1.50/24\n");
  write("var/lib/dhcp/dhclient.wlan0.leases",
        "lease {\n interface \"wlan0\";\n fixed-address 192.168.1.50;\n option dhcp-server-identifier 192.168.1.1;\n}\n");
  EXPECT_TRUE(state("eth0").enabled);
  // A dhcp stanza alone enables DHCP but, with no lease for eth0, gives no server.
  EXPECT_EQ(state("eth0").server, "");
  EXPECT_FALSE(state("wlan0", 3).enabled) << "a static stanza wins over an old lease";
}
