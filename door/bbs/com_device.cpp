#include "door/bbs/com_device.h"

#include "platform/serial.h"

ComDevice ParseComDevice(std::string_view value, int port_number) {
  ComDevice d;
  if (value.empty()) {
    d.path = "/dev/ttyS" + std::to_string(port_number - 1);
    return d;
  }
  if (value == "stdio") {
    d.kind = ComDevice::Kind::kStdio;
    return d;
  }
  if (value.substr(0, 3) == "fd:") {
    const std::string_view digits = value.substr(3);
    d.path = std::string(value);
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
  const std::optional<std::string> value = GetEnv(s, "QPDOOR_COM" + std::to_string(port_number));
  return ParseComDevice(value ? *value : "", port_number);
}

std::unique_ptr<platform::Line> OpenComDevice(const ComDevice& d, platform::Where where) {
  switch (d.kind) {
    case ComDevice::Kind::kStdio:
      return platform::StdioSerialLine();
    case ComDevice::Kind::kDescriptor:
      return platform::AdoptSerialDescriptor(d.fd, where);
    case ComDevice::Kind::kInvalid:
      throw platform::DoorError(platform::kBadFileName, where,
                                d.path + " is not a descriptor number");
    case ComDevice::Kind::kPath:
      break;
  }
  return platform::OpenSerialDevice(d.path, where);
}

std::string ComDeviceText(const ComDevice& d) {
  switch (d.kind) {
    case ComDevice::Kind::kStdio:
      return "stdio";
    case ComDevice::Kind::kDescriptor:
      return "fd:" + std::to_string(d.fd);
    default:
      return d.path;
  }
}
