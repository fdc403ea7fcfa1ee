#include "core/tests/test_support.h"

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "log/log.h"

namespace core_test {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/core-test.XXXXXX";
  if (::mkdtemp(&templ[0]) == nullptr) throw std::runtime_error("mkdtemp failed for " + templ);
  path_ = templ;
}

// std::filesystem rather than Boost's: Boost 1.74 frees the state of a
// directory walk with free() after taking it with operator new, which
// AddressSanitizer reports as a mismatch.
TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void write_file(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string command_output(const std::string& command, int* status) {
  std::string text;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    if (status != nullptr) *status = -1;
    return text;
  }
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
  const int waited = ::pclose(pipe);
  if (status != nullptr) *status = waited;
  return text;
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
  if (const char* old = std::getenv(name)) old_ = old;
  ::setenv(name, value.c_str(), 1);
}

ScopedEnv::ScopedEnv(const char* name) : name_(name) {
  if (const char* old = std::getenv(name)) old_ = old;
  ::unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
  if (old_) {
    ::setenv(name_.c_str(), old_->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

std::string pattern(std::size_t size) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('!' + i % 251 % 94);
  // Mix the block number in, so that equal 251-byte runs still differ.
  for (std::size_t i = 0; i < size; i += 4096) text[i] = static_cast<char>('A' + (i / 4096) % 26);
  return text;
}

std::string nest(int levels, const std::string& inner) {
  std::string text;
  for (int i = 0; i < levels; ++i) text += "<e>";
  text += inner;
  for (int i = 0; i < levels; ++i) text += "</e>";
  return text;
}

unsigned mode_of(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) throw std::runtime_error("cannot stat " + path);
  return st.st_mode & 07777;
}

bool lexists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::set<std::string> directory_names(const std::string& path) {
  std::set<std::string> names;
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) throw std::runtime_error("cannot list " + path + ": " + std::strerror(errno));
  while (const struct dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.insert(name);
  }
  ::closedir(dir);
  return names;
}

std::vector<std::string> files_ending_in(const std::string& directory, const std::string& suffix) {
  std::vector<std::string> files;
  for (const std::string& name : directory_names(directory)) {
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      files.push_back(directory + "/" + name);
    }
  }
  return files;
}

void end_with_parent(pid_t parent) {
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
}

int open_descriptor_count() {
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) throw std::runtime_error("cannot list /proc/self/fd");
  int count = 0;
  while (const struct dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(dir);
  return count - 1;  // the listing's own descriptor
}

namespace {

// The scratch log of this process, opened on first use and removed at exit.
struct ScratchLog {
  TempDir dir;
  std::string path = dir / "test.log";
  ScratchLog() {
    Log::setFileThreshold(3);
    Log::open(path, true);
  }
};

const std::string& scratch_log_path() {
  static ScratchLog log;
  return log.path;
}

std::size_t file_length(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
}

}  // namespace

LogTail::LogTail() : start_(file_length(scratch_log_path())) {}

std::string LogTail::text() const { return read_file(scratch_log_path()).substr(start_); }


ScopedUmask::ScopedUmask(unsigned mask) : saved_(::umask(static_cast<mode_t>(mask))) {}
ScopedUmask::~ScopedUmask() { ::umask(static_cast<mode_t>(saved_)); }

DefaultSigpipe::DefaultSigpipe() {
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGPIPE, &action, &action_);
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  ::pthread_sigmask(SIG_UNBLOCK, &pipe, &mask_);
}

DefaultSigpipe::~DefaultSigpipe() {
  ::pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
  ::sigaction(SIGPIPE, &action_, nullptr);
}

FileThreshold::FileThreshold(int level) : saved_(Log::fileThreshold()) { Log::setFileThreshold(level); }
FileThreshold::~FileThreshold() { Log::setFileThreshold(saved_); }

TextStream::TextStream(const std::string& text)
    : text_(text), file(fmemopen(text_.data(), text_.size(), "r")) {
  if (file == nullptr) throw std::runtime_error("fmemopen failed");
}

TextStream::~TextStream() { std::fclose(file); }

}  // namespace core_test
