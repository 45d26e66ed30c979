#pragma once
// The pieces of a stored report: the stack trace of the reporting thread, the zip archive, and base64
// for the senders.
#include <pthread.h>

#include <cstdint>
#include <string>
#include <vector>

namespace th {

// The calling thread's stack, one demangled frame a line, the reporter's own frames left out.
std::string stackTrace();

// The stack of another thread of this process, taken by a signal it handles; "" when it does not answer
// within waitMs. The thread must be alive (the GUI thread is, for the whole run).
std::string stackTraceOf(pthread_t thread, int waitMs);

struct ArchiveEntry {
  std::string name;
  std::vector<uint8_t> bytes;
};

// Writes a zip of the entries to `path` (replaced when it exists); false when it cannot.
bool writeZip(const std::string& path, const std::vector<ArchiveEntry>& entries);

// A text's CR and CRLF line ends as newlines (the report text, the tracker's description).
std::string plainLines(std::string text);

}  // namespace th
