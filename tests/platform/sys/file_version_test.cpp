/*
 * Builds small PE images in memory, each with a DOS header, a PE header and one resource section
 * holding a version resource. The images are written to a temporary file, and the tests check what
 * readVersionResource and fileVersion read back. The helpers nest: put16 and put32 write
 * little-endian fields, block lays out one node of the version tree, versionInfo assembles the
 * fixed info, string tables and translation, and peImage wraps the result in a resource directory.
 * The tests cover good images of both header kinds, images without strings or resources, files
 * that are no executable, and cut or patched copies that must give an answer without reading
 * outside the file.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/sys/FileVersion.h"

using namespace th;

namespace {

using Buf = std::vector<uint8_t>;

// Writes the low 16 bits little-endian at `at`, growing the buffer with zeros when it is too
// short, so the builders can write fields in any order.
void put16(Buf& b, size_t at, uint32_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8);
}
void put32(Buf& b, size_t at, uint32_t v) {
  // Low half first, then high half, so 0x0004000C lands as bytes 0C 00 04 00.
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}
// Rounds the size up to a multiple of 4; for example, 30 becomes 32.
void pad4(Buf& b) { b.resize((b.size() + 3) & ~size_t(3)); }
// Each ASCII char becomes that char and a zero byte, plus a two-byte zero terminator, so
// "FileVersion" takes 24 bytes.
Buf utf16z(const std::string& s) {  // ASCII is enough here
  Buf b;
  for (char c : s) b.push_back(uint8_t(c)), b.push_back(0);
  b.push_back(0), b.push_back(0);
  return b;
}

// One block of a version resource: header, key, value, children, as the resource compiler lays it out.
Buf block(const std::string& key, const Buf& value, uint16_t valueLen, bool text, const std::vector<Buf>& children) {
  // Six header bytes (total length, value length, type flag), filled in once the size is known.
  Buf b(6);
  Buf k = utf16z(key);
  b.insert(b.end(), k.begin(), k.end());
  pad4(b);
  b.insert(b.end(), value.begin(), value.end());
  for (const auto& c : children) {
    pad4(b);
    b.insert(b.end(), c.begin(), c.end());
  }
  // The length is written last, after the children, so it covers the whole block: "Translation"
  // gives 6 + 24 = 30, padded to 32, plus the 4-byte value, for 36.
  put16(b, 0, uint16_t(b.size()));
  put16(b, 2, valueLen);
  put16(b, 4, text ? 1 : 0);
  return b;
}

using Table = std::pair<std::string, std::vector<std::pair<std::string, std::string>>>;

Buf versionInfo(uint32_t ms, uint32_t ls, const std::vector<Table>& tables) {
  Buf fixed(52);
  put32(fixed, 0, 0xFEEF04BD);
  put32(fixed, 4, 0x00010000);
  put32(fixed, 8, ms);
  put32(fixed, 12, ls);
  std::vector<Buf> children;
  // Without tables there is no StringFileInfo at all, while VarFileInfo is always added.
  if (!tables.empty()) {
    std::vector<Buf> tbs;
    for (const auto& [name, strings] : tables) {
      std::vector<Buf> ss;
      for (const auto& [k, v] : strings) {
        Buf val = utf16z(v);
        ss.push_back(block(k, val, uint16_t(val.size() / 2), true, {}));
      }
      tbs.push_back(block(name, {}, 0, true, ss));
    }
    children.push_back(block("StringFileInfo", {}, 0, true, tbs));
  }
  Buf var(4);
  put32(var, 0, 0x04E40409);
  children.push_back(block("VarFileInfo", {}, 0, true, {block("Translation", var, 4, false, {})}));
  return block("VS_VERSION_INFO", fixed, 52, false, children);
}

// A minimal PE image: DOS header, PE header, one ".rsrc" section whose resource tree holds `version`
// as type 16, name 1, language 0x409. Without `version` the image has no resource directory.
Buf peImage(const std::optional<Buf>& version, bool pe32plus = false) {
  // The PE header sits at 0x40 (recorded at 0x3C), and the optional header follows its 24 bytes.
  // The single section's raw data starts at file offset 0x200, with virtual address 0x1000.
  const size_t peOff = 0x40, opt = peOff + 24;
  const uint16_t optSize = pe32plus ? 240 : 224;
  const size_t secHdr = opt + optSize, raw = 0x200;
  const uint32_t va = 0x1000;
  Buf b(raw);
  b[0] = 'M', b[1] = 'Z';
  put32(b, 0x3C, peOff);
  b[peOff] = 'P', b[peOff + 1] = 'E';
  put16(b, peOff + 4, pe32plus ? 0x8664 : 0x14C);
  put16(b, peOff + 6, 1);
  put16(b, peOff + 20, optSize);
  put16(b, opt, pe32plus ? 0x20B : 0x10B);
  // The optional header's size, and the offsets of its directory count and directories, depend on
  // the header kind, hence the two sets of offsets.
  put32(b, opt + (pe32plus ? 108 : 92), 16);
  Buf rs;
  if (version) {
    // Three 16-byte directories, each with one id entry whose count sits at byte 14: the root at 0
    // with its entry at 16, the next at 0x18 with its entry at 0x28, and the last at 0x30 with its
    // entry at 0x40. The high bit in an entry's offset marks a subdirectory.
    put16(rs, 14, 1);  // one id entry per directory
    put32(rs, 16, 16), put32(rs, 20, 0x80000018);
    put16(rs, 0x18 + 14, 1);
    put32(rs, 0x28, 1), put32(rs, 0x2C, 0x80000030);
    put16(rs, 0x30 + 14, 1);
    // The language entry has no high bit, so it points at the data entry at 0x48, whose address va
    // + 0x58 is where the version bytes follow.
    put32(rs, 0x40, 0x409), put32(rs, 0x44, 0x48);
    put32(rs, 0x48, va + 0x58), put32(rs, 0x4C, uint32_t(version->size()));
    rs.resize(0x58);
    rs.insert(rs.end(), version->begin(), version->end());
    // The resource directory's address and size go into the optional header only when there is a
    // version; otherwise they stay zero.
    put32(b, opt + (pe32plus ? 112 : 96) + 16, va);
    put32(b, opt + (pe32plus ? 112 : 96) + 20, uint32_t(rs.size()));
  } else {
    rs.resize(16);
  }
  const char name[8] = {'.', 'r', 's', 'r', 'c', 0, 0, 0};
  for (int i = 0; i < 8; ++i) b[secHdr + i] = uint8_t(name[i]);
  put32(b, secHdr + 8, uint32_t(rs.size()));
  put32(b, secHdr + 12, va);
  // Sizes are rounded up to the next multiple of 0x200; for example, 0x1A8 becomes 0x200.
  put32(b, secHdr + 16, uint32_t((rs.size() + 0x1FF) & ~0x1FFu));
  put32(b, secHdr + 20, raw);
  b.insert(b.end(), rs.begin(), rs.end());
  b.resize(raw + ((rs.size() + 0x1FF) & ~0x1FFu));
  return b;
}

class FileVersionTest : public ::testing::Test {
 protected:
  std::string write(const Buf& bytes) {
    std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path_;
  }
  void TearDown() override { ::unlink(path_.c_str()); }
  // One file per process, rewritten by every write call and removed in TearDown.
  std::string path_ = ::testing::TempDir() + "fv-" + std::to_string(::getpid()) + ".exe";
};

const std::vector<Table> kUsEnglish = {{"040904E4", {{"CompanyName", "Vantrell"}, {"FileVersion", "4.12.0.3"}}}};

}  // namespace

TEST_F(FileVersionTest, ReadsFixedVersionAndStringTableOfBothImageKinds) {
  for (bool plus : {false, true}) {
    std::string p = write(peImage(versionInfo(0x0004000C, 0x00000003, kUsEnglish), plus));
    EXPECT_EQ(fileVersion(p), "4.12.0.3") << plus;
    auto v = readVersionResource(p);
    ASSERT_TRUE(v) << plus;
    EXPECT_EQ(v->stringValue("040904E4", "FileVersion"), "4.12.0.3");
    EXPECT_EQ(v->stringValue("040904e4", "fileversion"), "4.12.0.3");  // Windows ignores case here
    EXPECT_EQ(v->stringValue("040904E4", "CompanyName"), "Vantrell");
    // A table under another language name yields nothing, even though the key exists in the
    // image's only table.
    EXPECT_EQ(v->stringValue("040704B0", "FileVersion"), std::nullopt);
  }
}

// What decides "9999" against "0000": a resource without the string, against no resource at all.
TEST_F(FileVersionTest, ResourceWithoutStringTableDiffersFromNoResource) {
  auto v = readVersionResource(write(peImage(versionInfo(0x00020000, 0x00010000, {}))));
  ASSERT_TRUE(v);
  EXPECT_EQ(v->fixedFileVersion, "2.0.1.0");
  EXPECT_EQ(v->stringValue("040904E4", "FileVersion"), std::nullopt);

  v = readVersionResource(write(peImage(versionInfo(1, 1, {{"040704B0", {{"FileVersion", "9.9"}}}}))));
  ASSERT_TRUE(v);
  EXPECT_EQ(v->stringValue("040904E4", "FileVersion"), std::nullopt);

  EXPECT_FALSE(readVersionResource(write(peImage(std::nullopt))));
  // After the resource-less image, path_ still holds that file, whose fileVersion is empty.
  EXPECT_EQ(fileVersion(path_), "");
}

TEST_F(FileVersionTest, NotAnExecutable) {
  EXPECT_FALSE(readVersionResource(::testing::TempDir() + "no-such-vantrell.exe"));
  // "MZ" followed by zeros leaves the PE header offset at 0, pointing back at "MZ" instead of at a
  // PE signature.
  for (std::string text : {std::string(), std::string("MZ"), std::string("#!/bin/sh\necho vantrell\n"), std::string("MZ") + std::string(200, '\0')}) {
    EXPECT_FALSE(readVersionResource(write(Buf(text.begin(), text.end())))) << text.size();
  }
}

// The file comes from outside: every truncation and every corrupted offset ends in an answer, never in a
// read outside the file (the sanitizer build turns such a read into a failure).
TEST_F(FileVersionTest, DamagedImagesAreRefusedWithoutReadingOutside) {
  const Buf good = peImage(versionInfo(0x0004000C, 3, kUsEnglish));
  // Every seventh prefix of a good image is tried; if a result comes back, it must not carry a
  // half-read version.
  for (size_t n = 0; n < good.size(); n += 7) {
    Buf cut(good.begin(), good.begin() + long(n));
    auto v = readVersionResource(write(cut));
    if (v) {
      EXPECT_TRUE(v->fixedFileVersion.empty() || v->fixedFileVersion == "4.12.0.3");
    }
  }
  // Offsets from 0x200 fall inside the resource section. 0x14 is the root entry's offset field and
  // 0x2C the last directory's. 0x0C covers both entry counts written at once. 0x58 and 0x5A are
  // the version block's first two header fields, and 0x46 is the section count at 0x40 + 6.
  struct Patch { size_t at; uint32_t value; const char* what; } patches[] = {
      {0x3C, 0xFFFFFFF0, "PE header offset past the end"},
      {0x46, 0xFFFF, "65535 sections"},
      {0x200 + 0x4C, 0xFFFFFFFF, "resource data size"},
      {0x200 + 0x48, 0xFFFFFFF0, "resource data address"},
      {0x200 + 0x14, 0x8FFFFFF0, "subdirectory offset"},
      {0x200 + 0x2C, 0x80000000, "subdirectory pointing at the root"},
      {0x200 + 0x0C, 0xFFFFFFFF, "entry counts"},
      {0x200 + 0x58, 0xFFFF, "version block length"},
      {0x200 + 0x5A, 0xFFFF, "fixed info length"},
  };
  for (const auto& p : patches) {
    Buf bad = good;
    put32(bad, p.at, p.value);
    auto v = readVersionResource(write(bad));
    if (v) {
      EXPECT_TRUE(v->fixedFileVersion.empty() || v->fixedFileVersion == "4.12.0.3") << p.what;
    }
  }
}
