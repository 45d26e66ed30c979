#include "db/demo/DemoSite.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>

#include "platform/db/Driver.h"
#include "platform/db/Embedded.h"
#include "platform/db/Types.h"
#include "platform/sys/Paths.h"

namespace demosite {

namespace embedded {
extern const std::string demo_sql;
}

const std::string& demoSql() { return embedded::demo_sql; }

namespace {

// Statements of a script, split at ";" outside quotes and comments.
std::vector<std::string> statements(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\'') {
      size_t j = i + 1;
      while (j < s.size() && !(s[j] == '\'' && (j + 1 >= s.size() || s[j + 1] != '\''))) j += s[j] == '\'' ? 2 : 1;
      cur.append(s, i, j - i + 1);
      i = j;
    } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      while (i < s.size() && s[i] != '\n') ++i;
      cur += '\n';
    } else if (c == ';') {
      if (cur.find_first_not_of(" \t\r\n") != std::string::npos) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (cur.find_first_not_of(" \t\r\n") != std::string::npos) out.push_back(cur);
  return out;
}

void put32(std::string& s, uint32_t v) {
  for (int i = 3; i >= 0; --i) s += static_cast<char>((v >> (i * 8)) & 0xff);
}

void chunk(std::string& png, const char* type, const std::string& data) {
  put32(png, static_cast<uint32_t>(data.size()));
  std::string td = std::string(type, 4) + data;
  png += td;
  put32(png, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(td.data()), static_cast<uInt>(td.size()))));
}

// An RGBA picture as PNG bytes; pixel(x, y) gives 0xAARRGGBB.
template <typename Pixel>
th::db::Blob encodePng(int w, int h, Pixel pixel) {
  std::string raw;
  raw.reserve(static_cast<size_t>((w * 4 + 1) * h));
  for (int y = 0; y < h; ++y) {
    raw += '\0';
    for (int x = 0; x < w; ++x) {
      uint32_t p = pixel(x, y);
      raw += static_cast<char>((p >> 16) & 255);
      raw += static_cast<char>((p >> 8) & 255);
      raw += static_cast<char>(p & 255);
      raw += static_cast<char>((p >> 24) & 255);
    }
  }
  uLongf zl = compressBound(static_cast<uLong>(raw.size()));
  std::string z(zl, '\0');
  compress2(reinterpret_cast<Bytef*>(z.data()), &zl, reinterpret_cast<const Bytef*>(raw.data()),
            static_cast<uLong>(raw.size()), 9);
  z.resize(zl);
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  put32(ihdr, static_cast<uint32_t>(w));
  put32(ihdr, static_cast<uint32_t>(h));
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);
  chunk(png, "IHDR", ihdr);
  chunk(png, "IDAT", z);
  chunk(png, "IEND", "");
  return th::db::Blob(png.begin(), png.end());
}

uint32_t rgba(int r, int g, int b, int a = 255) {
  return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
         static_cast<uint32_t>(b);
}

// The demo site's corporate logo: a leaf over three greenhouse roofs, 320 x 120 RGBA.
th::db::Blob demoLogo() {
  return encodePng(320, 120, [](int x, int y) {
    uint32_t p = 0;
    // Three roof arches along the bottom.
    for (int k = 0; k < 3; ++k) {
      double cx = 70 + k * 90, dx = (x - cx) / 45.0, dy = (y - 112) / 50.0;
      double d = dx * dx + dy * dy;
      if (y <= 112 && d <= 1.0) {
        bool frame = d > 0.86 || std::fmod(std::fabs(x - cx), 15.0) < 1.5;
        p = frame ? rgba(60, 80, 90) : rgba(190, 220, 235);
      }
    }
    // The leaf: a rotated ellipse, darker along its vein.
    double lx = x - 160, ly = y - 48;
    double u = (lx * 0.8 + ly * 0.6) / 62.0, v = (-lx * 0.6 + ly * 0.8) / 24.0;
    if (u * u + v * v <= 1.0) {
      double t = (u + 1) / 2;
      p = std::fabs(v) < 0.07 ? rgba(20, 90, 30) : rgba(static_cast<int>(40 + 40 * t), static_cast<int>(120 + 70 * t), 50);
    }
    return p;
  });
}

// The demo site's background picture: rows of glasshouse panes under an evening sky, 1024 x 768.
th::db::Blob demoBackground() {
  return encodePng(1024, 768, [](int x, int y) {
    double t = y / 767.0;
    int r = static_cast<int>(18 + 30 * t), g = static_cast<int>(40 + 60 * t), b = static_cast<int>(70 - 30 * t);
    bool mullion = x % 64 < 2 || (y > 300 && y % 48 < 2);
    if (mullion) r += 25, g += 30, b += 30;
    return rgba(r, g, b);
  });
}

// A short tone as a 16-bit mono WAV: the frequencies one after another.
std::string toneWav(std::initializer_list<int> frequencies, int msEach) {
  const int rate = 22050;
  std::string pcm;
  for (int f : frequencies)
    for (int i = 0; i < rate * msEach / 1000; ++i) {
      double env = std::min(1.0, std::min(i, rate * msEach / 1000 - i) / 200.0);
      auto v = static_cast<int16_t>(9000 * env * std::sin(2 * 3.14159265358979 * f * i / rate));
      pcm += static_cast<char>(v & 0xff);
      pcm += static_cast<char>((v >> 8) & 0xff);
    }
  auto le32 = [](uint32_t v) { return std::string{char(v & 255), char((v >> 8) & 255), char((v >> 16) & 255), char(v >> 24)}; };
  auto le16 = [](uint16_t v) { return std::string{char(v & 255), char(v >> 8)}; };
  return "RIFF" + le32(static_cast<uint32_t>(36 + pcm.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(1) +
         le32(rate) + le32(rate * 2) + le16(2) + le16(16) + "data" + le32(static_cast<uint32_t>(pcm.size())) + pcm;
}

void writeIfMissing(const std::string& path, const std::string& bytes) {
  if (std::filesystem::exists(path)) return;
  th::makeDirs(std::filesystem::path(path).parent_path().string());
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

void createDemoDatabase(const std::string& folder, th::SystemTime today) {
  th::db::createEmbeddedDatabase(folder);
  auto conn = th::db::openSqlite(folder, [today] { return today; });
  conn->run("BEGIN", {}, false);
  for (auto& st : statements(demoSql())) {
    try {
      conn->run(st, {}, false);
    } catch (const th::db::DbError& e) {
      throw th::db::DbError(std::string("demo data: ") + e.what() + "\n" + st.substr(0, 400));
    }
  }
  conn->run("INSERT INTO VANTRELL.LOGOS (LOGO_NUM, LOGO_DATA) VALUES (4, ?)", {th::db::Value(demoLogo())}, false);
  conn->run("COMMIT", {}, false);
}

std::string makeDemoRoot(const std::string& root, th::SystemTime today) {
  namespace fs = std::filesystem;
  std::string abs = fs::absolute(root).lexically_normal().string();
  while (abs.size() > 1 && abs.back() == '/') abs.pop_back();
  std::string dbDir = abs + "/db";
  bool haveDb = true;
  for (auto& f : th::db::schemaFiles()) haveDb = haveDb && fs::exists(dbDir + "/" + f.file);
  if (!haveDb) createDemoDatabase(dbDir, today);
  std::string settings = abs + "/tallyhorn.json";
  if (!fs::exists(settings)) {
    // The embedded database takes no password; the row exists so the program runs the same
    // credential lookup as on a DB2 site. A fresh random value, never one written in the code.
    std::random_device rd;
    char pw[17];
    for (int i = 0; i < 16; ++i) pw[i] = "0123456789abcdef"[rd() % 16];
    pw[16] = 0;
    nlohmann::json j = {
        {"root", abs},
        {"databases", {{"DEMO", {{"driver", "sqlite"}, {"path", dbDir}}}}},
        {"credentials", nlohmann::json::array({{{"key", "*"}, {"user", "clock"}, {"password", pw}}})},
        {"alias", {{"connect", "DEMO"}, {"visible", "DEMO"}}},
        // The bells ring on a recording output: each write is a line of this file.
        {"digitalOutput", {{"backend", "recording"}, {"file", abs + "/bells.txt"}}},
        // Fingers for a terminal started with FINGERPRINT: lines written to this pipe (th-fingersample).
        {"fingerprint", {{"reader", "simulated"}, {"pipe", abs + "/fingerprint"}}},
    };
    std::ofstream out(settings);
    out << j.dump(2) << "\n";
    if (!out) throw th::db::DbError("cannot write " + settings);
    fs::permissions(settings, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  }
  // The terminal's own folders ("Image\" and "Audio\" of the current folder, which is the root).
  th::db::Blob bg = demoBackground();
  writeIfMissing(abs + "/Image/SET0/background.png", std::string(bg.begin(), bg.end()));
  writeIfMissing(abs + "/Audio/Effects/GoodTone.wav", toneWav({880}, 120));
  writeIfMissing(abs + "/Audio/Effects/BadTone.wav", toneWav({220, 180}, 180));
  writeIfMissing(abs + "/Audio/Effects/Success.wav", toneWav({660, 880, 1100}, 110));
  writeIfMissing(abs + "/Audio/Effects/NewMail.wav", toneWav({1320, 990}, 90));
  return settings;
}

}  // namespace demosite
