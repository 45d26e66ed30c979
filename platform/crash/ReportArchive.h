#pragma once
// The pieces of a stored report: the stack trace of the reporting thread, the zip archive, and base64
// for the senders.
#include <cstdint>
#include <string>
#include <vector>

namespace th {

// The calling thread's stack, one demangled frame a line; `skip` frames of the reporter left out.
std::string stackTrace(int skip = 0);

struct ArchiveEntry {
  std::string name;
  std::vector<uint8_t> bytes;
};

// Writes a zip of the entries to `path` (replaced when it exists); false when it cannot.
bool writeZip(const std::string& path, const std::vector<ArchiveEntry>& entries);

std::string base64(const std::vector<uint8_t>& bytes);

}  // namespace th
