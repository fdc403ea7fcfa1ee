// The stand-in container agent of the system tests:
//
//   zbagent-standin SCENARIO RECORD_DIR
//
// It lays out the link device "/etc/zb/dev/zblink" as the scenario says (an
// empty file, nothing, or a directory; /etc is an overlay in the sandbox),
// listens on the abstract socket "\0zbagent-standin" (private to the
// sandbox's network namespace) and prints "ready". The hand-over shim
// (zblink_handover.c) connects once per hand-over with the 52-byte record
// and the agent's two pipe ends; the stand-in checks and records them and
// replies with the scenario's answer (0 or an errno). After a 0 it plays
// one session of the scenario over the ends (package_tools/tests/
// scripted_agent.h). It stops on SIGTERM, or when a session ends with the
// "exit" action.
//
// Records, in RECORD_DIR: "handover.N" (N from 1) holds "ok" or the faults
// found in the record; "N.M" the bytes of request M (from 0) of session N,
// its NUL included when it came; "N.eof" marks the end of the request pipe.

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "package_tools/tests/scripted_agent.h"

namespace {

std::string g_records;

void writeRecord(const std::string& name, const std::string& bytes) {
  std::ofstream out(g_records + "/" + name, std::ios::binary);
  out << bytes;
}

int errnoNamed(const std::string& name) {
  static const std::map<std::string, int> kNames = {
      {"0", 0},           {"EPERM", EPERM},   {"EACCES", EACCES}, {"ENXIO", ENXIO},
      {"ENODEV", ENODEV}, {"EINVAL", EINVAL}, {"EBUSY", EBUSY},   {"EIO", EIO}};
  const auto found = kNames.find(name);
  if (found == kNames.end()) {
    std::cerr << "zbagent-standin: unknown handover answer " << name << std::endl;
    std::exit(2);
  }
  return found->second;
}

void layOutDevice(const std::string& kind) {
  ::mkdir("/etc/zb", 0755);
  ::mkdir("/etc/zb/dev", 0755);
  const char* path = "/etc/zb/dev/zblink";
  ::unlink(path);
  ::rmdir(path);
  if (kind == "file") {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) std::exit(2);
    ::close(fd);
  } else if (kind == "directory") {
    if (::mkdir(path, 0700) != 0) std::exit(2);
  } else if (kind != "absent") {
    std::cerr << "zbagent-standin: unknown device " << kind << std::endl;
    std::exit(2);
  }
}

// The faults of a hand-over record and its ends ("ok" when none).
std::string checkRecord(const std::int32_t* words, const int* ends, int count) {
  std::ostringstream faults;
  for (int i : {0, 1, 5, 6, 7, 8, 9, 10, 11, 12}) {
    if (words[i] != 0) faults << "word " << i << " is " << words[i] << "\n";
  }
  if (words[2] != 10) faults << "channel " << words[2] << "\n";
  if (count != 2) {
    faults << count << " descriptors\n";
  } else {
    struct stat r, w;
    const int readMode = ::fcntl(ends[0], F_GETFL);
    const int writeMode = ::fcntl(ends[1], F_GETFL);
    if (::fstat(ends[0], &r) != 0 || !S_ISFIFO(r.st_mode) || (readMode & O_ACCMODE) != O_RDONLY) {
      faults << "word 3 is no FIFO read end\n";
    }
    if (::fstat(ends[1], &w) != 0 || !S_ISFIFO(w.st_mode) || (writeMode & O_ACCMODE) != O_WRONLY) {
      faults << "word 4 is no FIFO write end\n";
    }
    if ((readMode | writeMode) & O_NONBLOCK) faults << "an agent end is non-blocking\n";
  }
  const std::string text = faults.str();
  return text.empty() ? "ok\n" : text;
}

void session(const zbagent_test::Scenario& scenario, int number, int requestRead, int answerWrite) {
  auto* agent = new zbagent_test::ScriptedAgent(scenario);  // lives as long as the process
  const std::string prefix = std::to_string(number) + ".";
  agent->onRequest = [prefix](std::size_t index, const zbagent_test::Request& request) {
    writeRecord(prefix + std::to_string(index),
                request.text + (request.terminated ? std::string(1, '\0') : std::string()));
  };
  agent->onEndOfFile = [prefix] { writeRecord(prefix + "eof", ""); };
  agent->run(requestRead, answerWrite);
  if (agent->exited()) std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: zbagent-standin SCENARIO RECORD_DIR" << std::endl;
    return 2;
  }
  ::signal(SIGPIPE, SIG_IGN);
  std::ifstream in(argv[1]);
  std::stringstream text;
  text << in.rdbuf();
  zbagent_test::Scenario scenario;
  try {
    scenario = zbagent_test::Scenario::parse(text.str());
  } catch (const std::exception& e) {
    std::cerr << "zbagent-standin: " << e.what() << std::endl;
    return 2;
  }
  g_records = argv[2];
  ::mkdir(g_records.c_str(), 0755);
  const int reply = errnoNamed(scenario.handover);
  layOutDevice(scenario.device);

  const int listener = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  static const char kName[] = "\0zbagent-standin";
  std::memcpy(address.sun_path, kName, sizeof kName - 1);
  const socklen_t length = offsetof(sockaddr_un, sun_path) + sizeof kName - 1;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener, 8) != 0) {
    std::perror("zbagent-standin: listen");
    return 2;
  }
  std::cout << "ready" << std::endl;

  for (int number = 1;; ++number) {
    const int peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) {
      if (errno == EINTR) {
        --number;
        continue;
      }
      return 1;
    }
    std::int32_t words[13] = {};
    union {
      char buffer[CMSG_SPACE(2 * sizeof(int))];
      cmsghdr align;
    } control{};
    iovec data = {words, sizeof words};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control.buffer;
    message.msg_controllen = sizeof control.buffer;
    const ssize_t got = ::recvmsg(peer, &message, MSG_CMSG_CLOEXEC);
    int ends[2] = {-1, -1};
    int count = 0;
    for (cmsghdr* part = CMSG_FIRSTHDR(&message); part != nullptr; part = CMSG_NXTHDR(&message, part)) {
      if (part->cmsg_level == SOL_SOCKET && part->cmsg_type == SCM_RIGHTS) {
        count = static_cast<int>((part->cmsg_len - CMSG_LEN(0)) / sizeof(int));
        std::memcpy(ends, CMSG_DATA(part), sizeof(int) * std::min(count, 2));
      }
    }
    const std::string faults =
        got == static_cast<ssize_t>(sizeof words) ? checkRecord(words, ends, count)
                                                  : "record of " + std::to_string(got) + " bytes\n";
    writeRecord("handover." + std::to_string(number), faults);
    const int answer = faults == "ok\n" ? reply : EINVAL;
    const ssize_t ignored = ::send(peer, &answer, sizeof answer, MSG_NOSIGNAL);
    (void)ignored;
    ::close(peer);
    if (answer != 0 || count != 2) {
      for (int fd : ends) {
        if (fd >= 0) ::close(fd);
      }
      continue;
    }
    std::thread(session, scenario, number, ends[0], ends[1]).detach();
  }
}
