// The drivers behind LineDriver (line_driver.h). Each works on the
// session's line state, which outlives it.
#pragma once

#include <memory>

#include "door/core/line_driver.h"
#include "door/core/session.h"
#include "platform/clock.h"

// Through the FOSSIL driver s.line.fossil, on port port_number - 1.
std::unique_ptr<LineDriver> FossilLineDriver(Session& s);
// Through the built-in routines' UART s.line.uart at uart_base.
std::unique_ptr<LineDriver> UartLineDriver(Session& s);
// The device s.line.device itself, whichever it is at the time of a call.
std::unique_ptr<LineDriver> DescriptorLineDriver(LineState& line);
// The caller's cursor and function keys taken out of what inner reads.
std::unique_ptr<LineDriver> WithoutCallerEscapes(std::unique_ptr<LineDriver> inner,
                                                 platform::Clock& clock);
