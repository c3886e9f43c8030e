// OpenLine: decides whether the session is local after all and opens the
// caller's line through the FOSSIL driver or the built-in routines.
#include "door/bbs/open_line.h"

#include <optional>
#include <string>

#include "door/bbs/basic_val.h"
#include "door/bbs/com_device.h"
#include "door/bbs/dropfile.h"
#include "door/bbs/fossil_calls.h"
#include "door/bbs/line_drivers.h"
#include "door/core/charset.h"
#include "door/core/line_primitives.h"
#include "door/core/terminal.h"
#include "platform/serial.h"
#include "shared/config.h"

namespace {

// OpenLine's messages are for the sysop alone.
void LocalLine(Session& s, std::string_view text) {
  s.console.Write(text);
  s.console.Write("\r");
}

// The drop file's own name, without its directory.
std::string BaseName(const std::string& path) {
  const size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

void MakeLocal(Session& s) {
  s.options.local_mode = true;
  s.line.console_session = true;
}

bool IsSysopByName(const Session& s) {
  const CallerInfo& c = s.caller;
  // An unconfigured sysop name must not match a nameless caller.
  return (!s.board.sysop_first_name.empty() && c.first_name == s.board.sysop_first_name &&
          c.last_name == s.board.sysop_last_name) ||
         (c.first_name == "Sysop" && c.last_name.empty());
}

int FossilRateCode(long rate) {
  switch (rate) {
    case 19200:
      return 0;
    case 38400:
      return 1;
    case 300:
      return 2;
    case 600:
      return 3;
    case 1200:
      return 4;
    case 2400:
      return 5;
    case 4800:
      return 6;
    case 9600:
      return 7;
    default:
      return -1;
  }
}

int FossilParityCode(const std::string& letter) {
  if (letter == "N" || letter == "n") return 0;
  if (letter == "O" || letter == "o") return 1;
  if (letter == "E" || letter == "e") return 3;
  return -1;
}

// The device for the COM port, unless one was handed over already.
void TakeDevice(Session& s, const ComDevice& device) {
  if (s.line.device) return UseCallerCharset(s);
  try {
    s.line.device = OpenComDevice(device);
  } catch (const platform::DoorError& e) {
    LocalLine(
        s, "Cannot open COM" + s.caller.com_port + " (" + ComDeviceText(device) + "): " + e.what());
    throw;
  }
  UseCallerCharset(s);
}

// The rate and framing the drop file gives, as the drivers take them.
struct LineRequest {
  ComDevice device;
  // The device is a serial port whose rate and framing are set up.
  bool has_port = false;
  std::string rate_text;
  long rate = 0;
  std::string tail;  // ",N,8,1"
};

// Reduces com_port to its number. False when the session is local: no line.
bool TakeComPort(Session& s) {
  CallerInfo& c = s.caller;
  if (c.com_port.rfind("COM", 0) == 0)
    c.com_port = c.com_port.substr(3, c.com_port.find_first_not_of("0123456789", 3) - 3);
  s.line.port_number = static_cast<int>(BasicVal(c.com_port));
  if (c.com_port != "0" && c.connection_kind != "L") return true;
  if (s.line.sysop_console) {
    MakeLocal(s);
    return false;
  }
  // A BBS says "local" for a door it runs on standard I/O: the caller is
  // there, never at the sysop's console. The line is COM1's.
  c.com_port = "1";
  c.connection_kind = "R";
  s.line.port_number = 1;
  return true;
}

void ChooseDevice(Session& s, LineRequest& r) {
  if (s.line.device) {
    r.has_port = s.line.device->IsPort();
    return;
  }
  r.device = ComDeviceFor(s, s.line.port_number);
  r.has_port = IsPortDevice(r.device);
  // The caller owns standard I/O from here: the sysop's screen lives on
  // as the model only, and nothing of it may reach the caller.
  if (r.device.kind == ComDevice::Kind::kStdio || HandsOverStandardIo(s.caller.handed_line)) {
    s.console.DetachBackend();
    s.line.sysop_console = false;
  }
}

// ",N,8,1": a parity letter, 7 or 8 data bits, 1 or 2 stop bits.
bool PlainFraming(const std::string& tail) {
  const std::string parity = Upper(CharAt(tail, 1));
  const std::string data = CharAt(tail, 3), stop = CharAt(tail, 5);
  return (parity == "N" || parity == "O" || parity == "E") && (data == "7" || data == "8") &&
         (stop == "1" || stop == "2");
}

// Where the drop file names the port, for the record of a port it does not
// name usably.
std::string PortPlace(const Session& s) {
  switch (s.config.bbs_type) {
    case 1:
      return " line 29";
    case 2:
      return " byte 125";
    case 3:
      return " line 1";
    case 4:
      return " line 1";
    default:
      return " line 4";
  }
}

// Rate and tail from line_settings. False (the settings are invalid) when
// a serial port is to be set up and they name no " BAUD".
bool ReadSettings(Session& s, LineRequest& r) {
  const std::string& settings = s.caller.line_settings;
  // Packages of today write a bare rate ("57600"); where no port is set up
  // it needs no " BAUD".
  const size_t b = settings.find('B');
  if (b == std::string::npos && r.has_port) return false;
  const size_t comma = settings.find(',');
  r.rate_text = Trimmed(std::string_view(settings).substr(0, b != std::string::npos ? b : comma));
  r.rate = BasicVal(r.rate_text);
  r.tail = comma != std::string::npos ? settings.substr(comma) : r.has_port ? "" : ",N,8,1";
  // No rate or framing is set up on a pseudo-terminal, a socket or standard
  // I/O: whatever the drop file says (0, 3840, 115200) is shown as given and
  // the drivers work at a rate and framing they take.
  if (!r.has_port) {
    r.rate = 38400;
    r.rate_text = "38400";
    if (!PlainFraming(r.tail)) r.tail = ",N,8,1";
  }
  return true;
}

// The driver made and identified; its carrier, or nothing to stop.
std::optional<bool> AttachFossil(Session& s, const LineRequest& r) {
  TakeDevice(s, r.device);
  if (!s.line.fossil) s.line.fossil = std::make_unique<platform::FossilDriver>();
  const int port = s.line.port_number - 1;
  s.line.fossil->AttachPort(port, *s.line.device);
  UseLineDriver(s, FossilLineDriver(s));
  const platform::FossilRegs id = FossilInit(s, port);
  if (id.ax != platform::kFossilSignature) {
    LocalLine(s, "***  FOSSIL driver not installed!  ***\a");
    return std::nullopt;
  }
  if (id.bl() < platform::kFossilWriteBlock || id.bh() < 5) {
    LocalLine(s, "*** Incompatible FOSSIL driver!  ***\a");
    CloseLine(s);
    return std::nullopt;
  }
  LocalLine(s, "");
  LocalLine(s, "");
  LocalLine(s, "");
  return CarrierPresent(s);
}

// The UART made on the device; its carrier.
bool AttachUart(Session& s, const LineRequest& r) {
  if (s.line.port_number > 2) {
    LocalLine(s, "COM" + s.caller.com_port +
                     " needs the FOSSIL driver: the built-in routines serve COM1 and COM2 only");
    throw platform::DoorError(platform::kBadFileName, platform::Where::current(),
                              "COM" + s.caller.com_port + " without FOSSIL");
  }
  TakeDevice(s, r.device);
  s.line.uart = std::make_unique<platform::Uart>(s.line.uart_base, *s.line.device);
  UseLineDriver(s, UartLineDriver(s));
  return CarrierPresent(s);
}

// Parameters and flow control through the driver. True to stop.
bool SetUpFossil(Session& s, const std::string& rate_text, const std::string& tail) {
  const int port = s.line.port_number - 1;
  const int rate_code = FossilRateCode(BasicVal(rate_text));
  if (rate_code < 0) {
    LocalLine(s, "Internal error in FOSSIL setup - invalid baud rate " + rate_text);
    return true;
  }
  const std::string parity = CharAt(tail, 1);
  const int parity_code = FossilParityCode(parity);
  if (parity_code < 0) {
    LocalLine(s, "Internal error in FOSSIL setup - invalid parity " + parity + " in " + tail);
    return true;
  }
  const long data_bits = BasicVal(CharAt(tail, 3));
  if (data_bits != 7 && data_bits != 8) {
    LocalLine(s, "Internal error in FOSSIL setup - invalid databits " + NumberItem(data_bits) +
                     " in " + tail);
    return true;
  }
  const std::string stop_char = CharAt(tail, 5);
  const long stop_code = BasicVal(stop_char) - 1;
  if (stop_code != 0 && stop_code != 1) {
    LocalLine(s, "Internal error in FOSSIL setup - invalid stop bits " + stop_char + " in " + tail);
    return true;
  }
  FossilSetParameters(s, port,
                      FossilParameterByte(rate_code, parity_code, static_cast<int>(stop_code),
                                          static_cast<int>(data_bits)));
  FossilFlowControl(s, port, FossilFlowByte(s.config.rts_cts));
  s.line.port_open = true;
  return false;
}

// The built-in routines open the port, then program the divisor for the
// rates above 9600 that their OPEN cannot take.
void SetUpUart(Session& s, long rate, const std::string& tail) {
  platform::Uart& uart = *s.line.uart;
  const long opening_rate = rate == 19200 || rate == 38400 ? 9600 : rate;
  platform::Framing framing;
  const std::string parity = Upper(CharAt(tail, 1));
  framing.parity = parity.empty() ? ' ' : parity[0];
  framing.data_bits = static_cast<int>(BasicVal(CharAt(tail, 3)));
  framing.stop_bits = static_cast<int>(BasicVal(CharAt(tail, 5)));
  if (!uart.Open(static_cast<int>(opening_rate), framing, s.config.rts_cts)) {
    LocalLine(s, "Cannot open COM" + s.caller.com_port + " at " + s.caller.line_settings);
    throw platform::DoorError(platform::kBadFileName, platform::Where::current(),
                              "COM" + s.caller.com_port + ":" + s.caller.line_settings);
  }
  s.line.port_open = true;
  if (rate == 19200 || rate == 38400) {
    const uint16_t lcr = s.line.uart_base + platform::Uart::kLineControl;
    uart.Out(lcr, uart.In(lcr) | platform::Uart::kDlab);
    uart.Out(s.line.uart_base + 1, 0);
    uart.Out(s.line.uart_base + 0, rate == 19200 ? 6 : 3);
    uart.Out(lcr, uart.In(lcr) & ~platform::Uart::kDlab);
  }
}

}  // namespace

// UsesFossil chooses the line's driver here, once for the session.
bool OpenLine(Session& s) {
  const bool fossil = UsesFossil(s);
  const std::string port_as_given = s.caller.com_port;
  if (!TakeComPort(s)) return false;
  // A port the drop file does not name usably (XYZ, LPT1, COM-1) cannot be
  // opened either way: an error of the drop file, recorded as such.
  if (s.line.port_number < 1) {
    LocalLine(s, DropFileName(s) + " is invalid!");
    throw platform::DoorError(
        platform::kBadFileName, platform::Where::current(),
        BaseName(DropFileName(s)) + PortPlace(s) + ": '" + port_as_given + "' names no COM port");
  }
  LineRequest r;
  ChooseDevice(s, r);
  LocalLine(s, "            Com parameters are >COM" + s.caller.com_port + ":" +
                   s.caller.line_settings + "<" + (fossil ? "  <FOSSIL>" : "  <BASIC>"));
  if (!ReadSettings(s, r)) {
    LocalLine(s, DropFileName(s) + " is invalid!");
    return true;
  }
  s.line.uart_base = static_cast<uint16_t>(0x3F8 - 0x100 * (s.line.port_number - 1));

  const std::optional<bool> carrier = fossil ? AttachFossil(s, r) : AttachUart(s, r);
  if (!carrier) return true;
  // Only the sysop's own console can take over a session.
  if (!*carrier && IsSysopByName(s) && s.line.sysop_console) {
    MakeLocal(s);
    CloseLine(s);
    return false;
  }
  if (!fossil) {
    SetUpUart(s, r.rate, r.tail);
    return false;
  }
  return SetUpFossil(s, r.rate_text, r.tail);
}
