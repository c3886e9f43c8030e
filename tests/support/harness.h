// The session harness: a door session in-process on fakes. A temporary
// directory holds an installation made by the real setup code; the door
// runs on a model console and a fake clock; a scripted caller sits on one
// end of a socket pair that is the door's line.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "door/core/session.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/line.h"
#include "shared/config.h"

namespace qptest {

// A configuration that fits a small installation (bbs_type 1, so the three
// text lines are present; local colour console).
Configuration SmallConfig();

// Changes one thing in a session's configuration, as if qpdoor.qp had said
// so; the board and limits start-up settled stay.
inline void Reconfigure(Session& s, const std::function<void(Configuration&)>& change) {
  Configuration c = s.config;
  change(c);
  const BoardIdentity board = s.board;
  const SessionLimits limits = s.limits;
  s.SetConfiguration(std::move(c));
  s.board = board;
  s.limits = limits;
}
// A three-question questionnaire source (choices A-E, A-C, A-D).
std::string SmallQuestionnaire();

class Harness {
 public:
  Harness();
  ~Harness();

  const std::string& dir() const { return dir_; }
  platform::RealFiles& files() { return *files_; }
  platform::FakeClock& clock() { return clock_; }
  platform::Console& console() { return console_; }
  // The session of the current (or last) run; valid after NewSession/Run.
  Session& session() { return *session_; }

  // Writes qpdoor.qp, compiles the questionnaire into qpquest.qp and creates
  // the date book, exactly as the setup program does. question_count in c is
  // replaced by the compiled count.
  void Install(Configuration c = SmallConfig(),
               std::string_view questionnaire = SmallQuestionnaire());
  void WriteFile(std::string_view name, std::string_view bytes);
  std::string ReadFile(std::string_view name);
  bool FileExists(std::string_view name);

  // Environment seen by the door (QPDOOR_COM1=...).
  void SetEnv(std::string name, std::string value);

  // A fresh Session on the harness's fakes (configuration not yet read).
  Session& NewSession();
  // Makes the door's line one end of a socket pair, opened for a remote
  // session; the caller holds the other end.
  void ConnectCaller();
  // Caller's end of the socket pair (after ConnectCaller or
  // AttachCallerSocket), -1 when none.
  int caller_fd() const { return caller_fd_; }
  // Makes a socket pair and returns the door's end, which stays open for
  // the door to take (e.g. named as QPDOOR_COM1=fd:<n>); the harness keeps
  // the caller's end.
  int MakeCallerSocket();
  void CallerTypes(std::string_view bytes);
  void HangUp();
  // Everything the caller has received so far (ANSI included).
  std::string CallerReceived();
  // Everything written to the local console so far (CR shown as "\n").
  std::string LocalTranscript() const { return console_.transcript(); }
  void SysopTypes(std::string_view keys) { console_.PushKeys(keys); }
  void SysopPresses(platform::Key key) { console_.PushKey(key); }

  // Scripted dialogue: when the door waits for input and `prompt` has
  // appeared in the output (the caller's in a remote session, else the
  // local console's) after the point where the last step matched, `reply`
  // is typed (by the caller in a remote session, else at the console).
  void Answer(std::string prompt, std::string reply);
  // Same, but the reply always comes from the local keyboard.
  void SysopAnswer(std::string prompt, std::string reply);
  // Same, with an action instead of typed text.
  void OnPrompt(std::string prompt, std::function<void()> action);
  size_t pending_steps() const { return steps_.size(); }

  // Fault injection and shared installations: sessions made from now on use
  // these Files (owned by the test) instead of the harness's own; nullptr
  // goes back to the harness's.
  void UseFiles(platform::Files* files) { files_override_ = files; }
  // The door's line for the next session, e.g. a wrapper around the door's
  // end of MakeCallerSocket().
  void UseLine(std::unique_ptr<platform::Line> line) { pending_line_ = std::move(line); }

  // kSessionEnd: the session ended through the door's exits (for RunStep
  // also: the step returned normally).
  enum class End { kSessionEnd, kRestart, kError };
  // Runs the door's start-up on a fresh session with the command line, until
  // the session ends. An exception other than the door's own ending (a
  // DoorError with /D, a test give-up) is reported as kError, and its text
  // is in last_error().
  End Run(const std::string& command_line);
  // Runs one operation on the current session, catching the same endings.
  End RunStep(const std::function<void(Session&)>& step);
  const std::string& last_error() const { return last_error_; }
  // Restarts after the sysop editor during Run.
  int restarts() const { return restarts_; }

 private:
  struct Step {
    std::string prompt;
    std::string reply;
    bool from_sysop = false;
    std::function<void()> action;
  };
  bool OnIdle();
  void DrainCaller();

  std::string dir_;
  std::unique_ptr<platform::RealFiles> files_;
  platform::FakeClock clock_;
  platform::Console console_;
  std::unique_ptr<Session> session_;
  std::map<std::string, std::string> env_;
  int caller_fd_ = -1;
  std::string received_;
  std::deque<Step> steps_;
  size_t matched_local_ = 0, matched_remote_ = 0;
  bool remote_ = false;
  std::string last_error_;
  int restarts_ = 0;
  std::unique_ptr<platform::Line> pending_line_;
  platform::Files* files_override_ = nullptr;
};

}  // namespace qptest
