/*
 * Runs the door inside the test process and plays both people at it, the caller and the sysop. The
 * fake clock calls OnIdle when the door waits; that reads what the door has sent, looks for the
 * prompt of the first queued step and types its reply, so script and door take turns in one
 * thread. Install has to come before a run that needs the date book, and a line set by
 * ConnectCaller or UseLine goes to the next session made. Run and RunStep turn the way a session
 * ended into an End value.
 */
#include "tests/support/harness.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "door/guards/exits.h"
#include "door/program/run.h"
#include "platform/line.h"
#include "setup/create_files.h"
#include "shared/questionnaire.h"

namespace qptest {

Configuration SmallConfig() {
  Configuration c;
  c.max_users = 10;
  c.max_answers = 3;
  c.max_preferences = 3;
  c.idle_minutes = 3;
  c.drop_dtr = false;
  c.session_limit = 0;
  c.sysop_level = 100;
  c.sysop_password = "SECRET";
  c.new_user_level = 10;
  c.access_level = 10;
  c.inactive_days = 30;
  c.bbs_type = 1;
  c.local_display = 1;
  c.profile_lines = 5;
  c.bbs_name = "Example BBS";
  c.sysop_first_name = "SAM";
  c.sysop_last_name = "SYSOP";
  return c;
}

std::string SmallQuestionnaire() {
  return "; a small questionnaire for tests\r\n"
         "? What colour are your eyes\r\n"
         "1\r\n"
         "Blue\r\nGreen\r\nBrown\r\nGrey\r\nHazel\r\n"
         "? Do you smoke\r\n"
         "1\r\n"
         "Never\r\nSometimes\r\nOften\r\n"
         "? Which music do you like\r\n"
         "3\r\n"
         "Rock\r\nJazz\r\nClassical\r\nFolk\r\n";
}

Harness::Harness() {
  char tmpl[] = "/tmp/qptest-XXXXXX";
  char* d = mkdtemp(tmpl);
  if (!d) throw std::runtime_error("mkdtemp failed");
  dir_ = d;
  files_ = std::make_unique<platform::RealFiles>(dir_);
  clock_.on_idle = [this] { return OnIdle(); };
}

Harness::~Harness() {
  // The session goes first, while the files, clock and console it was built on still exist; the
  // directory is removed last.
  session_.reset();
  if (caller_fd_ >= 0) close(caller_fd_);
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

void Harness::Install(Configuration c, std::string_view questionnaire) {
  CompiledQuestionnaire q = LoadQuestionnaire(*files_, questionnaire);
  // The compiled count has to be in place before the files are created from this configuration.
  c.question_count = q.question_count;
  CreateInstallationFiles(*files_, c, [](std::string_view) {});
}

void Harness::WriteFile(std::string_view name, std::string_view bytes) {
  files_->WriteAll(name, bytes);
}
std::string Harness::ReadFile(std::string_view name) { return files_->ReadAll(name); }
bool Harness::FileExists(std::string_view name) { return files_->Exists(name); }
void Harness::SetEnv(std::string name, std::string value) {
  env_[std::move(name)] = std::move(value);
}

Session& Harness::NewSession() {
  session_ =
      std::make_unique<Session>(console_, clock_, files_override_ ? *files_override_ : *files_);
  // The door sees only variables given to SetEnv, so the environment of the test process cannot
  // change a result.
  session_->getenv = [this](std::string_view name) -> std::optional<std::string> {
    auto it = env_.find(std::string(name));
    if (it == env_.end()) return std::nullopt;
    return it->second;
  };
  session_->run_shell = [] { return 0; };
  // The line is moved out, so it serves one session; a later one has no line from here unless
  // another was set.
  if (pending_line_) session_->line.device = std::move(pending_line_);
  return *session_;
}

int Harness::MakeCallerSocket() {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
    throw std::runtime_error("socketpair");
  // A second call replaces the caller's end, so the earlier one is closed rather than leaked.
  if (caller_fd_ >= 0) close(caller_fd_);
  caller_fd_ = sv[0];
  remote_ = true;
  return sv[1];
}

void Harness::ConnectCaller() { pending_line_ = platform::MakeFdLine(MakeCallerSocket()); }

void Harness::CallerTypes(std::string_view bytes) {
  while (!bytes.empty()) {
    // One send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a line the door
    // has closed into an error return, where SIGPIPE would end the test process.
    ssize_t n = send(caller_fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void Harness::HangUp() {
  // What the door has already sent is collected first, since closing the socket would lose it.
  DrainCaller();
  if (caller_fd_ >= 0) close(caller_fd_);
  caller_fd_ = -1;
}

void Harness::DrainCaller() {
  if (caller_fd_ < 0) return;
  char buf[4096];
  for (;;) {
    // Reading must not block: the door runs in this same thread and could not send anything
    // meanwhile.
    ssize_t n = recv(caller_fd_, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      received_.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
}

std::string Harness::CallerReceived() {
  DrainCaller();
  return received_;
}

void Harness::Answer(std::string prompt, std::string reply) {
  steps_.push_back({std::move(prompt), std::move(reply), false, nullptr});
}
void Harness::SysopAnswer(std::string prompt, std::string reply) {
  steps_.push_back({std::move(prompt), std::move(reply), true, nullptr});
}
void Harness::OnPrompt(std::string prompt, std::function<void()> action) {
  steps_.push_back({std::move(prompt), "", false, std::move(action)});
}

// Returns true when a step was taken, false when the script has nothing to offer yet. Only the
// front step is tried, so steps happen strictly in the order queued.
bool Harness::OnIdle() {
  DrainCaller();
  if (steps_.empty()) return false;
  Step& step = steps_.front();
  const bool remote_output = remote_ && caller_fd_ >= 0;
  const std::string& out = remote_output ? received_ : console_.transcript();
  size_t& matched = remote_output ? matched_remote_ : matched_local_;
  size_t at = out.find(step.prompt, matched);
  if (at == std::string::npos) return false;
  // The next search starts behind this match. If "Name?" is found at position 0, matching goes on
  // from 5, and a second step for "Name?" waits until the prompt is printed again.
  matched = at + step.prompt.size();
  // The step is taken off the queue before it acts, so an action may queue further steps or make
  // the door wait again without meeting itself.
  Step taken = std::move(step);
  steps_.pop_front();
  if (taken.action) {
    taken.action();
  } else if (remote_output && !taken.from_sysop) {
    CallerTypes(taken.reply);
  } else {
    console_.PushKeys(taken.reply);
  }
  return true;
}

Harness::End Harness::Run(const std::string& command_line) {
  last_error_.clear();
  try {
    RunDoor(
        command_line, [this]() -> Session& { return NewSession(); }, &restarts_);
  } catch (const std::exception& e) {
    last_error_ = e.what();
    return End::kError;
  }
  DrainCaller();
  return End::kSessionEnd;
}

Harness::End Harness::RunStep(const std::function<void(Session&)>& step) {
  last_error_.clear();
  // An existing session is kept, so several steps can work on the same one; Run makes a new one
  // instead.
  if (!session_) NewSession();
  try {
    step(*session_);
  } catch (const SessionEnd&) {
    DrainCaller();
    return End::kSessionEnd;
  } catch (const RestartDoor&) {
    return End::kRestart;
  } catch (const std::exception& e) {
    last_error_ = e.what();
    return End::kError;
  }
  DrainCaller();
  return End::kSessionEnd;
}

}  // namespace qptest
