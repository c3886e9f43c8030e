// qpnet: carries a Qupido board's listed members to the other boards of a
// network and takes theirs in, over binkd.
//
//   qpnet [-d DIR] init [--network NAME --address Z:N/F --name NAME --link ADDR ...]
//   qpnet [-d DIR] export
//   qpnet [-d DIR] import [--from ADDR] [--remove] FILE...
//   qpnet [-d DIR] publish
//   qpnet [-d DIR] status
//
// Exit status: 0 done, 1 a listing was refused or the work failed, 2 usage.
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/files.h"
#include "tools/qpnet/board.h"
#include "tools/qpnet/folders.h"

namespace {

constexpr const char* kUsage =
    "Usage: qpnet [-d DIR] init [--network NAME] [--address Z:N/F] [--name BOARD]\n"
    "                           [--link ADDRESS]... [--coordinator ADDR]\n"
    "       qpnet [-d DIR] export\n"
    "       qpnet [-d DIR] import [--from ADDRESS] [--remove] FILE...\n"
    "       qpnet [-d DIR] publish\n"
    "       qpnet [-d DIR] status\n"
    "       qpnet --help | --version\n"
    "Carries the members who chose to be listed (the door's N command) to the other\n"
    "boards of a Qupido network over binkd, and takes theirs in.\n"
    "\n"
    "  init     writes qpnet.cfg and a signing key pair (qpnet.key, qpnet.pub);\n"
    "           prints the public key line for the other boards' qpnet.keys and\n"
    "           each link's outbox for binkd; asks for what is not given\n"
    "  export   signs a listing of the listed members and queues it for every\n"
    "           link in the link's outbox (binkd's obox); run it from cron\n"
    "  import   checks each listing FILE completely (signature by a key of\n"
    "           qpnet.keys or the key list, network, questionnaire, every field, a\n"
    "           newer sequence) and makes it that board's store; a delta that\n"
    "           comes before its base waits for it; a hub queues it for its\n"
    "           other links; run it from binkd's exec line\n"
    "  publish  (the coordinator) signs the network's key list, this board and\n"
    "           every board of its qpnet.keys, and queues it for every link;\n"
    "           a board that has the coordinator's key takes the others from it\n"
    "  status   each known board's last listing, and the latest refused files\n"
    "\n"
    "  -d DIR               the door directory (default: the current directory)\n"
    "  --network NAME       (init) the network's name\n"
    "  --address Z:N/F      (init) this board's address, such as 21:1/101\n"
    "  --name BOARD         (init) this board's name\n"
    "  --link ADDRESS       (init) a link, such as 21:1/100; once per link\n"
    "  --coordinator ADDR   (init) the board whose key list is taken (default:\n"
    "                       the hub)\n"
    "  --from ADDRESS       (import) the board the files came from (binkd's *A0);\n"
    "                       a hub does not send them back there\n"
    "  --remove             (import) removes each file once dealt with\n"
    "  -h, --help           this text\n"
    "  --version            the version and the listing format\n"
    "\n"
    "Every export, import and refusal is logged in qpnet.log; refusals and\n"
    "failures also go to standard error. Exit status: 0 done (a delta held back\n"
    "for its base included), 1 a listing was refused or the work failed, 2 a wrong\n"
    "command line or no such directory.\n"
    "See qpnet(1) for the binkd configuration of a leaf and a hub.\n";

std::string Ask(const std::string& question) {
  std::cout << question << std::flush;
  std::string line;
  if (!std::getline(std::cin, line)) return "";
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

int Init(qpnet::Context& c, const std::vector<std::string>& args) {
  std::string network, address, name, coordinator;
  std::vector<std::string> links;
  bool given_links = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "--network" && has_value) {
      network = args[++i];
    } else if (a == "--address" && has_value) {
      address = args[++i];
    } else if (a == "--name" && has_value) {
      name = args[++i];
    } else if (a == "--coordinator" && has_value) {
      coordinator = args[++i];
    } else if (a == "--link" && has_value) {
      links.push_back(args[++i]);
      given_links = true;
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (network.empty()) network = Ask("Network name: ");
  if (address.empty()) address = Ask("This board's address (zone:net/node): ");
  if (name.empty()) name = Ask("This board's name: ");
  if (!given_links) {
    for (;;) {
      const std::string link = Ask("Link address (empty when done): ");
      if (link.empty()) break;
      links.push_back(link);
    }
  }
  std::string text = "network " + network + "\naddress " + address + "\nname " + name + "\n";
  for (const std::string& l : links) {
    // ADDRESS=OUTBOUND, as earlier versions took it: the outbound is not
    // used any more.
    const size_t eq = l.find('=');
    if (eq != std::string::npos)
      std::fprintf(stderr, "qpnet: %s: binkd's outbound is not needed (ignored)\n", l.c_str());
    text += "link " + l.substr(0, eq) + "\n";
  }
  if (!coordinator.empty()) text += "coordinator " + coordinator + "\n";
  std::string why;
  const auto cfg = ParseNetConfig(text, &why);
  if (!cfg) {
    std::fprintf(stderr, "qpnet: %s\n", why.c_str());
    return 1;
  }
  const std::string line = qpnet::Init(c, *cfg);
  std::printf("Wrote %s. Send this line to the other sysops for their %s:\n%s", kNetConfigName,
              kNetKeysName, line.c_str());
  if (!cfg->links.empty()) {
    std::printf(
        "binkd sends each link what waits in its outbox: end its node line with\n"
        "the flavour - and the outbox (node ADDRESS HOST PASSWORD - OUTBOX):\n");
    for (const NetLink& link : cfg->links)
      std::printf("  %s  %s\n", link.address.Text().c_str(),
                  qpnet::AbsolutePath(c, qpnet::OutboxFolder(link.address)).c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string dir = ".";
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!args.empty() && args[0] == "--version") {
    std::printf("qpnet (Qupido for Linux) 0.98a, listing format %d\n", kListingVersion);
    return 0;
  }
  if (args.size() >= 2 && args[0] == "-d") {
    dir = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::error_code ec;
  const std::string absolute = std::filesystem::absolute(dir, ec);
  if (ec || !std::filesystem::is_directory(absolute)) {
    std::fprintf(stderr, "qpnet: %s is not a directory\n", dir.c_str());
    return 2;
  }
  platform::RealFiles files(absolute);
  // Everything goes to qpnet.log; what went wrong goes to standard error as
  // well, and a run that went well is quiet (cron mails whatever it prints).
  qpnet::Context c{files, absolute, [] { return static_cast<int64_t>(std::time(nullptr)); },
                   [](const std::string& line) {
                     if (line.find(": refused: ") != std::string::npos ||
                         line.find("could not") != std::string::npos)
                       std::fprintf(stderr, "qpnet: %s\n", line.c_str());
                   }};
  const std::string command = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  try {
    if (command == "init") return Init(c, rest);
    if (command == "export" && rest.empty()) {
      const auto r = qpnet::Export(c);
      if (::isatty(1))
        std::printf("%s: %s\n", r.file.c_str(),
                    qpnet::Counted(r.members, "member", "members").c_str());
      return 0;
    }
    if (command == "publish" && rest.empty()) {
      const int boards = qpnet::PublishKeys(c);
      if (::isatty(1))
        std::printf("key list of %s queued\n", qpnet::Counted(boards, "board", "boards").c_str());
      return 0;
    }
    if (command == "status" && rest.empty()) {
      std::fputs(qpnet::Status(c).c_str(), stdout);
      return 0;
    }
    if (command == "import") {
      std::optional<NetAddress> from;
      std::vector<std::string> paths;
      bool remove = false;
      for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == "--from" && i + 1 < rest.size()) {
          // binkd's *A0 names the domain too: 21:1/100@fidonet.
          const std::string a = rest[++i];
          from = ParseAddress(a.substr(0, a.find('@')));
          continue;
        }
        if (rest[i] == "--remove") {
          remove = true;
          continue;
        }
        paths.push_back(std::filesystem::absolute(rest[i], ec));
      }
      if (paths.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
      }
      bool all = true;
      for (const std::string& p : paths) {
        all = qpnet::ImportListing(c, p, from) != qpnet::Imported::kRefused && all;
        // Accepted or refused, the file has been dealt with (the log says
        // how); a hub's copies for its links are its own.
        if (remove) std::filesystem::remove(p, ec);
      }
      return all ? 0 : 1;
    }
  } catch (const platform::DoorError& e) {
    std::fprintf(stderr, "qpnet: %s (error %d)\n", e.what(), e.code());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qpnet: %s\n", e.what());
    return 1;
  }
  std::fputs(kUsage, stderr);
  return 2;
}
