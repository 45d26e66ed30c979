#pragma once
// Version resources of Windows executables (the sibling production program ships as one). The file
// comes from outside: every offset and length in it is checked before it is read.
#include <map>
#include <optional>
#include <string>

namespace th {

struct VersionResource {
  // VS_FIXEDFILEINFO file version as "major.minor.release.build"; empty when the block lacks it.
  std::string fixedFileVersion;
  // String tables by their key (language and code page, such as "040904E4"): name -> value (UTF-8).
  std::map<std::string, std::map<std::string, std::string>> stringTables;

  // A string of a table, both keys compared ignoring case as Windows does; nullopt when absent.
  std::optional<std::string> stringValue(const std::string& table, const std::string& name) const;
};

// The version resource of a PE file; nullopt when the file is missing, not a PE file, or has none.
std::optional<VersionResource> readVersionResource(const std::string& path);

// The fixed file version ("1.2.3.4") of a PE file's version resource; "" when there is none.
std::string fileVersion(const std::string& path);

}  // namespace th
