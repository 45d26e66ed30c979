#pragma once
// A serial port of a form (kind "ComPort"): opened by the system's port name ("COM3"), which the
// site settings map to a device ("serialPorts": {"COM3": "/dev/ttyUSB0"}), with its baud rate and
// framing, DTR and RTS. Bytes that arrive raise OnRxChar on the GUI thread at once, with the count
// waiting, however fast they come; the handler reads them (and frames them: a message may arrive in
// pieces or several at once). A port without a handler drops what it receives. The port closes when
// it is freed with its form.
//
// Design: {"name", "kind": "ComPort", "port": "COM3", "baudRate": 38400, "dataBits": 8,
//          "parity": "none|odd|even", "stopBits": 1|2, "dtr": false, "rts": false, "tag"}.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/ui/Component.h"

namespace th {

class SerialError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Parity { None, Odd, Even };

class SerialPort : public Component {
 public:
  SerialPort(std::string name, Form* owner);
  ~SerialPort() override;
  const char* kind() const override { return "ComPort"; }

  std::string port = "COM1";
  int baudRate = 9600;
  int dataBits = 8;
  Parity parity = Parity::None;
  int stopBits = 1;
  bool dtr = false, rts = false;  // raised when the port opens

  // The device the site settings give for the port name; "" when none is configured.
  static std::string deviceFor(const std::string& portName);

  // Opens the configured device in raw mode with the settings above; throws SerialError when the
  // port has no device or the device cannot be opened or set up. No-op when open.
  void open();
  void close();
  bool connected() const { return fd_ >= 0; }
  // The device went away while open (a USB adapter pulled out): the port reads and writes nothing
  // until it is closed and opened again.
  bool hungUp() const { return fd_ >= 0 && hungUp_.load(); }
  // Bytes waiting to be read (0 when closed).
  int waiting();
  // Reads up to count waiting bytes (never blocks).
  std::string read(int count);
  // Writes all of text; throws SerialError when closed or the write fails.
  void write(const std::string& text);
  // Modem lines; a device without them (a pseudo-terminal) ignores the request.
  void setDTR(bool on);
  void setRTS(bool on);

  // Bytes have arrived: the count waiting. Runs from the loop, on the GUI thread.
  std::function<void(int count)> onRxChar;

 private:
  bool poll();
  void watch();
  void fetch();        // moves what the device holds into the input buffer
  std::string inbox_;  // received, not yet read
  int fd_ = -1;
  int stopPipe_[2] = {-1, -1};
  int poller_ = 0;
  std::thread watcher_;
  std::atomic<bool> wakePending_{false};  // the watcher woke the loop; the loop has not polled since
  std::atomic<bool> holding_{false};      // the handler left bytes in the input buffer
  std::atomic<bool> hungUp_{false};
};

// Registers the kind "ComPort" for the form loader.
void registerSerialPorts();

}  // namespace th
