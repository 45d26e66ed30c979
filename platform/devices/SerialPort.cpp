#include "platform/devices/SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/sys/Clock.h"
#include "platform/sys/Settings.h"
#include "platform/ui/Application.h"
#include "platform/ui/Design.h"

namespace th {

namespace {

speed_t speedFor(int baud) {
  switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: throw SerialError("unsupported baud rate " + std::to_string(baud));
  }
}

std::string sysError(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

SerialPort::SerialPort(std::string name, Form* owner) : Component(std::move(name), owner) {}

SerialPort::~SerialPort() { close(); }

std::string SerialPort::deviceFor(const std::string& portName) {
  const auto settings = SiteSettings::current();  // kept alive while j is read
  const auto& j = settings->json();
  auto ports = j.find("serialPorts");
  if (ports == j.end() || !ports->is_object()) return "";
  auto it = ports->find(portName);
  if (it == ports->end() || !it->is_string()) return "";
  return it->get<std::string>();
}

void SerialPort::open() {
  if (connected()) return;
  const std::string device = deviceFor(port);
  if (device.empty()) throw SerialError(port + ": no device configured (site setting serialPorts)");
  const speed_t speed = speedFor(baudRate);
  int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw SerialError(sysError(port + ": cannot open " + device));
  termios t{};
  if (tcgetattr(fd, &t) != 0) {
    const std::string why = sysError(port + ": " + device + " is not a serial device");
    ::close(fd);
    throw SerialError(why);
  }
  cfmakeraw(&t);
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag |= dataBits == 7 ? CS7 : dataBits == 6 ? CS6 : dataBits == 5 ? CS5 : CS8;
  if (parity != Parity::None) t.c_cflag |= PARENB | (parity == Parity::Odd ? PARODD : 0);
  if (stopBits == 2) t.c_cflag |= CSTOPB;
  t.c_iflag &= ~(IXON | IXOFF | IXANY);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &t) != 0) {
    const std::string why = sysError(port + ": cannot set up " + device);
    ::close(fd);
    throw SerialError(why);
  }
  fd_ = fd;
  hungUp_.store(false);
  setDTR(dtr);
  setRTS(rts);
  if (pipe2(stopPipe_, O_CLOEXEC) != 0) {
    stopPipe_[0] = stopPipe_[1] = -1;
  } else {
    watcher_ = std::thread([this] { watch(); });
  }
  poller_ = app().addPoller([this] { return poll(); });
}

void SerialPort::close() {
  if (poller_) app().removePoller(poller_);
  poller_ = 0;
  if (watcher_.joinable()) {
    const char stop = 1;
    (void)!::write(stopPipe_[1], &stop, 1);
    watcher_.join();
  }
  for (int& p : stopPipe_) {
    if (p >= 0) ::close(p);
    p = -1;
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  inbox_.clear();
}

void SerialPort::fetch() {
  if (fd_ < 0) return;
  char buf[512];
  for (;;) {
    ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n <= 0) {
      // A raw terminal reads nothing both when it has no data and when its device hung up.
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) hungUp_.store(true);
      break;
    }
    inbox_.append(buf, static_cast<size_t>(n));
  }
}

int SerialPort::waiting() {
  fetch();
  return static_cast<int>(inbox_.size());
}

std::string SerialPort::read(int count) {
  fetch();
  if (count <= 0) return "";
  std::string out = inbox_.substr(0, static_cast<size_t>(count));
  inbox_.erase(0, out.size());
  return out;
}

void SerialPort::write(const std::string& text) {
  if (fd_ < 0) throw SerialError(port + ": not open");
  size_t done = 0;
  int stalls = 0;  // a device that takes nothing for a second is given up on
  while (done < text.size()) {
    ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN && ++stalls <= 10) {
      pollfd p{fd_, POLLOUT, 0};
      ::poll(&p, 1, 100);
      continue;
    }
    if (n < 0 && (errno == EIO || errno == ENXIO || errno == ENODEV)) hungUp_.store(true);
    if (n <= 0) throw SerialError(sysError(port + ": write failed"));
    done += static_cast<size_t>(n);
  }
}

void SerialPort::setDTR(bool on) {
  if (fd_ < 0) return;
  int bits = TIOCM_DTR;
  (void)ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits);
}

void SerialPort::setRTS(bool on) {
  if (fd_ < 0) return;
  int bits = TIOCM_RTS;
  (void)ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits);
}

// Reading (rather than asking the count) also hands the kernel's pending input over at once, so
// what was sent before this pass is seen in it.
bool SerialPort::poll() {
  wakePending_.store(false);
  const int n = waiting();
  if (!onRxChar) inbox_.clear();  // nobody reads this port (a controller's answers)
  if (n <= 0 || !onRxChar) {
    holding_.store(false);
    return false;
  }
  holding_.store(false);
  onRxChar(n);
  if (!inbox_.empty()) holding_.store(true);
  return true;
}

// Wakes the loop when bytes arrive, and again while the handler left some unread, so they are
// handled at once rather than at the next timer; the loop's pass itself delivers them (poll), so a
// test on the virtual clock sees them deterministically. Until the loop has polled, the device is
// left alone (its bytes would wake this thread at once, again and again).
void SerialPort::watch() {
  for (;;) {
    const bool pending = wakePending_.load();
    const bool holding = holding_.load();
    const bool gone = hungUp_.load();  // nothing more to watch until the port is opened again
    pollfd p[2] = {{pending || gone ? -1 : fd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    const int timeout = pending ? 5 : holding ? 1 : 500;
    const int r = ::poll(p, 2, timeout);
    if (r < 0 && errno != EINTR) return;
    if (p[1].revents) return;
    if (pending) continue;
    if (((p[0].revents & POLLIN) || (r == 0 && holding)) && !wakePending_.exchange(true)) app().post([] {});
    if (p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      hungUp_.store(true);  // the far end went away
      if (!wakePending_.exchange(true)) app().post([] {});
    }
  }
}

void registerSerialPorts() {
  static std::once_flag once;
  std::call_once(once, [] {
    registerComponentKind("ComPort", [](const std::string& name, Form* owner, const nlohmann::json& design) {
      auto c = std::make_unique<SerialPort>(name, owner);
      PropertyReader r(design, "component " + name);
      r.get("port", c->port);
      r.get("baudRate", c->baudRate);
      r.get("dataBits", c->dataBits);
      r.getEnum("parity", c->parity, {{"none", Parity::None}, {"odd", Parity::Odd}, {"even", Parity::Even}});
      r.get("stopBits", c->stopBits);
      r.get("dtr", c->dtr);
      r.get("rts", c->rts);
      int tag = 0;
      if (r.get("tag", tag)) c->setTag(tag);
      r.finish();
      return std::unique_ptr<Component>(std::move(c));
    });
  });
}

}  // namespace th
