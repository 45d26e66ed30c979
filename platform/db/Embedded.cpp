#include "platform/db/Embedded.h"

#include <sqlite3.h>
#include <zlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>

#include "platform/db/Driver.h"
#include "platform/db/Types.h"
#include "platform/sys/Paths.h"

namespace th::db {

namespace embedded {
extern const std::string kwx2_sql, vantrell_sql, ax_sql, demo_sql;
}

const std::string& schemaSql(const std::string& schema) {
  if (schema == "KWX2") return embedded::kwx2_sql;
  if (schema == "VANTRELL") return embedded::vantrell_sql;
  if (schema == "AX") return embedded::ax_sql;
  throw DbError("no schema " + schema);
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

// The demo site's corporate logo: a leaf over three greenhouse roofs, 320 x 120 RGBA.
Blob demoLogo() {
  const int w = 320, h = 120;
  std::string raw;
  raw.reserve(static_cast<size_t>((w * 4 + 1) * h));
  for (int y = 0; y < h; ++y) {
    raw += '\0';
    for (int x = 0; x < w; ++x) {
      uint8_t r = 0, g = 0, b = 0, a = 0;
      // Three roof arches along the bottom.
      for (int k = 0; k < 3; ++k) {
        double cx = 70 + k * 90, dx = (x - cx) / 45.0, dy = (y - 112) / 50.0;
        double d = dx * dx + dy * dy;
        if (y <= 112 && d <= 1.0) {
          bool frame = d > 0.86 || std::fmod(std::fabs(x - cx), 15.0) < 1.5;
          r = frame ? 60 : 190, g = frame ? 80 : 220, b = frame ? 90 : 235, a = 255;
        }
      }
      // The leaf: a rotated ellipse, darker along its vein.
      double lx = x - 160, ly = y - 48;
      double u = (lx * 0.8 + ly * 0.6) / 62.0, v = (-lx * 0.6 + ly * 0.8) / 24.0;
      if (u * u + v * v <= 1.0) {
        double t = (u + 1) / 2;
        r = static_cast<uint8_t>(40 + 40 * t), g = static_cast<uint8_t>(120 + 70 * t), b = 50, a = 255;
        if (std::fabs(v) < 0.07) r = 20, g = 90, b = 30;
      }
      raw += static_cast<char>(r);
      raw += static_cast<char>(g);
      raw += static_cast<char>(b);
      raw += static_cast<char>(a);
    }
  }
  uLongf zl = compressBound(static_cast<uLong>(raw.size()));
  std::string z(zl, '\0');
  compress2(reinterpret_cast<Bytef*>(z.data()), &zl, reinterpret_cast<const Bytef*>(raw.data()),
            static_cast<uLong>(raw.size()), 9);
  z.resize(zl);
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  put32(ihdr, w);
  put32(ihdr, h);
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);
  chunk(png, "IHDR", ihdr);
  chunk(png, "IDAT", z);
  chunk(png, "IEND", "");
  return Blob(png.begin(), png.end());
}

void applySchema(const std::string& file, const std::string& sql) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(file + suffix, ec);
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
    std::string m = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    throw DbError("cannot create " + file + ": " + m);
  }
  char* err = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
  std::string m = err ? err : "";
  sqlite3_free(err);
  sqlite3_close(db);
  if (rc != SQLITE_OK) throw DbError("schema of " + file + ": " + m);
}

}  // namespace

void createEmbeddedDatabase(const std::string& folder, bool withDemo, SystemTime today) {
  if (!makeDirs(folder)) throw DbError("cannot create folder " + folder);
  for (auto& f : schemaFiles()) applySchema(folder + "/" + f.file, schemaSql(f.schema));
  if (!withDemo) return;
  auto conn = openSqlite(folder, [today] { return today; });
  conn->run("BEGIN", {}, false);
  for (auto& st : statements(demoSql())) {
    try {
      conn->run(st, {}, false);
    } catch (const DbError& e) {
      throw DbError(std::string("demo data: ") + e.what() + "\n" + st.substr(0, 400));
    }
  }
  conn->run("INSERT INTO VANTRELL.LOGOS (LOGO_NUM, LOGO_DATA) VALUES (4, ?)", {Value(demoLogo())}, false);
  conn->run("COMMIT", {}, false);
}

std::string makeDemoRoot(const std::string& root, SystemTime today) {
  namespace fs = std::filesystem;
  std::string abs = fs::absolute(root).lexically_normal().string();
  while (abs.size() > 1 && abs.back() == '/') abs.pop_back();
  std::string dbDir = abs + "/db";
  bool haveDb = true;
  for (auto& f : schemaFiles()) haveDb = haveDb && fs::exists(dbDir + "/" + f.file);
  if (!haveDb) createEmbeddedDatabase(dbDir, true, today);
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
    };
    std::ofstream out(settings);
    out << j.dump(2) << "\n";
    if (!out) throw DbError("cannot write " + settings);
    fs::permissions(settings, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  }
  return settings;
}

}  // namespace th::db
