#pragma once
// The SMTP sink every mail test talks to, on loopback and started and stopped by the test: it speaks
// just enough ESMTP for libcurl and keeps what arrives.
#include <arpa/inet.h>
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

struct Mail {
  std::string from;
  std::vector<std::string> to;
  std::string data;  // headers and body as received, dot-stuffing undone
};

// Speaks just enough ESMTP for libcurl and keeps what arrives.
class SmtpSink {
 public:
  explicit SmtpSink(const std::string& ip = "127.0.0.1", int port = 0) : listener_(ip, port) {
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
  ~SmtpSink() {
    stop_ = true;
    thread_.join();
  }
  bool ok() const { return listener_.ok(); }
  int port() const { return listener_.port(); }
  std::vector<Mail> mails() {
    std::lock_guard<std::mutex> g(m_);
    return mails_;
  }

 private:
  static void put(int fd, const std::string& s) { (void)::send(fd, s.data(), s.size(), MSG_NOSIGNAL); }
  bool line(int fd, std::string& buf, std::string& out) {
    for (;;) {
      auto at = buf.find("\r\n");
      if (at != std::string::npos) {
        out = buf.substr(0, at);
        buf.erase(0, at + 2);
        return true;
      }
      pollfd p{fd, POLLIN, 0};
      if (stop_ || ::poll(&p, 1, 5000) <= 0) return false;
      char tmp[4096];
      ssize_t n = ::recv(fd, tmp, sizeof tmp, 0);
      if (n <= 0) return false;
      buf.append(tmp, size_t(n));
    }
  }
  static std::string address(const std::string& l) {
    auto lt = l.find('<'), gt = l.rfind('>');
    return lt == std::string::npos || gt == std::string::npos ? l : l.substr(lt + 1, gt - lt - 1);
  }
  void session(int c) {
    std::string buf, l;
    Mail mail;
    put(c, "220 sink ESMTP\r\n");
    while (line(c, buf, l)) {
      std::string cmd = l.substr(0, 4);
      for (auto& ch : cmd) ch = char(std::toupper(static_cast<unsigned char>(ch)));
      if (cmd == "EHLO" || cmd == "HELO") {
        put(c, "250-sink\r\n250 8BITMIME\r\n");
      } else if (cmd == "MAIL") {
        mail = Mail{address(l), {}, {}};
        put(c, "250 OK\r\n");
      } else if (cmd == "RCPT") {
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
        return;
      } else {
        put(c, "250 OK\r\n");
      }
    }
  }
  Listener listener_;
  std::atomic<bool> stop_{false};
  std::mutex m_;
  std::vector<Mail> mails_;
  std::thread thread_;
};

}  // namespace loopback
