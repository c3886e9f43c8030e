// The FOSSIL and UART drivers behind LineDriver (door/core/line_driver.h;
// the descriptor driver and the escape filter on top of every driver are
// the core's, in line_primitives.cpp). Each works on the session's line
// state, which outlives it.
#pragma once

#include <memory>

#include "door/core/line_driver.h"
#include "door/core/session.h"
#include "platform/clock.h"

// Through the FOSSIL driver s.line.fossil, on port port_number - 1.
std::unique_ptr<LineDriver> FossilLineDriver(Session& s);
// Through the built-in routines' UART s.line.uart at uart_base.
std::unique_ptr<LineDriver> UartLineDriver(Session& s);
