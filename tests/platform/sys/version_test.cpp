/*
 * Builds VersionFacts by hand and checks versionText's exact string for each. nt() supplies the
 * NT-family cases, and a shared 9x base supplies the older ones. Stray spaces and run-together
 * words are pinned as they come out. Empty facts, non-Windows facts, the facts read on this
 * machine, and editionName lookups are checked as well.
 */
#include <gtest/gtest.h>

#include "platform/sys/Version.h"

using namespace th::sys;
using P = VersionFacts::Platform;
using A = VersionFacts::Arch;

namespace {

// Both reads are marked done; every other field keeps its default, so each case sets only what
// differs.
VersionFacts nt(int major, int minor, int productType, A arch) {
  VersionFacts f;
  f.basicRead = f.extendedRead = true;
  f.platform = P::WindowsNT;
  f.major = major;
  f.minor = minor;
  f.productType = productType;
  f.arch = arch;
  return f;
}

}  // namespace

TEST(VersionText, WindowsFamiliesByTheRules) {
  const int ws = VersionFacts::kWorkstation, srv = VersionFacts::kServer, dc = VersionFacts::kDomainController;
  struct Case { const char* what; VersionFacts f; const char* text; };
  std::vector<Case> cases;
  auto add = [&](const char* what, VersionFacts f, const char* text) { cases.push_back({what, f, text}); };

  { auto f = nt(6, 1, ws, A::X64); f.productInfo = 48; add("Windows 7 Pro 64", f, "Windows 7 Professional 64-bit"); }
  add("XP Pro 32", nt(5, 1, ws, A::X86), "Windows XP Professional");
  { auto f = nt(5, 1, ws, A::X86); f.suiteMask = 0x300; add("XP home premium mask", f, "Windows XP Home Premium"); }
  { auto f = nt(5, 1, ws, A::X86); f.suiteMask = 0x200; add("XP personal", f, "Windows XP Personal"); }
  { auto f = nt(5, 1, ws, A::X86); f.mediaCenter = true; add("XP media center", f, "Windows XP Media CenterProfessional"); }
  { auto f = nt(6, 2, ws, A::X64); f.productInfo = 48; add("8.1 reports 6.2", f, "Windows 8 Professional 64-bit"); }
  { auto f = nt(6, 0, ws, A::X86); f.productInfo = 3; add("Vista home premium", f, "Windows Vista Home Premium Edition 32-bit"); }
  { auto f = nt(6, 1, srv, A::X64); f.productInfo = 7;
    add("2008 R2", f, "Windows Server 2008 R2 Server Standard Edition (full installation) 64-bit"); }
  { auto f = nt(6, 1, ws, A::X64); f.productInfo = 0xABCDABCDu; add("unlicensed", f, "Windows 7 Unlicensed product 64-bit"); }
  { auto f = nt(6, 1, ws, A::X64); f.productInfo = 77; add("unnamed type, no suffix", f, "Windows 7  64-bit"); }
  // With no productInfo, the edition word comes after the architecture.
  add("6.1 without product query", nt(6, 1, ws, A::X64), "Windows 7  64-bitProfessional");
  add("6.3 unknown", nt(6, 3, ws, A::Other), "Unknown Windows version Professional");
  add("2000 server", nt(5, 0, srv, A::X86), "Windows 2000 Server");
  { auto f = nt(5, 0, srv, A::X86); f.suiteMask = 0x80; add("2000 datacenter", f, "Windows 2000 DataCenter Server"); }
  { auto f = nt(5, 0, srv, A::X86); f.suiteMask = 0x2; add("2000 advanced", f, "Windows 2000 Advanced Server"); }
  add("XP x64", nt(5, 2, ws, A::X64), "Windows XP Professional x64 Professional");
  { auto f = nt(5, 2, srv, A::X86); f.serverR2 = true; add("2003 R2", f, "Windows Server 2003 R2Server"); }
  add("2003", nt(5, 2, srv, A::X64), "Windows Server 2003 Server");
  { auto f = nt(5, 2, dc, A::X86); f.registryProductType = "servernt"; add("DC by registry", f, "Windows Server 2003 Server"); }
  { auto f = nt(4, 0, dc, A::X86); f.registryProductType = "WinNT"; add("NT4 registry", f, "Windows NT Workstation"); }
  { auto f = nt(4, 0, dc, A::X86); add("NT4 no registry", f, "Windows NT "); }
  { auto f = nt(4, 0, ws, A::X86); f.extendedRead = false; add("basic only: no suffix", f, "Windows NT "); }

  // extendedRead stays false here. servicePack " C" on 4.0 gives OSR2 while " B" does not, " A" on
  // minor 10 gives SE, and minor 90 gives Me.
  VersionFacts w9x;
  w9x.basicRead = true;
  w9x.platform = P::Windows9x;
  w9x.major = 4;
  { auto f = w9x; f.servicePack = " C"; add("95 OSR2", f, "Windows 95 OSR2"); }
  { auto f = w9x; f.servicePack = " B"; add("95", f, "Windows 95 "); }
  { auto f = w9x; f.minor = 10; f.servicePack = " A"; add("98 SE", f, "Windows 98 SE"); }
  { auto f = w9x; f.minor = 90; add("Me", f, "Windows Me"); }
  { auto f = w9x; f.platform = P::Win32s; add("Win32s", f, "Microsoft Win32s"); }

  // Exact string comparison, so every space in the expected texts counts.
  for (const auto& c : cases) EXPECT_EQ(versionText(c.f), c.text) << c.what;
}

TEST(VersionText, OtherPlatformsAndFailures) {
  // A default VersionFacts has basicRead false, which gives "Error"; a read with the default
  // platform gives "Unknown".
  VersionFacts none;
  EXPECT_EQ(versionText(none), "Error");
  VersionFacts linux;
  linux.basicRead = true;
  linux.arch = A::X64;
  EXPECT_EQ(versionText(linux), "Unknown");
}

TEST(VersionText, ThisSystemIsAnOtherPlatform) {
  // Runs on the real machine and expects Linux, read as an other platform.
  const VersionFacts f = readVersionFacts();
  EXPECT_TRUE(f.basicRead);
  EXPECT_EQ(f.platform, P::Other);
  EXPECT_EQ(f.kernelName, "Linux");
  EXPECT_EQ(versionText(f), "Unknown");
  const std::string line = platformDescription(f);
  EXPECT_NE(line.find(f.kernelRelease), std::string::npos) << line;
  if (!f.osName.empty()) {
    // rfind(x, 0) == 0 tests that the line starts with osName.
    EXPECT_EQ(line.rfind(f.osName, 0), 0u) << line;
  }
}

TEST(VersionText, EditionNames) {
  // 0 has its own text, while 35 gives an empty string.
  EXPECT_EQ(editionName(0), "An unknown product");
  EXPECT_EQ(editionName(28), "Ultimate Edition");
  EXPECT_EQ(editionName(49), "Professional");
  EXPECT_EQ(editionName(103), "Professional with Media Center");
  EXPECT_EQ(editionName(35), "");
}
