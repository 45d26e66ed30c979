#pragma once
// Delivery of a stored report: by SMTP (STARTTLS when the server offers it, required when the site
// gives mail credentials) and to the issue tracker as one JSON POST carrying the zip.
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

// "" on success, else what went wrong (without any secret).
std::string sendMail(const CrashSettings& s, const OutgoingReport& r);
std::string sendToTracker(const CrashSettings& s, const OutgoingReport& r);

}  // namespace th
