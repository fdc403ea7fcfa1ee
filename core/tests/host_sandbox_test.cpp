// Host checks against a real kernel: the host-name check with its own host
// name and /etc/hosts, the interface enumeration over links made for the
// test, the listeners of a TCP port, the disk report over two tmpfs mounts,
// and the mail command through a stand-in on PATH.
//
// All of this changes the machine (host name, links, mounts, /etc), so it runs
// only inside tests/sandbox/run-in-sandbox, whose UTS, network and mount
// namespaces and overlays take the changes away afterwards. Outside it every
// test fails without touching anything. Addresses come from the documentation
// ranges only, on links without ports: nothing is sent anywhere.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/host_checks.h"
#include "core/progress.h"
#include "core/tests/exec_test_support.h"
#include "core/tests/test_support.h"
#include "log/log.h"
#include "messages/messages.h"

namespace {

using core_test::codes;
using core_test::lexists;
using core_test::LogTail;
using core_test::open_descriptor_count;
using core_test::read_file;
using core_test::TempDir;
using core_test::thrown_error;
using core_test::write_file;
using ::testing::HasSubstr;
using ::testing::Not;

using core_test::in_sandbox;

#define REQUIRE_SANDBOX()                                                        \
  ASSERT_TRUE(in_sandbox()) << "this test changes the host name, links, mounts " \
                               "and /etc; it runs only inside tests/sandbox/run-in-sandbox"

void run(const std::string& command) {
  const int status = std::system(command.c_str());
  ASSERT_EQ(status, 0) << command;
}

// What the log's e-mail buffer (level 1 and below) gained since construction.
class MailTail {
 public:
  MailTail() : start_(Log::getMailText().size()) {}
  std::string text() const { return Log::getMailText().substr(start_); }

 private:
  std::size_t start_;
};

// ---------------------------------------------------------------------------
// Host name.

class Hostname : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_SANDBOX();
    // Host names come from /etc/hosts only: no resolver is asked.
    write_file("/etc/nsswitch.conf", "passwd: files\ngroup: files\nshadow: files\nhosts: files\n");
  }

  static void use(const std::string& hostname, const std::string& hosts) {
    ASSERT_EQ(::sethostname(hostname.c_str(), hostname.size()), 0);
    write_file("/etc/hosts", hosts);
  }
};

TEST_F(Hostname, PassesWhenTheNameResolvesToAnAddressOfThisMachine) {
  struct Case {
    const char* what;
    std::string hosts;
  };
  const std::vector<Case> cases = {
      {"IPv4 only", "127.0.0.1 localhost\n127.0.0.1 zz-test\n"},
      // The IPv4 answer is checked even when an IPv6 one is listed first.
      {"IPv6 and IPv4", "::1 zz-test\n127.0.0.1 zz-test\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    use("zz-test", c.hosts);
    LogTail log;  // the first one opens the log file
    MailTail mail;
    const int descriptors = open_descriptor_count();
    EXPECT_NO_THROW(check_hostname());
    EXPECT_THAT(log.text(), HasSubstr("Checking hostname: 'zz-test' is resolved to 127.0.0.1\n"));
    EXPECT_THAT(mail.text(), HasSubstr("Checking hostname is sucessfull.\n"));
    EXPECT_EQ(open_descriptor_count(), descriptors);
  }
}

TEST_F(Hostname, FailsWithTheStepThatWentWrong) {
  struct Case {
    const char* what;
    std::string hostname;
    std::string hosts;
    bool occupy_port;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"address of another machine", "zz-test", "192.0.2.10 zz-test\n", false,
       "Can't bind to socket: Cannot assign requested address\n(hostname='zz-test', "
       "ip=192.0.2.10)"},
      {"port already bound", "zz-test", "127.0.0.1 zz-test\n", true,
       "Can't bind to socket: Address already in use\n(hostname='zz-test', ip=127.0.0.1)"},
      {"unresolvable name", "zz-none", "127.0.0.1 localhost\n", false,
       "Can't get IP address for zz-none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    use(c.hostname, c.hosts);
    int occupier = -1;
    if (c.occupy_port) {
      occupier = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      ASSERT_GE(occupier, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(33333);
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      ASSERT_EQ(::bind(occupier, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    const int descriptors = open_descriptor_count();
    MailTail mail;
    const auto e = thrown_error([] { check_hostname(); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->getMessages(), std::deque<std::string>{c.expected});
    EXPECT_EQ(codes(*e), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_THAT(mail.text(), Not(HasSubstr("sucessfull")));
    EXPECT_EQ(open_descriptor_count(), descriptors) << "the socket was left open";
    if (occupier >= 0) {
      ::close(occupier);
    }
  }
}

TEST_F(Hostname, SkipsANameWithOnlyIPv6Addresses) {
  use("zz-v6", "127.0.0.1 localhost\n2001:db8::10 zz-v6\n");
  LogTail log;
  MailTail mail;
  EXPECT_NO_THROW(check_hostname());
  EXPECT_THAT(log.text(), HasSubstr("Checking hostname: IPv6 not supported yet, skip\n"));
  // Level 2: in the log file, not in the e-mail report.
  EXPECT_EQ(mail.text(), "");
}

// ---------------------------------------------------------------------------
// Network interfaces.

class Interfaces : public ::testing::Test {
 protected:
  void SetUp() override { REQUIRE_SANDBOX(); }
  void TearDown() override {
    for (const std::string& link : links_) {
      std::system(("ip link del " + link + " 2>/dev/null").c_str());
    }
  }

  // A link without ports. "dummy" where the kernel has that driver; else a
  // bridge with no ports, which behaves the same here: it carries addresses
  // and a settable hardware address, and sends nothing anywhere.
  void add_link(const std::string& name, const std::string& mac) {
    if (std::system(("ip link add " + name + " type dummy 2>/dev/null").c_str()) != 0) {
      run("ip link add " + name + " type bridge");
    }
    links_.push_back(name);
    run("ip link set " + name + " address " + mac);
    run("ip link set " + name + " up");
  }

  std::vector<std::string> links_;
};

std::vector<InterfaceInfo> enumerate() {
  int count = -1;
  InterfaceInfo* infos = enumerate_interfaces(&count);
  EXPECT_NE(infos, nullptr);
  std::vector<InterfaceInfo> result(infos, infos + count);
  EXPECT_EQ(infos[count].name[0], '\0') << "no end marker after the last entry";
  std::free(infos);
  return result;
}

TEST_F(Interfaces, LoopbackAloneGivesNoAddress) {
  EXPECT_EQ(get_local_ip_address(), nullptr);
  EXPECT_TRUE(enumerate().empty());
  std::vector<InterfaceEntry> entries(3);
  EXPECT_EQ(get_interfaces(entries), 0);
  EXPECT_TRUE(entries.empty());
}

TEST_F(Interfaces, LinksAndAnAliasAreEnumeratedAndTheFirstNameIsChosen) {
  add_link("eth1", "02:00:00:00:00:06");
  run("ip addr add 198.51.100.5/24 dev eth1");
  add_link("eth0", "02:00:00:00:00:05");
  run("ip addr add 203.0.113.5/24 dev eth0");
  run("ip addr add 203.0.113.6/24 dev eth0 label eth0:1");

  const char* chosen = get_local_ip_address();
  ASSERT_NE(chosen, nullptr);
  EXPECT_STREQ(chosen, "203.0.113.5");

  struct Expected {
    std::string address;
    std::string netmask;
    std::string mac;
  };
  std::map<std::string, Expected> seen;
  for (const InterfaceInfo& info : enumerate()) {
    EXPECT_NE(std::string(info.address_text).rfind("127.", 0), 0u) << "loopback listed";
    EXPECT_EQ(inet_addr(info.address_text), info.address) << info.name;
    seen[info.name] = {info.address_text, info.netmask_text, info.mac_text};
  }
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen["eth0"].address, "203.0.113.5");
  EXPECT_EQ(seen["eth0"].netmask, "255.255.255.0");
  EXPECT_EQ(seen["eth0"].mac, "02:00:00:00:00:05");
  EXPECT_EQ(seen["eth0:1"].address, "203.0.113.6");
  EXPECT_EQ(seen["eth0:1"].netmask, "255.255.255.0");
  EXPECT_EQ(seen["eth0:1"].mac, "");
  EXPECT_EQ(seen["eth1"].address, "198.51.100.5");
  EXPECT_EQ(seen["eth1"].mac, "02:00:00:00:00:06");

  std::vector<InterfaceEntry> entries;
  ASSERT_EQ(get_interfaces(entries), 3);
  ASSERT_EQ(entries.size(), 3u);
  for (const InterfaceEntry& entry : entries) {
    EXPECT_EQ(entry.netmask, htonl(0xffffff00u)) << entry.name;
    EXPECT_EQ(std::string(entry.mac_text), seen[entry.name].mac) << entry.name;
  }
}

// Forty addresses need a query buffer far beyond the first one: each is
// listed once, at its own record.
TEST_F(Interfaces, ManyAddressesAreAllListed) {
  add_link("eth2", "02:00:00:00:00:07");
  std::set<std::string> added;
  for (int i = 40; i >= 1; --i) {
    const std::string address = "192.0.2." + std::to_string(i);
    run("ip addr add " + address + "/32 dev eth2");
    added.insert(address);
  }
  std::set<std::string> listed;
  for (const InterfaceInfo& info : enumerate()) {
    EXPECT_STREQ(info.name, "eth2");
    EXPECT_STREQ(info.netmask_text, "255.255.255.255");
    EXPECT_STREQ(info.mac_text, "02:00:00:00:00:07");
    listed.insert(info.address_text);
  }
  EXPECT_EQ(listed, added);
  const char* chosen = get_local_ip_address();
  ASSERT_NE(chosen, nullptr);
  EXPECT_STREQ(chosen, "192.0.2.1");
}

// ---------------------------------------------------------------------------
// Disk space.

// A TCP socket of the given family bound to every address at `port`
// (IPv6 alone for AF_INET6); -1 when it cannot be made.
int boundSocket(int family, int port) {
  const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int bound = -1;
  if (family == AF_INET6) {
    const int only = 1;
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
    sockaddr_in6 address = {};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_any;
    address.sin6_port = htons(static_cast<uint16_t>(port));
    bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  } else {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<uint16_t>(port));
    bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
  if (bound != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Only a socket that listens on the port counts, of either family; one that
// listens on another port does not, nor a connection made from the port.
TEST(TcpPort, OnlyAListenerOnThePortCounts) {
  REQUIRE_SANDBOX();
  enum Kind { kListener, kConnectionFrom };
  const struct {
    const char* name;
    Kind kind;
    int family;
    int port;
    bool counts;
  } cases[] = {
      {"IPv4 listener", kListener, AF_INET, 8447, true},
      {"IPv6 listener", kListener, AF_INET6, 8447, true},
      {"IPv4 listener on another port", kListener, AF_INET, 8448, false},
      {"a connection from the port to another", kConnectionFrom, AF_INET, 8447, false},
  };
  EXPECT_FALSE(tcp_port_listened(8447));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> sockets;
    if (c.kind == kListener) {
      sockets.push_back(boundSocket(c.family, c.port));
      ASSERT_GE(sockets.back(), 0) << std::strerror(errno);
      ASSERT_EQ(::listen(sockets.back(), 1), 0) << std::strerror(errno);
    } else {
      // From the port to a listener on 127.0.0.1:8448.
      sockets.push_back(boundSocket(AF_INET, 8448));
      ASSERT_GE(sockets.back(), 0) << std::strerror(errno);
      ASSERT_EQ(::listen(sockets.back(), 1), 0) << std::strerror(errno);
      sockets.push_back(boundSocket(c.family, c.port));
      ASSERT_GE(sockets.back(), 0) << std::strerror(errno);
      sockaddr_in server = {};
      server.sin_family = AF_INET;
      server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      server.sin_port = htons(8448);
      ASSERT_EQ(::connect(sockets.back(), reinterpret_cast<sockaddr*>(&server), sizeof server), 0)
          << std::strerror(errno);
    }
    EXPECT_EQ(tcp_port_listened(8447), c.counts);
    for (const int fd : sockets) ::close(fd);
    EXPECT_FALSE(tcp_port_listened(8447));
  }
}

// Two tmpfs mounts: A (8 MiB, with the empty directories x and y) and B
// (16 MiB).
class DiskSpaceMounts : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_SANDBOX();
    dir_.reset(new TempDir);
    a_ = *dir_ / "A";
    b_ = *dir_ / "B";
    ASSERT_EQ(::mkdir(a_.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(b_.c_str(), 0755), 0);
    ASSERT_EQ(::mount("tmpfs", a_.c_str(), "tmpfs", 0, "size=8m"), 0);
    mounted_.push_back(a_);
    ASSERT_EQ(::mount("tmpfs", b_.c_str(), "tmpfs", 0, "size=16m"), 0);
    mounted_.push_back(b_);
    ASSERT_EQ(::mkdir((a_ + "/x").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((a_ + "/y").c_str(), 0755), 0);
  }
  void TearDown() override {
    for (const std::string& path : mounted_) {
      ::umount2(path.c_str(), MNT_DETACH);
    }
    dir_.reset();
  }

  bool check(const std::map<std::string, int>& table, std::string& report, std::string& console) {
    std::ostringstream out;
    ::testing::internal::CaptureStderr();
    const bool result = check_disk_space(table, out);
    console = ::testing::internal::GetCapturedStderr();
    report = out.str();
    return result;
  }

  std::unique_ptr<TempDir> dir_;
  std::string a_;
  std::string b_;
  std::vector<std::string> mounted_;
};

TEST_F(DiskSpaceMounts, ReportsEachFileSystemWithItsFreeSpace) {
  std::string report;
  std::string console;
  EXPECT_TRUE(check({{a_ + "/x", 1024}, {a_ + "/y", 2048}, {b_, 0}, {"/no/such/dir", 10}}, report,
                    console));
  EXPECT_EQ(report, "Following amount of diskpace required in directories:\n" + a_ +
                        "/x: 1.00 Mb.\n" + a_ +
                        "/y: 2.00 Mb.\n"
                        "Total required: 3.00 Mb, available 8.00 Mb.\n"
                        "\n"
                        "Following amount of diskpace required in directories:\n"
                        "Total required: 0.00 Mb, available 16.00 Mb.\n"
                        "\n");
  EXPECT_EQ(console,
            "Warning! Unable to determine the amount of free disk space: No such file or "
            "directory\n");
}

TEST_F(DiskSpaceMounts, VerdictAgainstTheRealFreeSpace) {
  struct Case {
    const char* what;
    int x;
    int y;
    bool expected;
    std::string first_group_end;
  };
  const std::vector<Case> cases = {
      {"short by 1 MiB", 1024, 8192, false,
       "Total required: 9.00 Mb, available 8.00 Mb.\nYou need to free up 1.00 Mb.\n\n"},
      {"exactly the free space", 4096, 4096, true,
       "Total required: 8.00 Mb, available 8.00 Mb.\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string report;
    std::string console;
    EXPECT_EQ(check({{a_ + "/x", c.x}, {a_ + "/y", c.y}, {b_, 0}}, report, console), c.expected);
    EXPECT_THAT(report, HasSubstr("/y: " + std::to_string(c.y / 1024) + ".00 Mb.\n" +
                                  c.first_group_end +
                                  "Following amount of diskpace required in directories:\n"));
    EXPECT_EQ(console, "");
  }

  std::string report;
  std::string console;
  EXPECT_TRUE(check({}, report, console));
  EXPECT_EQ(report, "");
}

TEST_F(DiskSpaceMounts, FreeSpaceOfAPathIsThatOfItsFileSystem) {
  EXPECT_EQ(free_space_kb(a_), 8192);
  EXPECT_EQ(free_space_kb(a_ + "/x"), 8192);
  EXPECT_EQ(free_space_kb(b_), 16384);
}

// ---------------------------------------------------------------------------
// Mail.

// The stand-in "mail" first on PATH, recording into the scratch directory.
class Mail : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_SANDBOX();
    // A SIGPIPE must kill the test as it would kill the installer.
    ::signal(SIGPIPE, SIG_DFL);
    dir_.reset(new TempDir);
    bin_ = *dir_ / "bin";
    ASSERT_EQ(::mkdir(bin_.c_str(), 0755), 0);
    write_file(bin_ + "/mail", read_file(MAIL_STANDIN));
    ASSERT_EQ(::chmod((bin_ + "/mail").c_str(), 0755), 0);
    saved_path_ = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin";
    ::setenv("PATH", (bin_ + ":" + saved_path_).c_str(), 1);
    record_ = *dir_ / "mail";
    ::setenv("MAIL_STANDIN_OUT", record_.c_str(), 1);
    ::unsetenv("MAIL_STANDIN_STATUS");
    ::unsetenv("MAIL_STANDIN_NO_INPUT");
  }
  void TearDown() override {
    ::setenv("PATH", saved_path_.c_str(), 1);
    ::unsetenv("MAIL_STANDIN_OUT");
    ::unsetenv("MAIL_STANDIN_STATUS");
    ::unsetenv("MAIL_STANDIN_NO_INPUT");
    dir_.reset();
  }

  std::unique_ptr<TempDir> dir_;
  std::string bin_;
  std::string record_;
  std::string saved_path_;
};

TEST_F(Mail, SubjectAndRecipientArriveAsSingleArguments) {
  struct Case {
    std::string recipient;
    std::string subject;
  };
  const std::vector<Case> cases = {
      {"root@localhost", "Report for host1"},
      {"a@b; touch /tmp/pwned2", "x'; touch /tmp/pwned; '"},
      {"$(touch /tmp/pwned3)", "`touch /tmp/pwned4` && touch /tmp/pwned5 | \"$HOME\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recipient + " / " + c.subject);
    MailTail mail;
    EXPECT_NO_THROW(send_mail(c.recipient, c.subject, "body\n"));
    EXPECT_EQ(read_file(record_ + ".args"), "-s\n" + c.subject + "\n" + c.recipient + "\n");
    EXPECT_EQ(read_file(record_ + ".input"), "body\n");
    EXPECT_EQ(mail.text(), "");
  }
  for (const char* planted :
       {"/tmp/pwned", "/tmp/pwned2", "/tmp/pwned3", "/tmp/pwned4", "/tmp/pwned5"}) {
    EXPECT_FALSE(lexists(planted)) << planted;
  }
}

TEST_F(Mail, AFailingMailCommandIsLoggedAndTheRunGoesOn) {
  const std::string warning = Messages::getMessage("err_send_mail") + "\n";
  ASSERT_EQ(warning, "Warning: failed to send the installation report by e-mail.\n");

  // Exit status 1.
  ::setenv("MAIL_STANDIN_STATUS", "1", 1);
  {
    MailTail mail;
    EXPECT_NO_THROW(send_mail("root@localhost", "Report", "body\n"));
    EXPECT_EQ(mail.text(), warning);
    EXPECT_EQ(read_file(record_ + ".input"), "body\n");
  }
  ::unsetenv("MAIL_STANDIN_STATUS");

  // A command that exits at once without reading a body larger than the pipe:
  // the write fails, and no SIGPIPE ends this process.
  ::setenv("MAIL_STANDIN_NO_INPUT", "1", 1);
  {
    MailTail mail;
    EXPECT_NO_THROW(send_mail("root@localhost", "Report", std::string(1 << 20, 'b')));
    EXPECT_EQ(mail.text(), warning);
  }
  ::unsetenv("MAIL_STANDIN_NO_INPUT");

  // No mail command at all.
  const std::string empty_bin = *dir_ / "empty-bin";
  ASSERT_EQ(::mkdir(empty_bin.c_str(), 0755), 0);
  ::setenv("PATH", empty_bin.c_str(), 1);
  {
    MailTail mail;
    ::testing::internal::CaptureStderr();
    EXPECT_NO_THROW(send_mail("root@localhost", "Report", "body\n"));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(mail.text(), warning);
  }
}

// A cancel requested while the mail command runs stops its process group
// at once, as it stops every other command: the run does not wait for a
// mail command that hangs, the mail counts as failed, and nothing raises.
TEST_F(Mail, ACancelStopsTheMailCommandsGroup) {
  const std::string warning = Messages::getMessage("err_send_mail") + "\n";
  const commands_test::Fifo started(*dir_ / "started");
  const std::string pids = *dir_ / "pids";
  // The body read whole, then a child that hangs; both ids recorded.
  write_file(bin_ + "/mail", "#!/bin/sh\ncat > /dev/null\nsleep 20 &\necho $$ $! > " + pids + "\necho go > " +
                                 started.path() + "\nwait\n");
  Progress::resetCancel();
  MailTail mail;
  std::chrono::steady_clock::time_point requested{};
  std::thread canceller([&] {
    EXPECT_EQ(started.wait_line(), "go");
    requested = std::chrono::steady_clock::now();
    Progress::requestCancel(SIGTERM);
  });
  EXPECT_NO_THROW(send_mail("root@localhost", "Report", "body\n"));
  canceller.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - requested).count();

  EXPECT_LT(seconds, core_test::time_bound(5.0));
  EXPECT_EQ(mail.text(), warning);
  std::istringstream in(read_file(pids));
  pid_t shell = 0, child = 0;
  ASSERT_TRUE(in >> shell >> child);
  EXPECT_FALSE(commands_test::process_alive(shell)) << "the mail command";
  EXPECT_FALSE(commands_test::process_alive(child)) << "its child";
  Progress::resetCancel();
}

}  // namespace
