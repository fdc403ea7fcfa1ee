// The re-run of a mirror, a timed program run by hand inside the test
// sandbox (the installer takes the lock and writes its log in /tmp):
//
//   tests/sandbox/run-in-sandbox build/bench/mirror_rerun [--packages N] [--keep DIR]
//
// Generates an update source with one RPM build of N small packages (2000
// by default; 4 KiB of reproducible bytes each, listed in the build
// description with their MD5, empty yum metadata beside them), serves it
// with python3's http.server on a free loopback port, and runs the
// installer's mirroring run mode twice into one target directory. Prints
// the wall time of each run, the package requests each made (from the
// server's access log) and the machine's core count. Exit status 1 when a
// run fails, when the first run did not fetch every package or when the
// second fetched any (each package's mirrored copy has its MD5).

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "core/md5.h"
#include "tests/sandbox/in_sandbox.h"

namespace {

using Clock = std::chrono::steady_clock;

bool writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

bool makeDirectories(const std::string& path) {
  for (std::string::size_type slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

// The update source: products.inf3, the product file, one build description
// naming every package, the packages, and yum metadata without entries.
bool writeSource(const std::string& root, int packages) {
  const std::string dist = root + "/tarvo/1.0/dist";
  if (!makeDirectories(dist + "/repodata") || !makeDirectories(root + "/tarvo/1.0/updates/repodata")) {
    return false;
  }
  std::ostringstream description;
  description << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              << "<build os_name=\"Linux\" os_vendor=\"CentOS\" os_version=\"5\" os_arch=\"x86_64\" "
                 "environment=\"default\" build_dir=\"dist\">\n"
              << "  <component name=\"base\" description=\"Base\">\n"
              << "    <keypackages><keypackage name=\"zf-p00000\"/></keypackages>\n";
  unsigned state = 12345;
  for (int i = 0; i < packages; ++i) {
    std::string bytes(4096, '\0');
    for (char& c : bytes) {
      state = state * 1103515245u + 12345u;
      c = static_cast<char>(state >> 16);
    }
    char name[32];
    std::snprintf(name, sizeof name, "zf-p%05d", i);
    const std::string file = std::string(name) + "-1.0-1.noarch.rpm";
    if (!writeFile(dist + "/" + file, bytes)) return false;
    description << "    <package name=\"" << name << "\" version=\"1.0\" release=\"1\" arch=\"noarch\" file=\""
                << file << "\" md5=\"" << md5_text(bytes) << "\" size=\"4096\" buildtime=\"1300000000\"/>\n";
  }
  description << "  </component>\n  <updates updates_dir=\"updates\"/>\n</build>\n";
  return writeFile(root + "/products.inf3",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<vendors><vendor><products>"
                   "<product id=\"tarvo\" name=\"Tarvo\" reference=\"tarvo/tarvo.inf3\"/>"
                   "</products></vendor></vendors>\n") &&
         writeFile(root + "/tarvo/tarvo.inf3",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<product id=\"tarvo\" name=\"Tarvo\">"
                   "<keypackages><keypackage>zf-p00000</keypackage></keypackages>"
                   "<release id=\"TARVO_1_0\" name=\"Tarvo 1.0\" version=\"1.0\" upgrade_allowed_from=\"0.1\">"
                   "<build os_name=\"Linux\" os_vendor=\"CentOS\" os_version=\"5\" os_arch=\"x86_64\" "
                   "config=\"1.0/centos-5-x86_64.build.inf3\"/></release></product>\n") &&
         writeFile(root + "/tarvo/1.0/centos-5-x86_64.build.inf3", description.str()) &&
         writeFile(dist + "/repodata/repomd.xml", "<repomd/>\n") &&
         writeFile(root + "/tarvo/1.0/updates/repodata/repomd.xml", "<repomd/>\n");
}

int freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

bool accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// Starts `arguments` with standard output and error in `output`; its pid,
// or -1.
pid_t spawn(std::vector<std::string> arguments, const std::string& output) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(&argument[0]);
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  const int failed = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return failed == 0 ? pid : -1;
}

int waitFor(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The ".rpm" requests of the access log from byte `from` on.
int packageRequests(const std::string& log, std::streamoff from) {
  std::ifstream in(log);
  in.seekg(from);
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    if (line.find("\"GET ") != std::string::npos && line.find(".rpm HTTP/") != std::string::npos) ++count;
  }
  return count;
}

std::streamoff sizeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::streamoff>(st.st_size) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  int packages = 2000;
  std::string keep;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--packages") == 0) packages = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--keep") == 0) keep = argv[i + 1];
  }
  if (!sandbox::in_sandbox()) {
    std::fprintf(stderr, "mirror_rerun: run me inside tests/sandbox/run-in-sandbox\n");
    return 2;
  }
  const std::string work = bench_support::workDirectory(keep, "mirror_rerun");
  if (work.empty() || !writeSource(work + "/src", packages)) {
    std::fprintf(stderr, "mirror_rerun: cannot write the update source below %s\n", work.c_str());
    return 1;
  }
  const int port = freePort();
  const std::string access = work + "/http.log";
  const pid_t server = spawn({"python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory",
                              work + "/src", std::to_string(port)},
                             access);
  for (int tries = 0; server > 0 && !accepts(port) && tries < 1000; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (server <= 0 || !accepts(port)) {
    std::fprintf(stderr, "mirror_rerun: http.server did not start\n");
    return 1;
  }

  const std::vector<std::string> command = {ZIRADIZI_BINARY,
                                            "--source",
                                            "http://127.0.0.1:" + std::to_string(port) + "/products.inf3",
                                            "--target",
                                            work + "/mirror",
                                            "--select-release-id",
                                            "TARVO_1_0",
                                            "--mirror-os",
                                            "centos-5-x86_64.build.inf3"};
  double seconds[2] = {0, 0};
  int requests[2] = {0, 0};
  int status[2] = {0, 0};
  for (int run = 0; run < 2; ++run) {
    const std::streamoff before = sizeOf(access);
    const Clock::time_point start = Clock::now();
    status[run] = waitFor(spawn(command, work + "/run" + std::to_string(run + 1) + ".out"));
    seconds[run] = std::chrono::duration<double>(Clock::now() - start).count();
    // http.server writes its access line after the answer: let it finish.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    requests[run] = packageRequests(access, before);
  }
  ::kill(server, SIGTERM);
  waitFor(server);

  std::printf("mirror_rerun: %d packages of 4 KiB, %u cores\n", packages, std::thread::hardware_concurrency());
  for (int run = 0; run < 2; ++run) {
    std::printf("  run %d: %.2f s, %d package requests, exit status %d\n", run + 1, seconds[run],
                requests[run], status[run]);
  }
  if (keep.empty()) {
    const std::string remove = "rm -rf '" + work + "'";
    if (std::system(remove.c_str()) != 0) std::fprintf(stderr, "mirror_rerun: cannot remove %s\n", work.c_str());
  }
  return status[0] == 0 && status[1] == 0 && requests[0] == packages && requests[1] == 0 ? 0 : 1;
}
