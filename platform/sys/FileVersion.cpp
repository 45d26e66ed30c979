/*
 * Reads the version resource of a PE executable. The whole file is loaded into memory; PeImage
 * parses the headers and section table to map RVAs to file bytes; resourceEntry walks three levels
 * of the resource directory down to a data entry; readBlock, eachChild and textValue decode the
 * nested version blocks into a VersionResource. Every read goes through Bytes, whose bounds checks
 * turn a short or malformed file into false or nullopt. Each block's end is clamped to its
 * parent's end, so a bad length cannot reach outside.
 */
#include "platform/sys/FileVersion.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <vector>

namespace th {

namespace {

// Larger files are not executables the terminal reads a version of.
constexpr size_t kMaxFile = 512u * 1024 * 1024;
// The resource type id searched for at the top directory level.
constexpr uint32_t kRtVersion = 16;

struct Bytes {
  const uint8_t* d = nullptr;
  size_t n = 0;
  // Written as len <= n - off after off <= n, so off + len can never overflow; with n = 10 and off
  // = 8, len 2 fits and len 3 does not.
  bool has(size_t off, size_t len) const { return off <= n && len <= n - off; }
  bool u16(size_t off, uint16_t& v) const {
    if (!has(off, 2)) return false;
    // Little-endian: bytes 0x34, 0x12 give 0x1234.
    v = uint16_t(d[off] | d[off + 1] << 8);
    return true;
  }
  bool u32(size_t off, uint32_t& v) const {
    if (!has(off, 4)) return false;
    v = uint32_t(d[off]) | uint32_t(d[off + 1]) << 8 | uint32_t(d[off + 2]) << 16 | uint32_t(d[off + 3]) << 24;
    return true;
  }
};

struct Section {
  uint32_t va, rawSize, rawPtr;
};

class PeImage {
 public:
  explicit PeImage(Bytes f) : f_(f) {}

  // Reads the headers; false when the bytes are not a PE image.
  bool load(uint32_t& rsrcRva, uint32_t& rsrcSize) {
    uint16_t mz;
    uint32_t peOff, sig;
    if (!f_.u16(0, mz) || mz != 0x5A4D || !f_.u32(0x3C, peOff) || !f_.u32(peOff, sig) || sig != 0x00004550)
      return false;
    // The COFF header follows the 4-byte signature; the section count is at +2, the optional
    // header size at +16, and the optional header starts at +20.
    size_t coff = size_t(peOff) + 4;
    uint16_t nSections, optSize, magic;
    if (!f_.u16(coff + 2, nSections) || !f_.u16(coff + 16, optSize)) return false;
    size_t opt = coff + 20;
    if (!f_.u16(opt, magic)) return false;
    size_t countOff, dirOff;
    // The optional header's first field selects where the directory count and data directories
    // sit; any other value is rejected.
    if (magic == 0x10B) {
      countOff = 92, dirOff = 96;
    } else if (magic == 0x20B) {
      countOff = 108, dirOff = 112;
    } else {
      return false;
    }
    uint32_t nDirs;
    if (!f_.u32(opt + countOff, nDirs)) return false;
    rsrcRva = rsrcSize = 0;
    // The resource entry is data directory 2 of 8-byte entries, so it is read only when at least
    // three are declared and fit in the optional header; otherwise rsrcRva stays 0 and the caller
    // gives up.
    if (nDirs > 2 && dirOff + 3 * 8 <= optSize) {
      if (!f_.u32(opt + dirOff + 16, rsrcRva) || !f_.u32(opt + dirOff + 20, rsrcSize)) return false;
    }
    // Section headers follow the optional header at 40 bytes each; a truncated table fails the
    // whole load.
    size_t sec = opt + optSize;
    for (uint16_t i = 0; i < nSections; ++i, sec += 40) {
      Section s{};
      uint32_t vsize;
      if (!f_.u32(sec + 8, vsize) || !f_.u32(sec + 12, s.va) || !f_.u32(sec + 16, s.rawSize) ||
          !f_.u32(sec + 20, s.rawPtr))
        return false;
      // Bytes past the virtual size are file padding, not section content.
      if (vsize != 0) s.rawSize = std::min(s.rawSize, vsize);
      sections_.push_back(s);
    }
    return true;
  }

  // The file bytes of [rva, rva + len) when they lie within one section's data and within the file.
  bool at(uint32_t rva, uint32_t len, Bytes& out) const {
    for (const auto& s : sections_) {
      if (rva < s.va) continue;
      // Computed in 64 bits so into + len cannot wrap. With va 0x1000, rawSize 0x200 and rawPtr
      // 0x400, rva 0x1010 and len 16 map to file offset 0x410.
      uint64_t into = uint64_t(rva) - s.va;
      // A range that overruns this section's data is tried against later sections.
      if (into + len > s.rawSize) continue;
      uint64_t off = uint64_t(s.rawPtr) + into;
      // A matching section whose data runs past the file ends the search with false.
      if (!f_.has(size_t(off), len)) return false;
      out = Bytes{f_.d + off, len};
      return true;
    }
    return false;
  }

 private:
  Bytes f_;
  std::vector<Section> sections_;
};

// One level of the resource tree: the entry chosen by `pick`, or false.
template <class Pick>
bool resourceEntry(const PeImage& pe, uint32_t rsrcRva, uint32_t dirOff, Pick pick, uint32_t& target) {
  Bytes dir;
  // Guards the sum rsrcRva + dirOff against wrapping.
  if (dirOff > UINT32_MAX - rsrcRva || !pe.at(rsrcRva + dirOff, 16, dir)) return false;
  uint16_t named, ids;
  // Both reads fall within the 16 bytes at() returned: the named count at 12 and the id count at
  // 14.
  dir.u16(12, named);
  dir.u16(14, ids);
  uint32_t count = uint32_t(named) + ids;
  for (uint32_t i = 0; i < count; ++i) {
    // Entries are 8 bytes each after the 16-byte header; entryOff < dirOff rejects a sum that
    // wrapped.
    uint32_t entryOff = dirOff + 16 + i * 8;
    Bytes e;
    if (entryOff < dirOff || !pe.at(rsrcRva + entryOff, 8, e)) return false;
    uint32_t nameId, data;
    e.u32(0, nameId);
    e.u32(4, data);
    // The first entry that pick accepts wins.
    if (pick(nameId, data)) {
      target = data;
      return true;
    }
  }
  return false;
}

std::string utf8(const std::vector<uint16_t>& w) {
  std::string s;
  for (size_t i = 0; i < w.size(); ++i) {
    uint32_t c = w[i];
    // A high surrogate followed by a low one combines: 0xD83D, 0xDE00 give 0x1F600. A lone
    // surrogate becomes U+FFFD.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (w[++i] - 0xDC00);
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      s += char(c);
    } else if (c < 0x800) {
      s += char(0xC0 | c >> 6), s += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      s += char(0xE0 | c >> 12), s += char(0x80 | (c >> 6 & 0x3F)), s += char(0x80 | (c & 0x3F));
    } else {
      s += char(0xF0 | c >> 18), s += char(0x80 | (c >> 12 & 0x3F)), s += char(0x80 | (c >> 6 & 0x3F)),
          s += char(0x80 | (c & 0x3F));
    }
  }
  return s;
}

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
size_t align4(size_t v) { return (v + 3) & ~size_t(3); }

// One block of a version resource (VS_VERSIONINFO, StringFileInfo, StringTable, String, ...), read
// from offset `at` of the resource; its length never reaches beyond its parent's end.
struct Block {
  std::string key;
  size_t valueOff = 0, valueBytes = 0, childrenOff = 0, end = 0;
  bool text = false;
};

bool readBlock(Bytes r, size_t at, size_t limit, Block& b) {
  uint16_t len, valueLen, type;
  // The header holds the length, value length and type; a length below 6 cannot hold even that.
  if (!r.u16(at, len) || !r.u16(at + 2, valueLen) || !r.u16(at + 4, type) || len < 6) return false;
  // Clamped to the parent's end, so a child never claims bytes past it.
  b.end = std::min(at + len, limit);
  std::vector<uint16_t> key;
  size_t p = at + 6;
  // The key is UTF-16 up to its terminator or the block's end; p is left on the terminator.
  for (uint16_t c; p + 2 <= b.end && r.u16(p, c); p += 2) {
    if (c == 0) break;
    key.push_back(c);
  }
  b.key = utf8(key);
  b.text = type == 1;
  // The value starts on the first 4-byte boundary after the key's terminator. A block at 0 with a
  // 15-character key has its terminator at 36, so the value starts at 40.
  b.valueOff = std::min(align4(p + 2), b.end);
  // Text values count in characters; some tools write bytes. Either way the value stays in its block.
  size_t bytes = b.text ? size_t(valueLen) * 2 : valueLen;
  b.valueBytes = std::min(bytes, b.end - b.valueOff);
  b.childrenOff = std::min(align4(b.valueOff + b.valueBytes), b.end);
  return true;
}

template <class Fn>
void eachChild(Bytes r, const Block& parent, Fn fn) {
  // Stops when fewer than 6 bytes are left for a child header, or at the first block that cannot
  // be read.
  for (size_t at = parent.childrenOff; at + 6 <= parent.end;) {
    Block c;
    if (!readBlock(r, at, parent.end, c)) return;
    fn(c);
    // Each length is at least 6, so c.end lies past at and the loop always advances.
    at = align4(c.end);
  }
}

std::string textValue(Bytes r, const Block& b) {
  std::vector<uint16_t> w;
  // A text value ends at its terminator or at the end of its block, whatever its length field says.
  for (size_t p = b.valueOff; p + 2 <= b.end; p += 2) {
    uint16_t c = 0;
    if (!r.u16(p, c) || c == 0) break;
    w.push_back(c);
  }
  return utf8(w);
}

std::optional<VersionResource> parseVersion(Bytes r) {
  Block root;
  if (!readBlock(r, 0, r.n, root) || root.key != "VS_VERSION_INFO") return std::nullopt;
  VersionResource v;
  uint32_t sig, ms, ls;
  if (root.valueBytes >= 52 && r.u32(root.valueOff, sig) && sig == 0xFEEF04BD && r.u32(root.valueOff + 8, ms) &&
      r.u32(root.valueOff + 12, ls)) {
    v.fixedFileVersion = std::to_string(ms >> 16) + "." + std::to_string(ms & 0xFFFF) + "." +
                         std::to_string(ls >> 16) + "." + std::to_string(ls & 0xFFFF);
  }
  // Only StringFileInfo children are read. A repeated table key merges into one map, and a
  // repeated string name keeps the later value.
  eachChild(r, root, [&](const Block& info) {
    if (info.key != "StringFileInfo") return;
    eachChild(r, info, [&](const Block& table) {
      auto& strings = v.stringTables[table.key];
      eachChild(r, table, [&](const Block& s) { strings[s.key] = textValue(r, s); });
    });
  });
  return v;
}

bool sameText(const std::string& a, const std::string& b) {
  // Folds each byte with std::tolower, so only letters the current C locale knows compare ignoring
  // case.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

}  // namespace

std::optional<std::string> VersionResource::stringValue(const std::string& table, const std::string& name) const {
  // Tables are tried in map order; the first table and name that match win.
  for (const auto& [key, strings] : stringTables) {
    if (!sameText(key, table)) continue;
    for (const auto& [n, value] : strings)
      if (sameText(n, name)) return value;
  }
  return std::nullopt;
}

std::optional<VersionResource> readVersionResource(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  in.seekg(0, std::ios::end);
  auto size = in.tellg();
  // An empty file, a failed tellg and anything above kMaxFile all give nullopt before any
  // allocation.
  if (size <= 0 || uint64_t(size) > kMaxFile) return std::nullopt;
  std::vector<uint8_t> file(static_cast<size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(file.data()), size)) return std::nullopt;

  PeImage pe(Bytes{file.data(), file.size()});
  uint32_t rsrcRva, rsrcSize;
  // A file without a resource directory gives nullopt.
  if (!pe.load(rsrcRva, rsrcSize) || rsrcRva == 0 || rsrcSize == 0) return std::nullopt;

  // The high bit marks a subdirectory; the other bits are an offset from the start of the resource
  // section.
  constexpr uint32_t kDir = 0x80000000u;
  uint32_t typeDir, nameDir, leaf;
  // Type RT_VERSION, then its first resource, then its first language.
  if (!resourceEntry(pe, rsrcRva, 0, [](uint32_t id, uint32_t d) { return id == kRtVersion && (d & kDir); },
                     typeDir) ||
      !resourceEntry(pe, rsrcRva, typeDir & ~kDir, [](uint32_t, uint32_t d) { return (d & kDir) != 0; },
                     nameDir) ||
      !resourceEntry(pe, rsrcRva, nameDir & ~kDir, [](uint32_t, uint32_t d) { return (d & kDir) == 0; }, leaf))
    return std::nullopt;
  Bytes entry, data;
  uint32_t dataRva = 0, dataSize = 0;  // set by u32 (the entry holds 16 bytes); GCC cannot see it
  // leaf is the offset of a 16-byte data entry; its first two words are an RVA, not an offset into
  // the resource section, and a size.
  if (leaf > UINT32_MAX - rsrcRva || !pe.at(rsrcRva + leaf, 16, entry)) return std::nullopt;
  entry.u32(0, dataRva);
  entry.u32(4, dataSize);
  if (!pe.at(dataRva, dataSize, data)) return std::nullopt;
  return parseVersion(data);
}

std::string fileVersion(const std::string& path) {
  auto v = readVersionResource(path);
  // Empty when there is no resource or its fixed info was missing.
  return v ? v->fixedFileVersion : std::string();
}

}  // namespace th
