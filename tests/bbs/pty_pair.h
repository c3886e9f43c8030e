// A pseudo-terminal pair standing in for a serial cable: the door's side
// opens the slave by its path, the test is the caller on the master.
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace qptest {

struct PtyPair {
  int master = -1;
  std::string slave_path;

  PtyPair() {
    int slave = -1;
    char name[128];
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    slave_path = name;
    // A door started by the test must not hold the caller's end open.
    fcntl(master, F_SETFD, FD_CLOEXEC);
    // The door opens the slave itself; the caller's hang-up is closing the master.
    close(slave);
  }
  ~PtyPair() { HangUp(); }
  void HangUp() {
    if (master >= 0) close(master);
    master = -1;
  }
};

}  // namespace qptest
