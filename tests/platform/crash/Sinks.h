/*
 * Each Server binds a loopback port the kernel picks. A background thread polls that port, accepts
 * one connection at a time, hands the socket to a session callback and closes it when the callback
 * returns. Http builds on Server: its session reads one request with readUntil and a
 * Content-Length loop, records it under a mutex and answers with a fixed status and JSON body.
 * requests() gives tests a copy of what has arrived so far.
 */
#pragma once
// Loopback servers the crash-reporter tests start and stop: the tests' SMTP sink and an HTTP endpoint
// that record what arrived.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/SmtpSink.h"

namespace sink {

class Server {
 public:
  explicit Server(std::function<void(int)> session) : session_(std::move(session)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Zero-initialised, so sin_port is 0 and bind lets the kernel choose a free port, which
    // getsockname then reads back for port().
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    ::listen(fd_, 8);
    // Started last in the constructor body, after fd_ and port_ are set, so the thread only ever
    // sees a listening socket.
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        // The 20 ms poll timeout bounds how long the destructor's join waits after stop_ is set;
        // timeouts and failed polls just loop.
        if (::poll(&p, 1, 20) <= 0) continue;
        int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        // Sessions run on this thread one after another, so a slow session delays every later
        // connection.
        session_(c);
        ::close(c);
      }
    });
  }
  ~Server() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  int port() const { return port_; }

 private:
  int fd_ = -1, port_ = 0;
  std::atomic<bool> stop_{false};
  std::function<void(int)> session_;
  std::thread thread_;
};

inline void sendAll(int fd, const std::string& s) {
  size_t off = 0;
  while (off < s.size()) {
    // MSG_NOSIGNAL keeps a peer that already closed from raising SIGPIPE; on an error or a
    // zero-byte send the rest is dropped silently.
    ssize_t n = ::send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
    if (n <= 0) return;
    off += size_t(n);
  }
}

// Reads up to and including `end`; false when the peer closed first.
inline bool readUntil(int fd, std::string& buf, const std::string& end, std::string& out) {
  // buf is searched before any new read because it may hold bytes from an earlier read; after a
  // match, whatever followed the delimiter stays in buf for the caller, such as the start of an
  // HTTP body.
  for (;;) {
    auto at = buf.find(end);
    if (at != std::string::npos) {
      out = buf.substr(0, at + end.size());
      buf.erase(0, at + end.size());
      return true;
    }
    char tmp[65536];
    pollfd p{fd, POLLIN, 0};
    // Gives up after 5 s without data.
    if (::poll(&p, 1, 5000) <= 0) return false;
    ssize_t n = ::recv(fd, tmp, sizeof tmp, 0);
    if (n <= 0) return false;
    buf.append(tmp, size_t(n));
  }
}

// The one SMTP sink of the tests.
using Smtp = loopback::SmtpSink;
using loopback::Mail;

struct Request {
  std::string method, path;
  std::map<std::string, std::string> headers;  // names lower-cased
  std::string body;
};

class Http {
 public:
  // server_ is the last member, so its thread starts only after status_, m_ and requests_ exist,
  // and it is destroyed and joined before they go away.
  explicit Http(int status = 201) : status_(status), server_([this](int c) { session(c); }) {}
  int port() const { return server_.port(); }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port()) + "/api/rest/issues"; }
  std::vector<Request> requests() {
    std::lock_guard<std::mutex> g(m_);
    return requests_;
  }

 private:
  void session(int c) {
    std::string buf, head;
    if (!readUntil(c, buf, "\r\n\r\n", head)) return;
    Request r;
    size_t eol = head.find("\r\n");
    std::string first = head.substr(0, eol);
    r.method = first.substr(0, first.find(' '));
    // For "POST /api/rest/issues HTTP/1.1" the path is the text between the first and the last
    // space.
    r.path = first.substr(first.find(' ') + 1, first.rfind(' ') - first.find(' ') - 1);
    // head ends with the blank line, so the last pass meets an empty line without a colon and
    // steps to head.size(), ending the loop; a repeated header keeps its last value.
    for (size_t at = eol + 2; at < head.size();) {
      size_t e = head.find("\r\n", at);
      std::string h = head.substr(at, e - at);
      at = e + 2;
      auto colon = h.find(':');
      if (colon == std::string::npos) continue;
      std::string name = h.substr(0, colon);
      for (auto& ch : name) ch = char(std::tolower(static_cast<unsigned char>(ch)));
      r.headers[name] = h.substr(h.find_first_not_of(' ', colon + 1));
    }
    size_t want = r.headers.count("content-length") ? std::stoul(r.headers["content-length"]) : 0;
    while (buf.size() < want) {
      char tmp[65536];
      pollfd p{c, POLLIN, 0};
      // A request whose body stops short gets no reply and is not recorded.
      if (::poll(&p, 1, 5000) <= 0) return;
      ssize_t n = ::recv(c, tmp, sizeof tmp, 0);
      if (n <= 0) return;
      buf.append(tmp, size_t(n));
    }
    r.body = buf.substr(0, want);
    {
      std::lock_guard<std::mutex> g(m_);
      // Recorded before the reply, so a client holding the response already finds the request in
      // requests().
      requests_.push_back(r);
    }
    // Content-Length 9 is the byte length of the fixed body {"id":17}.
    sendAll(c, "HTTP/1.1 " + std::to_string(status_) + " X\r\nContent-Length: 9\r\nConnection: close\r\n\r\n{\"id\":17}");
  }
  int status_;
  std::mutex m_;
  std::vector<Request> requests_;
  Server server_;
};

}  // namespace sink
