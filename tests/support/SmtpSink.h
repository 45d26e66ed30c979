#pragma once
// The SMTP sink every mail test talks to, on loopback and started and stopped by the test: it speaks
// just enough ESMTP for libcurl and keeps what arrives. Its rules make it as strict as the mail
// servers a site runs: STARTTLS with the site's own certificate, a full name after EHLO, greylisting.
#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace loopback {

// A listening TCP socket on ip:port (port 0: any free one). Never accepts by itself, so a client that
// connects waits for a greeting that does not come.
class Listener {
 public:
  Listener(const std::string& ip, int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    ::inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
    ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 8) == 0;
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~Listener() { ::close(fd_); }
  bool ok() const { return ok_; }
  int port() const { return port_; }
  int fd() const { return fd_; }

 private:
  int fd_ = -1, port_ = 0;
  bool ok_ = false;
};

// A site certificate made for the test: self-signed, for the names the tests dial, in PEM files under
// `folder` (cert.pem, key.pem). A client trusts it by naming cert.pem as its CA file.
struct SiteCertificate {
  std::string certFile, keyFile;
  explicit SiteCertificate(const std::string& folder,
                           const std::vector<std::string>& names = {"mail.plant.example", "localhost"}) {
    certFile = folder + "/cert.pem";
    keyFile = folder + "/key.pem";
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* x = X509_new();
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 4512);
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 3600L * 24 * 365 * 30);  // the tests' clocks may run ahead
    X509_NAME* n = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(n, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(names[0].c_str()), -1, -1, 0);
    X509_set_issuer_name(x, n);
    X509_set_pubkey(x, key);
    std::string alt;
    for (const auto& name : names) alt += (alt.empty() ? "DNS:" : ",DNS:") + name;
    alt += ",IP:127.0.0.1";
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, alt.c_str()}, std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
      X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
      X509_add_ext(x, e, -1);
      X509_EXTENSION_free(e);
    }
    X509_sign(x, key, EVP_sha256());
    FILE* f = std::fopen(certFile.c_str(), "w");
    PEM_write_X509(f, x);
    std::fclose(f);
    f = std::fopen(keyFile.c_str(), "w");
    PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
    X509_free(x);
    EVP_PKEY_free(key);
  }
};

struct SinkRules {
  std::string certFile, keyFile;  // given: STARTTLS is offered with this certificate
  bool requireTls = false;        // 530 to MAIL before STARTTLS
  bool requireFullName = false;   // 504 to an EHLO or HELO name without a dot (a bare host name)
  int greylist = 0;               // the first this many RCPTs get 450 (try again later)
};

struct Mail {
  std::string from;
  std::vector<std::string> to;
  std::string data;  // headers and body as received, dot-stuffing undone
  std::string helo;  // the name the client gave after EHLO
  bool tls = false;  // arrived after STARTTLS
};

// Speaks just enough ESMTP for libcurl and keeps what arrives.
class SmtpSink {
 public:
  explicit SmtpSink(const std::string& ip = "127.0.0.1", int port = 0, SinkRules rules = {})
      : listener_(ip, port), rules_(std::move(rules)) {
    if (!rules_.certFile.empty()) {
      tls_ = SSL_CTX_new(TLS_server_method());
      SSL_CTX_use_certificate_file(tls_, rules_.certFile.c_str(), SSL_FILETYPE_PEM);
      SSL_CTX_use_PrivateKey_file(tls_, rules_.keyFile.c_str(), SSL_FILETYPE_PEM);
    }
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd p{listener_.fd(), POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        int c = ::accept4(listener_.fd(), nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        session(c);
        ::close(c);
      }
    });
  }
  explicit SmtpSink(SinkRules rules) : SmtpSink("127.0.0.1", 0, std::move(rules)) {}
  ~SmtpSink() {
    stop_ = true;
    thread_.join();
    if (tls_) SSL_CTX_free(tls_);
  }
  // Every reply code the sink gave, in order ("220", "250", "450"...).
  std::vector<std::string> replies() {
    std::lock_guard<std::mutex> g(m_);
    return replies_;
  }
  bool ok() const { return listener_.ok(); }
  int port() const { return listener_.port(); }
  std::vector<Mail> mails() {
    std::lock_guard<std::mutex> g(m_);
    return mails_;
  }

 private:
  void put(int fd, const std::string& s) {
    {
      std::lock_guard<std::mutex> g(m_);
      for (size_t at = 0; at < s.size(); at = s.find("\r\n", at) + 2)
        if (s.compare(at + 3, 1, "-") != 0) replies_.push_back(s.substr(at, 3));
    }
    if (ssl_) (void)SSL_write(ssl_, s.data(), int(s.size()));
    else (void)::send(fd, s.data(), s.size(), MSG_NOSIGNAL);
  }
  bool line(int fd, std::string& buf, std::string& out) {
    for (;;) {
      auto at = buf.find("\r\n");
      if (at != std::string::npos) {
        out = buf.substr(0, at);
        buf.erase(0, at + 2);
        return true;
      }
      pollfd p{fd, POLLIN, 0};
      if (stop_ || (!(ssl_ && SSL_pending(ssl_) > 0) && ::poll(&p, 1, 5000) <= 0)) return false;
      char tmp[4096];
      ssize_t n = ssl_ ? SSL_read(ssl_, tmp, int(sizeof tmp)) : ::recv(fd, tmp, sizeof tmp, 0);
      if (n <= 0) return false;
      buf.append(tmp, size_t(n));
    }
  }
  static std::string address(const std::string& l) {
    auto lt = l.find('<'), gt = l.rfind('>');
    return lt == std::string::npos || gt == std::string::npos ? l : l.substr(lt + 1, gt - lt - 1);
  }
  void session(int c) {
    std::string buf, l, helo;
    Mail mail;
    put(c, "220 sink ESMTP\r\n");
    while (line(c, buf, l)) {
      std::string cmd = l.substr(0, 4);
      for (auto& ch : cmd) ch = char(std::toupper(static_cast<unsigned char>(ch)));
      if (cmd == "EHLO" || cmd == "HELO") {
        helo = l.size() > 5 ? l.substr(5) : "";
        if (rules_.requireFullName && helo.find('.') == std::string::npos && helo.rfind('[', 0) != 0)
          put(c, "504 5.5.2 <" + helo + ">: Helo command rejected: need fully-qualified hostname\r\n");
        else
          put(c, std::string("250-sink\r\n") + (tls_ && !ssl_ ? "250-STARTTLS\r\n" : "") + "250 8BITMIME\r\n");
      } else if (cmd == "STAR" && tls_ && !ssl_) {
        put(c, "220 2.0.0 Ready to start TLS\r\n");
        ssl_ = SSL_new(tls_);
        SSL_set_fd(ssl_, c);
        if (SSL_accept(ssl_) != 1) break;
        buf.clear();
      } else if (cmd == "MAIL") {
        if (rules_.requireTls && !ssl_) {
          put(c, "530 5.7.0 Must issue a STARTTLS command first\r\n");
          continue;
        }
        mail = Mail{address(l), {}, {}, helo, ssl_ != nullptr};
        put(c, "250 OK\r\n");
      } else if (cmd == "RCPT") {
        if (greylisted_ < rules_.greylist) {
          ++greylisted_;
          put(c, "450 4.2.0 <" + address(l) + ">: Recipient address rejected: Greylisted, try again later\r\n");
          continue;
        }
        mail.to.push_back(address(l));
        put(c, "250 OK\r\n");
      } else if (cmd == "DATA") {
        put(c, "354 go on\r\n");
        while (line(c, buf, l) && l != ".") mail.data += (l.rfind("..", 0) == 0 ? l.substr(1) : l) + "\r\n";
        {
          std::lock_guard<std::mutex> g(m_);
          mails_.push_back(mail);
        }
        put(c, "250 OK queued\r\n");
      } else if (cmd == "QUIT") {
        put(c, "221 bye\r\n");
        break;
      } else {
        put(c, "250 OK\r\n");
      }
    }
    if (ssl_) {
      SSL_shutdown(ssl_);
      SSL_free(ssl_);
      ssl_ = nullptr;
    }
  }
  Listener listener_;
  SinkRules rules_;
  SSL_CTX* tls_ = nullptr;
  SSL* ssl_ = nullptr;  // the session's, after STARTTLS
  int greylisted_ = 0;
  std::vector<std::string> replies_;
  std::atomic<bool> stop_{false};
  std::mutex m_;
  std::vector<Mail> mails_;
  std::thread thread_;
};

}  // namespace loopback
