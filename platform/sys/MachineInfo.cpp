/*
 * Gathers facts about the Linux host: network adapters with their addresses, gateways and DHCP
 * state, host and domain names, user name, processor brand, memory, process count and uptime.
 * Callers reach them through machine(), which returns the Machine last given to setMachine, or a
 * single static LinuxMachine while none is set. LinuxMachine::adapters walks getifaddrs, then
 * fills in each adapter's gateway from /proc/net/route through defaultGateways and its DHCP state
 * from ifupdown stanzas and lease files through dhcpState. The parsers take text or a root folder,
 * so dhcpState can read a tree other than "/".
 */
#include "platform/sys/MachineInfo.h"

#include <arpa/inet.h>
#include <malloc.h>
#include <dirent.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/sysinfo.h>
#include <time.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

#include "platform/sys/Text.h"

namespace th::sys {

namespace fs = std::filesystem;

// Each byte becomes two uppercase hex digits joined by colons, e.g. {0x00, 0x1A, 0xFF} gives
// "00:1A:FF"; an empty address gives "". The 4-byte buffer holds two digits and the terminator.
std::string NetworkAdapter::macText() const {
  std::string out;
  char buf[4];
  for (size_t i = 0; i < address.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%02X", address[i]);
    if (i) out += ':';
    out += buf;
  }
  return out;
}

namespace {

LinuxMachine& linuxMachine() {
  static LinuxMachine m;
  return m;
}
// Atomic so that setMachine and machine may run on different threads; null selects the built-in
// LinuxMachine.
std::atomic<Machine*> g_machine{nullptr};

// A missing or unopenable file reads as "", so callers treat an absent file and an empty one
// alike.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return "";
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool fileExists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

std::string ipText(const sockaddr* sa) {
  if (!sa || sa->sa_family != AF_INET) return "0.0.0.0";
  char buf[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, buf, sizeof buf);
  return buf;
}

// KEY=VALUE lines (systemd and NetworkManager's own lease files).
std::map<std::string, std::string> keyValues(const std::string& text) {
  std::map<std::string, std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const auto eq = line.find('=');
    if (eq == std::string::npos || line[0] == '#') continue;
    out[th::text::trim(line.substr(0, eq))] = th::text::trim(line.substr(eq + 1));
  }
  return out;
}

struct Lease {
  bool found = false;
  std::string address, server;
};

// The last dhclient lease block of the interface (a file holds the leases in the order taken).
Lease dhclientLease(const std::string& text, const std::string& iface) {
  // Each "lease" is followed to the next '{' ... '}' block. Its statements are split on ';' and
  // only their first three words are read. A later block naming the interface replaces an earlier
  // one, so the last one wins, and a block without an "interface" statement never counts.
  Lease result;
  size_t pos = 0;
  while ((pos = text.find("lease", pos)) != std::string::npos) {
    const size_t open = text.find('{', pos);
    if (open == std::string::npos) break;
    const size_t close = text.find('}', open);
    if (close == std::string::npos) break;
    Lease l;
    bool ours = false;
    std::istringstream body(text.substr(open + 1, close - open - 1));
    std::string stmt;
    while (std::getline(body, stmt, ';')) {
      std::istringstream words(stmt);
      std::string a, b, c;
      words >> a >> b >> c;
      if (a == "interface") {
        b.erase(std::remove(b.begin(), b.end(), '"'), b.end());
        ours = b == iface;
      } else if (a == "fixed-address") {
        l.address = b;
      } else if (a == "option" && b == "dhcp-server-identifier") {
        l.server = c;
      }
    }
    if (ours) { l.found = true; result = l; }
    pos = close + 1;
  }
  return result;
}

Lease keyValueLease(const std::string& text) {
  const auto kv = keyValues(text);
  Lease l;
  // found is set whatever the text holds, so any file read this way counts as a lease. An empty
  // ADDRESS then matches any IP in dhcpState's test.
  l.found = true;
  if (auto it = kv.find("ADDRESS"); it != kv.end()) l.address = it->second;
  if (auto it = kv.find("SERVER_ADDRESS"); it != kv.end()) l.server = it->second;
  return l;
}

Lease leaseOfFile(const fs::path& p, const std::string& iface) {
  const std::string text = readFile(p);
  // The format is chosen by the text holding both "lease" and '{'; anything else is read as
  // KEY=VALUE.
  if (text.find("lease") != std::string::npos && text.find('{') != std::string::npos)
    return dhclientLease(text, iface);
  return keyValueLease(text);
}

std::vector<fs::path> filesIn(const fs::path& dir) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) out.push_back(it->path());
  // Sorted so that the lease files are tried in a fixed order. A folder that cannot be read gives
  // what was listed before the error, and subfolders are left out.
  std::sort(out.begin(), out.end());
  return out;
}

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// ifupdown's method for the interface: "dhcp", "static", "manual", ... or "" when it has no stanza.
std::string ifupdownMethod(const fs::path& root, const std::string& iface) {
  // The main file is read first, then interfaces.d in sorted order. The last "iface <name> inet
  // <method>" line wins; inet6 stanzas are ignored.
  std::vector<fs::path> files{root / "etc/network/interfaces"};
  for (const auto& f : filesIn(root / "etc/network/interfaces.d")) files.push_back(f);
  std::string method;
  for (const auto& f : files) {
    std::istringstream in(readFile(f));
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::string kw, name, family, m;
      words >> kw >> name >> family >> m;
      if (kw == "iface" && name == iface && family == "inet") method = m;
    }
  }
  return method;
}

}  // namespace

DhcpState dhcpState(const std::string& iface, int index, const std::string& ip, const std::string& rootText) {
  const fs::path root = rootText.empty() ? fs::path("/") : fs::path(rootText);
  const std::string method = ifupdownMethod(root, iface);
  // These methods mean the address is not from DHCP, so the lease files are not looked at.
  if (method == "static" || method == "manual" || method == "loopback") return {};

  // A lease counts when it recorded no address or recorded this adapter's IP, so a stale lease for
  // an earlier address is passed over.
  auto current = [&](const Lease& l) { return l.found && (l.address.empty() || l.address == ip); };
  std::vector<fs::path> leases;
  // The sources are tried in this order, and the first current lease wins: systemd-networkd by
  // interface index, NetworkManager's "*-<iface>.lease", then dhclient files in var/lib/dhcp and
  // var/lib/dhclient.
  leases.push_back(root / "run/systemd/netif/leases" / std::to_string(index));
  for (const auto& f : filesIn(root / "var/lib/NetworkManager"))
    if (endsWith(f.filename().string(), "-" + iface + ".lease")) leases.push_back(f);
  for (const char* dir : {"var/lib/dhcp", "var/lib/dhclient"})
    for (const auto& f : filesIn(root / dir)) {
      const std::string n = f.filename().string();
      if (n.rfind("dhclient", 0) == 0 && (endsWith(n, ".leases") || endsWith(n, ".lease"))) leases.push_back(f);
    }
  for (const auto& f : leases) {
    if (!fileExists(f)) continue;
    const Lease l = leaseOfFile(f, iface);
    if (current(l)) return {true, l.server};
  }
  // An ifupdown dhcp stanza without a readable lease still counts as enabled, with the server
  // unknown. No stanza at all and no lease means not enabled.
  if (method == "dhcp") return {true, ""};
  return {};
}

std::vector<std::pair<std::string, std::string>> defaultGateways(const std::string& table) {
  struct Best { unsigned metric; std::string gateway; };
  std::vector<std::pair<std::string, Best>> found;
  std::istringstream in(table);
  std::string line;
  // The fields are hex except the metric. Only default routes (destination and mask both zero)
  // that are up and go through a gateway are kept.
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string iface, dest, gw, flags, ref, use, metric, mask;
    if (!(words >> iface >> dest >> gw >> flags >> ref >> use >> metric >> mask)) continue;
    const unsigned long f = std::strtoul(flags.c_str(), nullptr, 16);
    if (std::strtoul(dest.c_str(), nullptr, 16) != 0 || std::strtoul(mask.c_str(), nullptr, 16) != 0) continue;
    if ((f & 0x1) == 0 || (f & 0x2) == 0) continue;  // up, through a gateway
    in_addr a{};
    // The kernel prints the address word as it lies in memory, so it goes back the same way.
    a.s_addr = static_cast<uint32_t>(std::strtoul(gw.c_str(), nullptr, 16));
    char buf[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, buf, sizeof buf);
    const unsigned m = static_cast<unsigned>(std::strtoul(metric.c_str(), nullptr, 10));
    auto it = std::find_if(found.begin(), found.end(), [&](const auto& p) { return p.first == iface; });
    // One gateway per interface: the lowest metric wins, and a tie keeps the first seen. The
    // output keeps the order in which interfaces first appeared.
    if (it == found.end()) found.push_back({iface, {m, buf}});
    else if (m < it->second.metric) it->second = {m, buf};
  }
  std::vector<std::pair<std::string, std::string>> out;
  for (auto& [name, best] : found) out.push_back({name, best.gateway});
  return out;
}

std::string brandText(uint32_t highest, const std::array<uint32_t, 12>& regs) {
  // The brand needs extended leaves 0x80000002 to 0x80000004, twelve registers of 4 bytes.
  // text[49] leaves room for a terminator, strnlen stops at the first NUL, and trim drops the
  // spaces around it.
  if (highest < 0x80000004u) return "";
  char text[49] = {};
  std::memcpy(text, regs.data(), 48);
  return th::text::trim(std::string(text, strnlen(text, 48)));
}

int64_t memoryMegabytes(uint64_t bytes) {
  // Adds half a megabyte before rounding to nearest under the default mode, e.g. 2,000,000 bytes
  // is 1.907 + 0.5 = 2.407, giving 2.
  return static_cast<int64_t>(std::nearbyint(static_cast<double>(bytes) / 1048576.0 + 0.5));
}

double residentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  if (!(statm >> pages >> resident)) return 0;
  // The second statm field is resident pages, so it is multiplied by the page size. An unreadable
  // file gives 0.
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// Under glibc, blocks of 1 MiB or more then come from mmap and go back to the system when freed.
// Setting the threshold also stops glibc from moving it on its own.
void settleMallocForLongRun() { ::mallopt(M_MMAP_THRESHOLD, 1 << 20); }

// Gives free heap memory back to the system where glibc can.
void releaseFreeMemory() { ::malloc_trim(0); }

Machine& machine() {
  Machine* m = g_machine.load();
  return m ? *m : linuxMachine();
}

void setMachine(Machine* m) { g_machine.store(m); }

// Selector 0 is the computer name and 1 the domain; any other gives "".
std::string netParam(int selector, Machine& m) {
  if (selector == 0) return m.computerName();
  if (selector == 1) return m.domainName();
  return "";
}

std::string windowsVersionText(Machine& m) { return versionText(m.versionFacts()); }

AdapterList LinuxMachine::adapters() {
  AdapterList list;
  ifaddrs* head = nullptr;
  if (getifaddrs(&head) != 0) {
    const int err = errno;
    // These errors mean the platform has no interface list, reported as NotSupported. Any other
    // error throws.
    if (err == ENOSYS || err == EOPNOTSUPP || err == EAFNOSUPPORT) {
      list.status = AdapterList::Status::NotSupported;
      return list;
    }
    throw std::system_error(err, std::generic_category(), "getifaddrs");
  }
  // getifaddrs gives several records per interface (link level, each address), merged here into
  // one Entry per name.
  struct Entry { unsigned index; bool loopback; NetworkAdapter a; bool haveIp = false; };
  std::vector<Entry> entries;
  // The reference is valid only until a new name is pushed, so each loop pass takes a fresh one. A
  // failed if_nametoindex leaves index 0.
  auto entryOf = [&](const char* name) -> Entry& {
    for (auto& e : entries) if (e.a.name == name) return e;
    Entry e{if_nametoindex(name), false, {}};
    e.a.name = name;
    entries.push_back(e);
    return entries.back();
  };
  for (ifaddrs* i = head; i; i = i->ifa_next) {
    if (!i->ifa_name) continue;
    Entry& e = entryOf(i->ifa_name);
    // Set before the address test, so a record without an address still marks the interface as
    // loopback.
    if (i->ifa_flags & IFF_LOOPBACK) e.loopback = true;
    if (!i->ifa_addr) continue;
    if (i->ifa_addr->sa_family == AF_PACKET) {
      const auto* ll = reinterpret_cast<const sockaddr_ll*>(i->ifa_addr);
      // The MAC length is capped at the size of sll_addr.
      e.a.address.assign(ll->sll_addr, ll->sll_addr + std::min<size_t>(ll->sll_halen, sizeof ll->sll_addr));
    } else if (i->ifa_addr->sa_family == AF_INET && !e.haveIp) {
      e.haveIp = true;
      e.a.ipAddress = ipText(i->ifa_addr);
      e.a.ipMask = ipText(i->ifa_netmask);
    }
  }
  freeifaddrs(head);
  // stable_sort keeps getifaddrs order among equal indexes, such as several at 0.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) { return x.index < y.index; });

  const auto gateways = defaultGateways(readFile("/proc/net/route"));
  for (auto& e : entries) {
    NetworkAdapter& a = e.a;
    for (const auto& [name, gw] : gateways) if (name == a.name) a.gateway = gw;
    const fs::path sys = fs::path("/sys/class/net") / a.name;
    // Loopback comes first, then a wireless folder, then no device link (virtual), else Ethernet.
    std::string kind = e.loopback ? "Loopback adapter"
                       : fileExists(sys / "wireless") ? "Wireless adapter"
                       : !fileExists(sys / "device") ? "Virtual adapter"
                                                     : "Ethernet adapter";
    std::error_code ec;
    const fs::path driver = fs::read_symlink(sys / "device/driver", ec);
    // E.g. "Ethernet adapter eth0 (e1000e)"; the driver is added only when its link reads.
    a.description = kind + " " + a.name + (!ec && !driver.empty() ? " (" + driver.filename().string() + ")" : "");
    if (!e.loopback) {
      const DhcpState d = dhcpState(a.name, static_cast<int>(e.index), a.ipAddress);
      a.dhcpEnabled = d.enabled;
      a.dhcpServer = d.server;
    }
    list.adapters.push_back(a);
  }
  // An empty list is marked NoData, not NotSupported.
  if (list.adapters.empty()) list.status = AdapterList::Status::NoData;
  return list;
}

std::string LinuxMachine::computerName() {
  char buf[256] = {};
  // One byte is held back so the name stays terminated if gethostname truncates it.
  // "pos-3.shop.lan" gives "POS-3": the first label with ASCII letters uppercased.
  if (gethostname(buf, sizeof buf - 1) != 0) return "";
  std::string name = buf;
  name = name.substr(0, name.find('.'));
  for (char& c : name) if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return name;
}

std::string LinuxMachine::domainName() {
  char buf[256] = {};
  if (gethostname(buf, sizeof buf - 1) == 0) {
    const std::string host = buf;
    // "pos-3.shop.lan" gives "shop.lan". A name ending in a lone dot falls through to resolv.conf:
    // its first "domain" line, else the first word of the first "search" line unless ".", else the
    // NIS domain unless "(none)".
    if (const auto dot = host.find('.'); dot != std::string::npos && dot + 1 < host.size()) return host.substr(dot + 1);
  }
  std::istringstream in(readFile("/etc/resolv.conf"));
  std::string line, search;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kw, value;
    words >> kw >> value;
    if (kw == "domain" && !value.empty()) return value;
    if (kw == "search" && search.empty()) search = value;
  }
  if (!search.empty() && search != ".") return search;
  char nis[256] = {};
  if (getdomainname(nis, sizeof nis - 1) == 0 && nis[0] && std::string(nis) != "(none)") return nis;
  return "";
}

std::optional<std::string> LinuxMachine::userName() {
  std::string name;
  passwd pw{}, *result = nullptr;
  std::vector<char> buf(16384);
  // The passwd entry of the effective user, with a 16 KiB buffer for the reentrant call. USER,
  // then LOGNAME, is the fallback, and the name is cut to 254 characters.
  if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_name)
    name = result->pw_name;
  if (name.empty())
    for (const char* var : {"USER", "LOGNAME"})
      if (const char* v = std::getenv(var); v && *v) { name = v; break; }
  if (name.empty()) return std::nullopt;
  return name.substr(0, 254);
}

std::string LinuxMachine::processorBrand() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  // Leaf 0x80000000 returns the highest extended leaf in eax. Builds not for x86 always return "".
  if (!__get_cpuid(0x80000000u, &a, &b, &c, &d)) return "";
  const uint32_t highest = a;
  if (highest < 0x80000004u) return "";
  std::array<uint32_t, 12> regs{};
  for (unsigned leaf = 0; leaf < 3; ++leaf) {
    __get_cpuid(0x80000002u + leaf, &a, &b, &c, &d);
    regs[leaf * 4 + 0] = a; regs[leaf * 4 + 1] = b; regs[leaf * 4 + 2] = c; regs[leaf * 4 + 3] = d;
  }
  return brandText(highest, regs);
#else
  return "";
#endif
}

MemoryStatus LinuxMachine::memory() {
  MemoryStatus m;
  struct sysinfo si{};
  if (sysinfo(&si) == 0) {
    // sysinfo counts in mem_unit units; a unit of 0 is taken as 1. Total page file is RAM plus
    // swap.
    const uint64_t unit = si.mem_unit ? si.mem_unit : 1;
    m.totalPhysical = uint64_t(si.totalram) * unit;
    m.availablePhysical = uint64_t(si.freeram) * unit;
    m.totalPageFile = (uint64_t(si.totalram) + uint64_t(si.totalswap)) * unit;
  }
  // MemAvailable counts the page cache the kernel can give back, as the "available" of a workstation does.
  std::istringstream in(readFile("/proc/meminfo"));
  std::string key;
  uint64_t kb = 0;
  std::string unitText;
  // Reads a key and a number, then drops the rest of the line ("kB"). When MemAvailable: is found,
  // it replaces freeram; if it is absent, freeram stands.
  while (in >> key >> kb) {
    std::getline(in, unitText);
    if (key == "MemAvailable:") { m.availablePhysical = kb * 1024; break; }
  }
  // If sysinfo failed, si is still zeroed, so no swap is added.
  m.availablePageFile = m.availablePhysical + uint64_t(si.freeswap) * (si.mem_unit ? si.mem_unit : 1);
  return m;
}

int LinuxMachine::processCount() {
  int count = 0;
  if (DIR* d = opendir("/proc")) {
    while (dirent* e = readdir(d)) {
      const char* n = e->d_name;
      // Each all-digit name in /proc is a process id; an unopenable /proc gives 0.
      if (*n && std::all_of(n, n + std::strlen(n), [](char ch) { return ch >= '0' && ch <= '9'; })) ++count;
    }
    closedir(d);
  }
  return count;
}

int64_t LinuxMachine::uptimeMs() {
  timespec ts{};
  // CLOCK_BOOTTIME includes time spent suspended. A failed read gives 0.
  if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0) return 0;
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

VersionFacts LinuxMachine::versionFacts() { return readVersionFacts(); }

}  // namespace th::sys
