/*
 * Looks up a domain's mail exchangers through one named DNS server, with a private resolver state
 * per look-up so the machine's configured servers and search domains play no part. parseDnsServer
 * turns "host[:port]" text into the socket address and the text used in error messages.
 * mailExchangers canonicalises and checks the domain, queries MX, falls back to the domain itself
 * when no usable MX is found, and sorts by preference. It then resolves each exchanger's A records
 * with the same resolver and drops hosts without addresses. Failures come back as an empty list
 * with an error text and a flag telling final answers from transient ones.
 */
#include "platform/mail/Dns.h"

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <netdb.h>
#include <resolv.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/sys/Text.h"

namespace th::mail {

namespace {

// Host names compare in lower case, without the root's trailing dot.
std::string canonicalHost(std::string s) {
  s = th::text::lower(std::move(s));
  // Only one trailing dot goes, so "Mail.Example.COM." becomes "mail.example.com" and "." becomes
  // "", which mailExchangers reads as a null MX.
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// One resolver state per look-up: res_n* on an own state is thread-safe, and its server list is ours.
class Resolver {
 public:
  Resolver(const DnsServer& server, int timeoutMs) {
    std::memset(&st_, 0, sizeof st_);
    ok_ = res_ninit(&st_) == 0;
    if (!ok_) return;
    // The server list res_ninit read from the system is replaced by the one named server.
    st_.nscount = 1;
    st_.nsaddr_list[0] = server.address;
    // The resolver waits `retrans` seconds per try; two tries fit the budget.
    st_.retry = 2;
    // The budget is rounded up to whole seconds per try: 3000 ms gives (3000+1999)/2000 = 2 s, so
    // 4 s for two tries; 500 ms still gives 1 s.
    st_.retrans = std::max(1, (timeoutMs + 1999) / 2000);
    // Without search and default-domain appending, a name is asked exactly as given.
    st_.options &= ~(RES_DNSRCH | RES_DEFNAMES);
    st_.options |= RES_RECURSE;
  }
  ~Resolver() {
    if (ok_) res_nclose(&st_);
  }
  Resolver(const Resolver&) = delete;
  Resolver& operator=(const Resolver&) = delete;

  enum class Outcome { Answer, NoSuchName, NoData, Failed };

  // Records of `type` in the answer section, as handed to `each`.
  template <class F>
  Outcome query(const std::string& name, int type, F each) {
    // A failed res_ninit makes every query Failed, which mailExchangers treats as transient.
    if (!ok_) return Outcome::Failed;
    unsigned char answer[8192];
    int n = res_nquery(&st_, name.c_str(), ns_c_in, type, answer, sizeof answer);
    if (n < 0) {
      // A timeout or server failure maps to Failed, so only NXDOMAIN and an empty answer count as
      // definite.
      switch (st_.res_h_errno) {
        case HOST_NOT_FOUND: return Outcome::NoSuchName;
        case NO_DATA: return Outcome::NoData;
        default: return Outcome::Failed;
      }
    }
    ns_msg msg;
    if (ns_initparse(answer, n, &msg) < 0) return Outcome::Failed;
    int found = 0;
    for (int i = 0; i < ns_msg_count(msg, ns_s_an); ++i) {
      ns_rr rr;
      if (ns_parserr(&msg, ns_s_an, i, &rr) < 0) return Outcome::Failed;
      if (ns_rr_type(rr) != type) continue;  // CNAMEs on the way
      // The callback decides whether a record counts; an answer whose records were all rejected
      // ends as NoData.
      if (each(msg, rr)) ++found;
    }
    return found ? Outcome::Answer : Outcome::NoData;
  }

  Outcome addresses(const std::string& host, std::vector<std::string>& out) {
    return query(host, ns_t_a, [&](const ns_msg&, const ns_rr& rr) {
      // Only 4-byte data is an IPv4 address; anything else is skipped and not counted.
      if (ns_rr_rdlen(rr) != 4) return false;
      char text[INET_ADDRSTRLEN];
      inet_ntop(AF_INET, ns_rr_rdata(rr), text, sizeof text);
      out.emplace_back(text);
      return true;
    });
  }

 private:
  struct __res_state st_;
  bool ok_ = false;
};

}  // namespace

std::optional<DnsServer> parseDnsServer(const std::string& raw, std::string& error) {
  std::string text = th::text::trim(raw);
  std::string host = text, port = "53";
  auto colon = text.find(':');
  if (colon != std::string::npos) {
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  DnsServer s;
  s.address.sin_family = AF_INET;
  // Digits only and at most five, so stoi cannot overflow; "99999" passes here and fails the range
  // check below.
  bool portOk = !port.empty() && port.size() <= 5 &&
                std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
  int p = portOk ? std::stoi(port) : 0;
  if (host.empty() || inet_pton(AF_INET, host.c_str(), &s.address.sin_addr) != 1 || p < 1 || p > 65535) {
    error = "not a DNS server address (IPv4, optionally :port): \"" + text + "\"";
    return std::nullopt;
  }
  s.address.sin_port = htons(uint16_t(p));
  s.text = host + ":" + std::to_string(p);
  return s;
}

bool isHostName(const std::string& name) {
  std::string n = name;
  if (!n.empty() && n.back() == '.') n.pop_back();
  if (n.empty() || n.size() > 253) return false;
  size_t label = 0;
  // Running one past the end checks the last label like the others; "a..b" and ".a" fail on an
  // empty label.
  for (size_t i = 0; i <= n.size(); ++i) {
    if (i == n.size() || n[i] == '.') {
      if (label == 0 || label > 63) return false;
      label = 0;
      continue;
    }
    unsigned char c = static_cast<unsigned char>(n[i]);
    if (!std::isalnum(c) && c != '-' && c != '_') return false;
    ++label;
  }
  return true;
}

std::vector<Exchanger> mailExchangers(const std::string& rawDomain, const DnsServer& server, int timeoutMs,
                                      std::string& error, bool* permanent) {
  bool ignored = false;
  // Binding to a local when no flag is given lets the code below set it unconditionally.
  bool& final = permanent ? *permanent : ignored;
  final = false;
  std::string domain = canonicalHost(rawDomain);
  if (!isHostName(domain)) {
    error = "not a domain: \"" + domain + "\"";
    final = true;
    return {};
  }
  Resolver r(server, timeoutMs);
  std::vector<Exchanger> mx;
  bool nullMx = false;
  auto outcome = r.query(domain, ns_t_mx, [&](const ns_msg& msg, const ns_rr& rr) {
    // MX data is a 16-bit preference followed by a name, so fewer than 3 bytes cannot hold both;
    // dn_expand needs the message bounds to follow compression pointers.
    if (ns_rr_rdlen(rr) < 3) return false;
    char name[NS_MAXDNAME];
    if (dn_expand(ns_msg_base(msg), ns_msg_end(msg), ns_rr_rdata(rr) + 2, name, sizeof name) < 0) return false;
    Exchanger e;
    e.preference = ns_get16(ns_rr_rdata(rr));
    e.host = canonicalHost(name);
    if (e.host.empty()) {
      nullMx = true;  // "MX 0 ." : the domain takes no mail
      return false;
    }
    if (!isHostName(e.host)) return false;
    mx.push_back(std::move(e));
    return true;
  });
  switch (outcome) {
    case Resolver::Outcome::Answer:
      break;
    case Resolver::Outcome::NoData:
      // NoData also arrives when every MX host failed the name check; without a null MX that case
      // falls back to the domain itself.
      if (nullMx) {
        error = domain + " accepts no mail";
        final = true;
        return {};
      }
      mx.push_back(Exchanger{domain, 0, {}});  // no MX: the domain is its own mail host
      break;
    case Resolver::Outcome::NoSuchName:
      error = "no such domain: " + domain + " (DNS " + server.text + ")";
      final = true;
      return {};
    // final stays false, so the caller holds the copy and retries later.
    case Resolver::Outcome::Failed:
      error = "DNS server " + server.text + " gave no answer for " + domain;
      return {};
  }
  // Stable, so equal preferences keep answer order: MX 10 b, MX 5 a, MX 10 c gives a, b, c.
  std::stable_sort(mx.begin(), mx.end(), [](const Exchanger& a, const Exchanger& b) {
    return a.preference < b.preference;
  });
  std::vector<Exchanger> out;
  for (auto& e : mx) {
    // A failed address look-up leaves the list empty and the host is dropped.
    r.addresses(e.host, e.addresses);
    if (!e.addresses.empty()) out.push_back(std::move(e));
  }
  // An empty result here leaves final false, so it counts as a transient failure.
  if (out.empty()) error = "no address for the mail host" + std::string(mx.size() > 1 ? "s" : "") + " of " +
                           domain + " (DNS " + server.text + ")";
  return out;
}

}  // namespace th::mail
