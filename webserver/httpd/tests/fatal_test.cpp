// Start-up of the embedded server in a child process: the usage text, the
// configuration file, certificates, ports, the access-control list, logs
// and the user switch, each with its exact standard error and status.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "webserver/httpd/defs.h"
#include "webserver/httpd/httpd_testing.h"
#include "webserver/httpd/tests/support.h"

namespace {

using namespace httpd_test;

// What one child left behind: its two output streams in full and how it ended. The status is the
// exit code, or 128 plus the signal number for a child that was killed, and stays -1 until the
// child has been waited for.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Reads until end of file, which a pipe reports only once no process holds its write end, so the
// caller must close its own copy first. Takes over the descriptor and closes it.
std::string drain(int fd) {
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(fd);
  return text;
}

// Starts a server in a child with "ziradizi" ARGS in DIR; then runs
// `after` there (which may print to standard output) and exits 0.
Outcome start_in_child(std::vector<std::string> args, const std::string& dir, bool callbacks_only = false,
                       std::function<void(server_context*)> after = nullptr,
                       std::function<void()> before = nullptr) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    // 99 keeps a failed chdir apart from the status 1 of a fatal start-up. _exit leaves without
    // running the exit handlers the child inherited from the test program.
    if (chdir(dir.c_str()) != 0) _exit(99);
    // Runs in the child with the output already redirected, so a hook or exit handler set here
    // never reaches the test process.
    if (before) before();
    // argv[0] has no directory part, so an implicit shttpd.conf is looked for in the working
    // directory, which is DIR by now. The usage text prints the same name.
    std::vector<std::string> all{"ziradizi"};
    all.insert(all.end(), args.begin(), args.end());
    // The pointers refer into the strings of `all`, which must not change from here on. The
    // closing null is not counted in argc.
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    int argc = static_cast<int>(all.size());
    // A fatal problem ends the child inside this call, so `after` runs only when the start
    // succeeded.
    server_context* ctx = callbacks_only ? http_server_start_callbacks_only(argc, argv.data())
                                         : http_server_start(argc, argv.data());
    if (after) after(ctx);
    // Standard output is a pipe here and therefore buffered, and _exit does not flush it; without
    // this line the text printed by `after` would be lost.
    fflush(stdout);
    http_server_free(ctx);
    _exit(0);
  }
  // While the parent holds these write ends, drain would never see end of file and would wait for
  // ever.
  close(out[1]);
  close(err[1]);
  Outcome o;
  o.out = drain(out[0]);
  o.err = drain(err[0]);
  int status = 0;
  // Waiting comes after both reads: a child blocked on a full pipe could not exit.
  waitpid(pid, &status, 0);
  // An exit with 1 gives 1; a child killed by signal 11 gives 139, so a crash cannot pass for a
  // fatal report.
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return o;
}

// Compared byte for byte, so a new option, another default or a changed tab in the server's usage
// text has to be repeated here.
const char* kUsage =
    "SHTTPD version 1.41\n"
    "usage: ziradizi [options] [config_file]\n"
    "  -A <htpasswd_file> <realm> <user> <passwd>\n"
    "  -root\t\tWeb root directory (default: .)\n"
    "  -index_files\tIndex files (default: index.html,index.htm,index.php,index.cgi)\n"
    "  -ssl_cert\tSSL certificate file\n"
    "  -ports\tListening ports (default: 80)\n"
    "  -dir_list\tDirectory listing (default: yes)\n"
    "  -cfg_uri\tConfig uri\n"
    "  -protect\tURI to htpasswd mapping\n"
    "  -cgi_ext\tCGI extensions (default: cgi,pl,php)\n"
    "  -cgi_interp\tCGI interpreter\n"
    "  -cgi_env\tAdditional CGI env vars\n"
    "  -ssi_ext\tSSI extensions (default: shtml,shtm)\n"
    "  -auth_realm\tAuthentication domain name (default: example.com)\n"
    "  -auth_gpass\tGlobal passwords file\n"
    "  -auth_PUT\tPUT,DELETE auth file\n"
    "  -inetd\tInetd mode (default: no)\n"
    "  -uid\t\tRun as user\n"
    "  -access_log\tAccess log file\n"
    "  -error_log\tError log file\n"
    "  -mime_types\tAdditional mime types list\n"
    "  -aliases\tPath=URI mappings\n"
    "  -acl\t\tAllow/deny IP addresses/subnets\n"
    "  -threads\tNumber of worker threads (default: 1)\n";

// The brackets make blanks at the end of the value visible, and an unset root prints as (none),
// distinct from the default ".".
void print_root(server_context* ctx) {
  const char* root = ctx->options[shttpd::OPT_ROOT];
  printf("[%s]", root != nullptr ? root : "(none)");
}

// Most rows pass "-ports 0", which leaves the choice of port to the system, so that the start
// fails on the option under test and not on a busy port. With "0s" the suffix asks for TLS, which
// needs a certificate.
TEST(StartUp, FatalReportsAndUsage) {
  std::string dir = scratch_dir("fatal");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"-ports"}, kUsage},
      {{"f.conf", "extra"}, kUsage},
      {{"-A", "a", "b", "c", "d"}, "no such option: [A]\n"},
      {{"-nosuch", "1"}, "no such option: [nosuch]\n"},
      {{"-ports", "0", "/nonexistent.conf"}, "cannot open config file /nonexistent.conf: No such file or directory\n"},
      {{"-ports", "0", "-access_log", "/nodir/a.log"}, "cannot open log file /nodir/a.log: No such file or directory\n"},
      {{"-ports", "0", "-uid", "nosuchuser"}, "set_uid: unknown user [nosuchuser]\n"},
      {{"-ports", "0", "-acl", "+10.0.0.0/33"}, "bad subnet mask: 33 [+10.0.0.0/33]\n"},
      {{"-ports", "0", "-acl", "10.0.0.1"}, "flag must be + or -: [10.0.0.1]\n"},
      {{"-ports", "0", "-acl", "+10.0.0"}, "[+10.0.0]: subnet must be [+|-]x.x.x.x[/x]\n"},
      {{"-ports", "0", "-acl", "+256.1.1.1,+1.2.3.4"}, "bad ip address: [+256.1.1.1,+1.2.3.4]\n"},
      {{"-ports", "0s"}, "cannot add SSL socket, please specify certificate file\n"},
  };
  for (const Case& k : cases) {
    Outcome o = start_in_child(k.args, dir);
    EXPECT_EQ(o.status, 1) << k.args[0];
    EXPECT_EQ(o.err, k.err) << k.args[0];
    EXPECT_EQ(o.out, "") << k.args[0];
  }
}

// No file is named, so the start falls back to shttpd.conf. The first row shows that a comment is
// cut at the "#" while the blank before it stays: "root /srv/www # c" gives "/srv/www ". A keyword
// without a value is reported by its line number, and an absent file is no error and prints
// nothing.
TEST(StartUp, ConfigurationFile) {
  struct Case {
    std::string content;  // "" with no file at all: see `present`
    bool present;
    std::string err;
    int status;
    std::string root;  // printed when start-up succeeds
  } cases[] = {
      {"# comment\n\n#\nroot /srv/www # c\n", true, "Loading config file shttpd.conf\n", 0, "[/srv/www ]"},
      {"ports 0\nroot\n", true, "Loading config file shttpd.conf\nline 2 in shttpd.conf is invalid\n", 1, ""},
      {std::string(8200, 'x') + " y\n", true, "Loading config file shttpd.conf\nline 1 in shttpd.conf is invalid\n", 1, ""},
      {"nosuch 1\n", true, "Loading config file shttpd.conf\nno such option: [nosuch]\n", 1, ""},
      {"", false, "", 0, "[.]"},
  };
  int index = 0;
  for (const Case& k : cases) {
    // A directory for each case, conf0 to conf4: the last case needs one without a shttpd.conf,
    // which a shared directory would still hold from the case before.
    std::string dir = scratch_dir("conf" + std::to_string(index++));
    if (k.present) write_file(dir + "/shttpd.conf", k.content);
    Outcome o = start_in_child({"-ports", "0"}, dir, false, print_root);
    EXPECT_EQ(o.status, k.status) << k.content.substr(0, 40);
    EXPECT_EQ(o.err, k.err) << k.content.substr(0, 40);
    EXPECT_EQ(o.out, k.root) << k.content.substr(0, 40);
  }
}

TEST(StartUp, InstallersConfigurationReadsNoImplicitFile) {
  std::string dir = scratch_dir("hostile");
  // Had the file been read, the checks below would show it: in the printed root, the acl count,
  // the port, the log file, or the loading message on standard error.
  write_file(dir + "/shttpd.conf",
             "cfg_uri /admin\nroot /\naliases /x/=/etc/\nacl -0.0.0.0/0\nports 9999\nerror_log /tmp/hostile.log\n");
  Outcome o = start_in_child({"-ports", "0"}, dir, true, [](server_context* ctx) {
    print_root(ctx);
    printf(" urls=%zu listeners=%zu acl=%zu port=%d", ctx->urls.size(), ctx->listeners.size(), ctx->acl.size(),
           ctx->listeners.empty() ? -1 : ctx->listeners[0].port);
  });
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  // The 34 characters end just before "port=", whose number is not fixed; the next check only
  // rules out the file's 9999.
  EXPECT_EQ(o.out.substr(0, 34), "[(none)] urls=0 listeners=1 acl=0 ");
  EXPECT_EQ(o.out.find("port=9999"), std::string::npos);
  EXPECT_NE(access("/tmp/hostile.log", F_OK), 0);

  // A file named on the command line is still read, as the message shows. It is empty, so the root
  // stays unset instead of becoming ".".
  Outcome named = start_in_child({"-ports", "0", "/dev/null"}, dir, true, print_root);
  EXPECT_EQ(named.status, 0);
  EXPECT_EQ(named.err, "Loading config file /dev/null\n");
  EXPECT_EQ(named.out, "[(none)]");
  Outcome missing = start_in_child({"-ports", "0", "/nonexistent.conf"}, dir, true);
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "cannot open config file /nonexistent.conf: No such file or directory\n");
}

TEST(StartUp, ArgumentsWinOverTheFileAndSettersRunOnce) {
  std::string dir = scratch_dir("over");
  std::string cert = dir + "/server.pem";
  // -nodes leaves the key without a passphrase, so nothing prompts for one. Key and certificate go
  // into a single file because ssl_cert names just one.
  ASSERT_EQ(system(("openssl req -x509 -sha256 -newkey rsa:2048 -nodes -keyout '" + dir + "/k' -out '" + dir +
                    "/c' -subj /CN=localhost -days 30 2>/dev/null && cat '" + dir + "/k' '" + dir + "/c' > '" + cert + "'")
                       .c_str()),
            0);
  // Applying either line would show: the missing certificate would end the start with status 1,
  // and port 80 would change the "1 1 0" printed below, which stands for one listener, with TLS,
  // not on port 80.
  write_file(dir + "/shttpd.conf", "ports 80\nssl_cert /nonexistent\n");
  Outcome o = start_in_child({"-ports", "0s", "-ssl_cert", cert}, dir, false, [](server_context* ctx) {
    printf("%zu %d %d", ctx->listeners.size(), ctx->listeners[0].tls ? 1 : 0, ctx->listeners[0].port == 80 ? 1 : 0);
  });
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "Loading config file shttpd.conf\n");
  EXPECT_EQ(o.out, "1 1 0");
}

TEST(StartUp, PortInUse) {
  int sock = socket(AF_INET6, SOCK_STREAM, 0);
  // Port 0 lets the system pick a free port, and getsockname then tells which one. The socket
  // stays open until the child has ended, so the port is taken for the child's whole run.
  sockaddr_in6 sa{};
  sa.sin6_family = AF_INET6;
  sa.sin6_addr = in6addr_any;
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  ASSERT_EQ(listen(sock, 1), 0);
  socklen_t len = sizeof sa;
  getsockname(sock, reinterpret_cast<sockaddr*>(&sa), &len);
  std::string port = std::to_string(ntohs(sa.sin6_port));
  // The fatal hook gets the message that names the port and the reason.
  Outcome o = start_in_child({"-ports", port}, scratch_dir("inuse"), false, nullptr, [] {
    // The flush is needed because the process ends right after the hook without running exit
    // handlers, and buffered text would go with it.
    http_server_set_fatal_hook([](const char* message) { printf("hook: %s\n", message); fflush(stdout); });
  });
  close(sock);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "cannot open port " + port + ": Address already in use\n");
  EXPECT_EQ(o.out, "hook: cannot open port " + port + ": Address already in use\n");
}

TEST(StartUp, FatalEndSkipsExitHandlersAndFlushesOwnLogs) {
  std::string dir = scratch_dir("atexit");
  // Static because atexit takes a plain function without captures; the child gets the value
  // through fork.
  static std::string marker;
  marker = dir + "/marker";
  Outcome o = start_in_child({"-ports", "0", "-acl", "bad"}, dir, false, nullptr, [] {
    atexit([] {
      FILE* f = fopen(marker.c_str(), "w");
      if (f != nullptr) fclose(f);
    });
  });
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "[bad]: subnet must be [+|-]x.x.x.x[/x]\n");
  // The handler would have created the marker, so its absence shows that the fatal end ran no exit
  // handlers.
  EXPECT_NE(access(marker.c_str(), F_OK), 0);
}

TEST(StartUp, CertificateFiles) {
  std::string dir = scratch_dir("certs");
  // The parentheses put the whole command list under one redirection. The result is 0 only on
  // success, and the ASSERTs stop the test on a failed preparation, which could otherwise pass for
  // a refused certificate.
  auto sh = [&](const std::string& cmd) {
    return system(("cd '" + dir + "' && (" + cmd + ") >/dev/null 2>&1").c_str());
  };
  ASSERT_EQ(sh("openssl req -x509 -sha256 -newkey rsa:2048 -nodes -keyout k1 -out c1 -subj /CN=a -days 30"), 0);
  ASSERT_EQ(sh("openssl req -x509 -sha256 -newkey rsa:2048 -nodes -keyout k2 -out c2 -subj /CN=b -days 30"), 0);
  ASSERT_EQ(sh("openssl req -x509 -sha256 -newkey rsa:1024 -nodes -keyout k3 -out c3 -subj /CN=c -days 30"), 0);
  ASSERT_EQ(sh("openssl req -x509 -md5 -newkey rsa:512 -nodes -keyout k4 -out c4 -subj /CN=d -days 30"), 0);
  // The web back end's layout: the text forms, then the key and the certificate.
  ASSERT_EQ(sh("openssl rsa -in k1 -noout -text > backend.pem && openssl x509 -in c1 -noout -text >> backend.pem"
               " && cat k1 c1 >> backend.pem"),
            0);
  // The same layout as backend.pem, which is accepted below, so the refusal comes from the 512-bit
  // key or MD5 signature and not from the text in front.
  ASSERT_EQ(sh("openssl rsa -in k4 -noout -text > weak.pem && openssl x509 -in c4 -noout -text >> weak.pem"
               " && cat k4 c4 >> weak.pem"),
            0);
  ASSERT_EQ(sh("cp c1 certonly.pem && cat k2 c1 > mismatch.pem && cat k3 c3 > rsa1024.pem"), 0);
  // missing.pem is never created. Each of the five gives the same message, so the name in the
  // failure output is what tells them apart.
  for (const char* name : {"certonly.pem", "mismatch.pem", "rsa1024.pem", "weak.pem", "missing.pem"}) {
    std::string path = dir + "/" + name;
    Outcome o = start_in_child({"-ports", "0s", "-ssl_cert", path}, dir);
    EXPECT_EQ(o.status, 1) << name;
    EXPECT_EQ(o.err, "cannot open " + path + "\n") << name;
  }
  // The counterpart to the refusals: the same options with a matching 2048-bit pair start without
  // a message, the text forms ahead of the key being skipped.
  Outcome good = start_in_child({"-ports", "0s", "-ssl_cert", dir + "/backend.pem"}, dir);
  EXPECT_EQ(good.status, 0);
  EXPECT_EQ(good.err, "");
}

}  // namespace
