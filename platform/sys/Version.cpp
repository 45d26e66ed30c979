/*
 * Builds a Windows-style version name from a VersionFacts record, fills such a record on Linux
 * from uname and os-release, and describes the platform from it. versionText picks a base name by
 * platform and version numbers, then adds an edition name from the product number when one was
 * read for major version 6, else a suffix from the product type and suite mask, or from the
 * registry's product type when neither known type matches. readVersionFacts always sets the Other
 * platform, so on this path versionText starts from "Unknown", while platformDescription joins the
 * kernel and distribution names.
 */
#include "platform/sys/Version.h"

#include <sys/utsname.h>

#include <fstream>

#include "platform/sys/Text.h"

namespace th::sys {

// Numbers missing from the list give an empty text, so the name gets no edition words.
std::string editionName(uint32_t productType) {
  switch (productType) {
    case 0: return "An unknown product";
    case 1: case 28: return "Ultimate Edition";
    case 2: case 5: return "Home Basic Edition";
    case 3: case 26: return "Home Premium Edition";
    case 4: case 27: return "Enterprise Edition";
    case 6: case 16: return "Business Edition";
    case 7: return "Server Standard Edition (full installation)";
    case 8: return "Server Datacenter Edition (full installation)";
    case 9: return "Small Business Server";
    case 10: return "Server Enterprise Edition (full installation)";
    case 11: return "Starter Edition";
    case 12: return "Server Datacenter Edition (core installation)";
    case 13: return "Server Standard Edition (core installation)";
    case 14: return "Server Enterprise Edition (core installation)";
    case 15: return "Server Enterprise Edition for Itanium-based Systems";
    case 17: return "Web Server Edition";
    case 18: return "Cluster Server Edition";
    case 19: return "Home Server Edition";
    case 20: return "Storage Server Express Edition";
    case 21: return "Storage Server Standard Edition";
    case 22: return "Storage Server Workgroup Edition";
    case 23: return "Storage Server Enterprise Edition";
    case 24: return "Server for Small Business Edition";
    case 25: return "Small Business Server Premium Edition";
    case 29: return "Web Server Edition (core installation)";
    case 30: return "Windows Essential Business Server Management Server Edition";
    case 31: return "Windows Essential Business Server Security Server Edition";
    case 32: return "Windows Essential Business Server Messaging Server Edition";
    case 33: return "Server Foundation";
    case 34: return "Home Premium Server Edition";
    case 42: return "Hyper-V Server Edition";
    case 48: case 49: return "Professional";
    case 103: return "Professional with Media Center";
    case 0xABCDABCDu: return "Unlicensed product";
    default: return "";
  }
}

namespace {

std::string ntName(const VersionFacts& f) {
  const bool ws = f.productType == VersionFacts::kWorkstation;
  // Most names end with a space so that a later suffix reads as its own word; an unlisted minor
  // version under major 5 gives "Error".
  if (f.major <= 4) return "Windows NT ";
  if (f.major == 5) {
    if (f.minor == 0) return "Windows 2000 ";
    if (f.minor == 1) return f.mediaCenter ? "Windows XP Media Center" : "Windows XP ";
    if (f.minor == 2) {
      // On 5.2 only a workstation on x64 is named XP; every other product type gets a Server 2003
      // name.
      if (ws && f.arch == VersionFacts::Arch::X64) return "Windows XP Professional x64 ";
      return f.serverR2 ? "Windows Server 2003 R2" : "Windows Server 2003 ";
    }
    return "Error";
  }
  if (f.major == 6) {
    if (f.minor == 0) return ws ? "Windows Vista " : "Windows Server 2008 ";
    if (f.minor == 1) return ws ? "Windows 7 " : "Windows Server 2008 R2 ";
    if (f.minor == 2) return ws ? "Windows 8 " : "Windows Server 2012 ";
    return "Unknown Windows version ";
  }
  // A later Windows names itself only with a compatibility declaration; none of the check-in's words.
  return "Unknown Windows version ";
}

}  // namespace

std::string versionText(const VersionFacts& f) {
  // With neither the basic nor the extended facts read there is nothing to name.
  if (!f.basicRead && !f.extendedRead) return "Error";
  std::string text = "Error";
  bool editionAsked = false;
  switch (f.platform) {
    case VersionFacts::Platform::Win32s:
      text = "Microsoft Win32s";
      break;
    case VersionFacts::Platform::Windows9x: {
      // The service pack's second character picks the release: 'C' marks 95 as OSR2 and 'A' marks
      // 98 as SE; other 9x numbers keep "Error".
      const char sp = f.servicePack.size() > 1 ? f.servicePack[1] : '\0';
      if (f.major == 4 && f.minor == 0) text = std::string("Windows 95 ") + (sp == 'C' ? "OSR2" : "");
      else if (f.major == 4 && f.minor == 10) text = std::string("Windows 98 ") + (sp == 'A' ? "SE" : "");
      else if (f.major == 4 && f.minor == 90) text = "Windows Me";
      break;
    }
    case VersionFacts::Platform::WindowsNT:
      text = ntName(f);
      // An edition looked up here takes the place of the suite-mask suffix below.
      if (f.major == 6 && f.productInfo) {
        text += editionName(*f.productInfo);
        editionAsked = true;
      }
      if (f.major > 5) {
        if (f.arch == VersionFacts::Arch::X64) text += " 64-bit";
        else if (f.arch == VersionFacts::Arch::X86) text += " 32-bit";
      }
      break;
    case VersionFacts::Platform::Other:
      text = "Unknown";
      break;
  }
  // With extended facts read and no edition, the suffix follows the product type: a 5.0
  // workstation with a suite mask other than the two listed reads "Windows 2000 Professional".
  if (f.extendedRead && !editionAsked) {
    if (f.productType == VersionFacts::kWorkstation) {
      text += f.suiteMask == 0x200 ? "Personal" : f.suiteMask == 0x300 ? "Home Premium" : "Professional";
    } else if (f.productType == VersionFacts::kServer) {
      text += f.suiteMask == 0x80 ? "DataCenter Server" : f.suiteMask == 0x2 ? "Advanced Server" : "Server";
    } else {
      // When neither known product type matches, the registry's word decides, in any letter case.
      const std::string reg = th::text::upper(f.registryProductType);
      if (reg == "WINNT") text += "Workstation";
      else if (reg == "SERVERNT") text += "Server";
    }
  }
  return text;
}

namespace {

std::string osReleaseName() {
  // Only the first file that opens is read; if it has neither key the result is empty and the
  // second file is not tried.
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::ifstream in(path);
    if (!in) continue;
    std::string line, name;
    while (std::getline(in, line)) {
      const auto eq = line.find('=');
      if (eq == std::string::npos) continue;
      const std::string key = line.substr(0, eq);
      std::string value = line.substr(eq + 1);
      // Quotes are stripped only when the same quote stands at both ends.
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
      // PRETTY_NAME wins at once; otherwise the first NAME seen is kept.
      if (key == "PRETTY_NAME") return value;
      if (key == "NAME" && name.empty()) name = value;
    }
    return name;
  }
  return "";
}

}  // namespace

VersionFacts readVersionFacts() {
  VersionFacts f;
  f.platform = VersionFacts::Platform::Other;
  utsname u{};
  if (uname(&u) == 0) {
    f.basicRead = true;
    f.kernelName = u.sysname;
    f.kernelRelease = u.release;
    f.machineArch = u.machine;
    const std::string m = u.machine;
    // "x86_64" is x64; four characters of i, any, 8, 6, as in "i386" or "i686", are x86.
    f.arch = m == "x86_64" ? VersionFacts::Arch::X64
             : (m.size() == 4 && m[0] == 'i' && m.substr(2) == "86") ? VersionFacts::Arch::X86
                                                                      : VersionFacts::Arch::Other;
  }
  f.osName = osReleaseName();
  return f;
}

std::string platformDescription(const VersionFacts& f) {
  std::string kernel = f.kernelName;
  for (const std::string* part : {&f.kernelRelease, &f.machineArch})
    if (!part->empty()) kernel += (kernel.empty() ? "" : " ") + *part;
  if (f.osName.empty()) return kernel;
  // With both present the distribution comes first: "<os>, <kernel> <release> <arch>".
  return kernel.empty() ? f.osName : f.osName + ", " + kernel;
}

}  // namespace th::sys
