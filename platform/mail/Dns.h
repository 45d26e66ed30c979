#pragma once
// Mail exchangers of a domain as one named DNS server gives them (not the machine's resolver: the
// site's mail routing lives in its own DNS).
#include <netinet/in.h>

#include <optional>
#include <string>
#include <vector>

namespace th::mail {

struct DnsServer {
  sockaddr_in address{};
  std::string text;  // "127.0.0.1:5353"
};
// "192.0.2.53" or "192.0.2.53:5353" (blanks around are ignored); nullopt with `error` set otherwise.
std::optional<DnsServer> parseDnsServer(const std::string& text, std::string& error);

// Letters, digits, '-' and '_' in dot-separated labels of at most 63 characters, 253 in all (one
// trailing dot allowed).
bool isHostName(const std::string& name);

struct Exchanger {
  std::string host;                    // lower-case host name
  int preference = 0;
  std::vector<std::string> addresses;  // IPv4, dotted
};

// The exchangers of `domain` by preference (lowest first, ties in answer order), each with its A
// records; a domain without MX records stands for itself (its A records, preference 0). Empty with
// `error` set when the domain has no mail host or the server did not answer; `permanent` (when given)
// tells whether that answer is final (no such domain, no mail accepted) rather than a failure.
std::vector<Exchanger> mailExchangers(const std::string& domain, const DnsServer& server, int timeoutMs,
                                      std::string& error, bool* permanent = nullptr);

}  // namespace th::mail
