// A pseudo-terminal pair standing in for a serial cable: the door's side
// opens the slave by its path, the test is the caller on the master.
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/serial.h"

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

// The slave opened as the door opens a serial port, standing in for one: a
// pseudo-terminal is no port, so without this the door would set up no
// rate or framing on it, nor check those the drop file gives.
class SerialCable final : public platform::Line {
 public:
  explicit SerialCable(const PtyPair& pty) : real_(platform::OpenSerialDevice(pty.slave_path)) {}
  int Fd() const override { return real_->Fd(); }
  std::string Read(size_t max) override { return real_->Read(max); }
  size_t Write(std::string_view data) override { return real_->Write(data); }
  bool Carrier() override { return real_->Carrier(); }
  void SetDtr(bool on) override { real_->SetDtr(on); }
  void PurgeInput() override { real_->PurgeInput(); }
  void PurgeOutput() override { real_->PurgeOutput(); }
  void Drain() override { real_->Drain(); }
  void Close() override { real_->Close(); }
  bool IsPort() const override { return true; }

 private:
  std::unique_ptr<platform::Line> real_;
};

}  // namespace qptest
