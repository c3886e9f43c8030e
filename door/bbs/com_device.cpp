/*
 * Settles which descriptor or device carries the caller and opens it as a line. ComDeviceFor takes
 * the line the drop file handed over, else the environment's setting through ParseComDevice, else
 * the default from DefaultComDevice. The result is a plain value that IsPortDevice, OpenComDevice
 * and ComDeviceText read without changing it. A missing or malformed setting is only recorded in
 * its kind, and becomes an error when OpenComDevice is called.
 */
#include "door/bbs/com_device.h"

#include "platform/serial.h"
#include "platform/stdio_line.h"
#include "platform/telnet.h"

ComDevice ParseComDevice(std::string_view value, int port_number) {
  ComDevice d;
  if (value.empty()) {
    d.kind = ComDevice::Kind::kUnnamed;
    // The path holds the variable's name here, not a device, so that the error from OpenComDevice
    // can tell the sysop what to set.
    d.path = "QPDOOR_COM" + std::to_string(port_number);
    return d;
  }
  if (value == "stdio") {
    d.kind = ComDevice::Kind::kStdio;
    return d;
  }
  if (value.substr(0, 3) == "fd:") {
    const std::string_view digits = value.substr(3);
    d.path = std::string(value);
    // Six digits at most keep std::stoi within an int, and the digit test refuses a sign. "fd:5"
    // gives descriptor 5, while "fd:", "fd:-1" and "fd:5x" are kInvalid, with the whole value kept
    // in path for the message.
    if (digits.empty() || digits.size() > 6 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos) {
      d.kind = ComDevice::Kind::kInvalid;
      return d;
    }
    d.kind = ComDevice::Kind::kDescriptor;
    d.fd = std::stoi(std::string(digits));
    return d;
  }
  d.path = std::string(value);
  return d;
}

ComDevice ComDeviceFor(Session& s, int port_number) {
  const HandedLine& handed = s.caller.handed_line;
  ComDevice d;
  switch (handed.kind) {
    case HandedLine::Kind::kStdio:
      d.kind = ComDevice::Kind::kStdio;
      break;
    case HandedLine::Kind::kDescriptor:
    case HandedLine::Kind::kSocket:
      d.kind = ComDevice::Kind::kDescriptor;
      d.fd = handed.fd;
      // A socket gets serial = false, so IsPortDevice answers no without examining the descriptor.
      d.serial = handed.kind == HandedLine::Kind::kDescriptor;
      break;
    case HandedLine::Kind::kNone: {
      const std::optional<std::string> value =
          GetEnv(s, "QPDOOR_COM" + std::to_string(port_number));
      d = ParseComDevice(value ? *value : "", port_number);
      // On the sysop's console the device stays kUnnamed, so opening it fails instead of taking
      // the console for a caller. That case is excluded here, which is why DefaultComDevice is
      // passed false.
      if (d.kind == ComDevice::Kind::kUnnamed && !s.line.sysop_console) {
        d = DefaultComDevice(false, platform::StandardInputIsSerialPort());
        d.path = "QPDOOR_COM" + std::to_string(port_number);
      }
      break;
    }
  }
  // Read after the switch, so it applies to a handed-over line as well. Unset, empty or any text
  // but "0" and "1" means kWatch.
  const std::string telnet = GetEnv(s, "QPDOOR_TELNET").value_or("");
  d.telnet = telnet == "0"   ? ComDevice::Telnet::kNone
             : telnet == "1" ? ComDevice::Telnet::kFull
                             : ComDevice::Telnet::kWatch;
  return d;
}

ComDevice DefaultComDevice(bool sysop_console, bool stdin_is_serial_port) {
  ComDevice d;
  if (sysop_console) {
    d.kind = ComDevice::Kind::kUnnamed;
  } else if (stdin_is_serial_port) {
    d.kind = ComDevice::Kind::kDescriptor;
    d.fd = 0;
  } else {
    d.kind = ComDevice::Kind::kStdio;
  }
  return d;
}

bool IsPortDevice(const ComDevice& d) {
  switch (d.kind) {
    case ComDevice::Kind::kStdio:
      return false;
    case ComDevice::Kind::kDescriptor:
      return d.serial && platform::IsSerialPort(d.fd);
    case ComDevice::Kind::kPath:
      return platform::IsSerialPortPath(d.path);
    default:
      return true;
  }
}

std::unique_ptr<platform::Line> OpenComDevice(const ComDevice& d, platform::Where where) {
  std::unique_ptr<platform::Line> line;
  switch (d.kind) {
    case ComDevice::Kind::kStdio:
      line = platform::OpenStdioLine();
      break;
    case ComDevice::Kind::kDescriptor:
      line = platform::AdoptSerialDescriptor(d.fd, where);
      break;
    case ComDevice::Kind::kInvalid:
      throw platform::DoorError(platform::kBadFileName, where,
                                d.path + " is not a descriptor number");
    case ComDevice::Kind::kUnnamed:
      throw platform::DoorError(platform::kDeviceUnavailable, where,
                                "no device named: set " + d.path);
    case ComDevice::Kind::kPath:
      line = platform::OpenSerialDevice(d.path, where);
      break;
  }
  // The opened line is asked, not the kind, so standard I/O that is really a socket gets the
  // telnet layer too. The wrapper takes ownership of the line beneath it.
  if (d.telnet != ComDevice::Telnet::kNone && platform::IsSocket(line->Fd()))
    line = d.telnet == ComDevice::Telnet::kFull ? platform::MakeTelnetLine(std::move(line))
                                                : platform::MakeWatchingTelnetLine(std::move(line));
  return line;
}

std::string ComDeviceText(const ComDevice& d) {
  switch (d.kind) {
    case ComDevice::Kind::kStdio:
      return "stdio";
    case ComDevice::Kind::kDescriptor:
      return "fd:" + std::to_string(d.fd);
    case ComDevice::Kind::kUnnamed:
      return "no " + d.path;
    default:
      return d.path;
  }
}
