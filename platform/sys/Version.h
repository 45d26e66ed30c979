#pragma once
// The operating-system version text of the status panel and the check-in. The check-in recognises the
// system by words in this text, so the vocabulary is fixed: the Windows names come from the facts of a
// Windows version query; every other system (this one) reads "Unknown".
#include <cstdint>
#include <optional>
#include <string>

namespace th::sys {

struct VersionFacts {
  enum class Platform { Win32s, Windows9x, WindowsNT, Other };
  enum class Arch { X86, X64, Other };
  // Product types of the extended version information.
  static constexpr int kWorkstation = 1, kDomainController = 2, kServer = 3;

  bool basicRead = false;     // any version information at all; without it the text is "Error"
  bool extendedRead = false;  // the extended block (product type, suite mask) was read
  Platform platform = Platform::Other;
  int major = 0, minor = 0;
  std::string servicePack;    // e.g. " C" on Windows 95 OSR2
  int productType = 0;
  uint32_t suiteMask = 0;
  bool mediaCenter = false, serverR2 = false;
  Arch arch = Arch::Other;
  // Product type by the optional product-information query; nullopt when the system lacks it.
  std::optional<uint32_t> productInfo;
  // The "ProductType" registry value ("WINNT", "SERVERNT", ...); empty when there is none.
  std::string registryProductType;

  // What this system says of itself (uname, os-release); not part of the version text.
  std::string osName;         // PRETTY_NAME of os-release, e.g. "Debian GNU/Linux 12 (bookworm)"
  std::string kernelName;     // "Linux"
  std::string kernelRelease;  // "6.1.0-18-amd64"
  std::string machineArch;    // "x86_64"
};

// The version text built from the facts: "Windows 7 Professional 64-bit", "Windows XP Professional",
// "Unknown" for a system outside the Windows families, "Error" when nothing could be read.
std::string versionText(const VersionFacts& facts);

// Edition name of a product type of the product-information query; "" for a type it does not name.
std::string editionName(uint32_t productType);

// The facts of the running system: uname gives the basic information (this is the "other platform"
// branch, there is no Windows version block); os-release, when present, names the distribution.
VersionFacts readVersionFacts();

// One line for logs: "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64 x86_64".
std::string platformDescription(const VersionFacts& facts);

}  // namespace th::sys
