#pragma once
// What the terminal tells about its machine: the network adapters, computer and domain names, the
// user, the processor, memory and processes. The start-up and the check-in pick from these; choosing
// "the terminal's adapter" is theirs, so every adapter comes back, in the system's order.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/sys/Version.h"

namespace th::sys {

struct NetworkAdapter {
  std::string description;            // what the adapter is, e.g. "Ethernet adapter eth0 (e1000e)"
  std::string name;                   // interface name, e.g. "eth0"
  std::vector<uint8_t> address;       // hardware address bytes (empty when it has none)
  std::string ipAddress = "0.0.0.0";  // first IPv4 address
  std::string ipMask = "0.0.0.0";
  std::string gateway = "0.0.0.0";    // default gateway through this adapter
  bool dhcpEnabled = false;
  std::string dhcpServer;             // known only from a lease
  bool haveWins = false;              // no WINS on this platform
  std::string primaryWins, secondaryWins;

  // The hardware address as two upper-case hexadecimal digits a byte, joined with ":".
  std::string macText() const;
};

struct AdapterList {
  enum class Status { Ok, NotSupported, NoData };
  Status status = Status::Ok;
  std::vector<NetworkAdapter> adapters;
};

struct MemoryStatus {
  uint64_t totalPhysical = 0;      // bytes
  uint64_t availablePhysical = 0;  // bytes
  uint64_t totalPageFile = 0;      // bytes: physical memory and swap, what can be committed
  uint64_t availablePageFile = 0;  // bytes: available physical memory and free swap
};

class Machine {
 public:
  virtual ~Machine() = default;
  // Every adapter, loopback included, by interface index. NotSupported and NoData come back as a
  // status; any other failure of the system query throws std::system_error.
  virtual AdapterList adapters() = 0;
  // Computer name (the short host name, upper-cased as a workstation name is); "" when unknown.
  virtual std::string computerName() = 0;
  // Domain the workstation belongs to (DNS domain, else NIS domain); "" when unknown.
  virtual std::string domainName() = 0;
  // Login name of the user the program runs as (at most 254 characters); nullopt when unknown.
  virtual std::optional<std::string> userName() = 0;
  // Processor brand text, trimmed; "" when the processor offers none.
  virtual std::string processorBrand() = 0;
  virtual MemoryStatus memory() = 0;
  // Running processes.
  virtual int processCount() = 0;
  // Milliseconds since the machine started.
  virtual int64_t uptimeMs() = 0;
  virtual VersionFacts versionFacts() = 0;
};

// The installed implementation (the Linux one unless a test installed another). Not owned.
Machine& machine();
void setMachine(Machine* m);  // nullptr restores the Linux one

// Selector 0: computer name, 1: domain or workgroup; "" for any other selector.
std::string netParam(int selector, Machine& m = machine());
// The version text of the machine (see Version.h).
std::string windowsVersionText(Machine& m = machine());
// Physical memory in megabytes as the status panel counts it: bytes / 1,048,576 + 0.5, then to the
// nearest whole number with halves to the even one.
int64_t memoryMegabytes(uint64_t bytes);

// This process's own memory, not the machine's: what it holds resident now, in megabytes (0 when
// unknown), and the malloc settings and trimming that keep freed pictures from staying resident.
double residentMegabytes();
// Pictures and other blocks of 1 MB and more get their own mappings, given back whole when freed
// (glibc would otherwise raise that limit to the largest block freed and keep later ones in its heap).
void settleMallocForLongRun();
// Gives the free memory of malloc's heaps back to the system: after one-off work such as a start-up.
void releaseFreeMemory();

// The brand text from the highest extended CPUID leaf and the registers EAX, EBX, ECX, EDX of the
// leaves 0x80000002..4: up to the first zero byte, blanks trimmed; "" when the leaves are missing.
std::string brandText(uint32_t highestExtendedLeaf, const std::array<uint32_t, 12>& registers);

// Whether an adapter takes its address by DHCP, from the network configuration under root ("/" on
// the machine): systemd-networkd and NetworkManager leases, dhclient leases and ifupdown's
// /etc/network/interfaces. A lease counts only for the adapter's current address. Unknown: static.
struct DhcpState {
  bool enabled = false;
  std::string server;
};
DhcpState dhcpState(const std::string& interfaceName, int interfaceIndex, const std::string& ipAddress,
                    const std::string& root = "/");

// Default gateways of /proc/net/route text, by interface name (the route of lowest metric).
std::vector<std::pair<std::string, std::string>> defaultGateways(const std::string& routeTable);

// The machine this program runs on.
class LinuxMachine : public Machine {
 public:
  AdapterList adapters() override;
  std::string computerName() override;
  std::string domainName() override;
  std::optional<std::string> userName() override;
  std::string processorBrand() override;
  MemoryStatus memory() override;
  int processCount() override;
  int64_t uptimeMs() override;
  VersionFacts versionFacts() override;
};

// Test double: answers with its fields and records each question by name ("adapters", ...).
class FakeMachine : public Machine {
 public:
  AdapterList adapterList;
  std::string computer = "TH101", domain = "WORKGROUP";
  std::optional<std::string> user = std::string("clock");
  std::string brand = "Test Processor";
  MemoryStatus memoryStatus{512ull << 20, 256ull << 20, 1024ull << 20, 768ull << 20};
  int processes = 42;
  int64_t uptime = 3'600'000;
  VersionFacts facts;
  std::vector<std::string> calls;

  FakeMachine() { facts.basicRead = true; }
  AdapterList adapters() override { calls.push_back("adapters"); return adapterList; }
  std::string computerName() override { calls.push_back("computerName"); return computer; }
  std::string domainName() override { calls.push_back("domainName"); return domain; }
  std::optional<std::string> userName() override { calls.push_back("userName"); return user; }
  std::string processorBrand() override { calls.push_back("processorBrand"); return brand; }
  MemoryStatus memory() override { calls.push_back("memory"); return memoryStatus; }
  int processCount() override { calls.push_back("processCount"); return processes; }
  int64_t uptimeMs() override { calls.push_back("uptimeMs"); return uptime; }
  VersionFacts versionFacts() override { calls.push_back("versionFacts"); return facts; }
};

}  // namespace th::sys
