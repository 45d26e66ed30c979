#pragma once
// Delivery of a stored report: by mail through the terminal's mail relay (its site mail server, its
// TLS and its spool) and to the issue tracker as one JSON POST carrying the zip.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/crash/CrashSettings.h"

namespace th {

struct OutgoingReport {
  std::string id;
  std::string program;  // names the report header: "X-<program>-Report"
  std::string from;  // header form: "\"Program-SITE\" <addr>" or a bare address
  std::string to;    // one or more addresses, separated by ";" or ","
  std::string subject, message;
  std::string project, category;
  std::map<std::string, std::string> fields;  // tracker custom fields
  std::string zipName;
  std::vector<uint8_t> zip;
};

// "" on success (for the mail: handed to the relay, which reports the delivery), else what went wrong
// (without any secret).
std::string mailReport(const CrashSettings& s, const OutgoingReport& r);
std::string sendToTracker(const CrashSettings& s, const OutgoingReport& r);

}  // namespace th
