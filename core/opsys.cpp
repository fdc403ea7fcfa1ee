#include "core/opsys.h"

#include <sys/stat.h>
#include <sys/utsname.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <utility>

#include <boost/filesystem.hpp>
#include <boost/regex.hpp>

#include "log/log.h"

namespace {

// Process-wide state. The first Opsys() normally runs on the main thread
// before any other thread exists and later calls only copy the shared
// pointer, so the two mutexes cost nothing that matters; they keep a late
// first call from another thread safe all the same.
struct ProcessState {
  // Guards the detected description and the detection source, and is held
  // during the detection itself, so that it runs once.
  std::mutex detect_mutex;
  std::shared_ptr<const Opsys::opsys_rep> detected;
  std::string root;
  Opsys::UnameSource uname;

  // Guards the overrides, which the detection reads.
  std::mutex override_mutex;
  std::string override_os_name;
  std::string override_vendor;
  std::string override_version;
  std::string override_arch;
  std::string override_environment;
};

ProcessState& state() {
  static ProcessState instance;
  return instance;
}

Opsys::KernelNames machine_uname() {
  struct utsname names;
  if (::uname(&names) != 0) return {};
  return {names.sysname, names.machine};
}

// The first line of a file; "" when it cannot be opened or read.
std::string first_line(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) return "";
  return line;
}

bool contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

// Release files tested when /etc/lsb-release does not name both the vendor
// and the version; the first one that exists wins.
struct ReleaseFile {
  const char* path;
  const char* vendor;
};
const ReleaseFile kReleaseFiles[] = {
    {"/etc/debian_version", "Debian"},        {"/etc/SuSE-release", "SuSE"},
    {"/etc/mandrake-release", "Mandrake"},    {"/etc/fedora-release", "FedoraCore"},
    {"/etc/CloudLinux-release", "CloudLinux"}, {"/etc/redhat-release", "RedHat"},
};

void replace_if_set(std::string& field, const std::string& value) {
  if (!value.empty()) field = value;
}

}  // namespace

// ---- Opsys::opsys_rep

Opsys::opsys_rep::opsys_rep(const std::string& os_name, const std::string& vendor,
                            const std::string& version, const std::string& arch,
                            const std::string& environment)
    : os_name_(os_name), vendor_(vendor), version_(version), arch_(arch), environment_(environment) {}

std::ostream& Opsys::opsys_rep::print(std::ostream& out) const {
  out << '\'' << vendor_ << "' '" << os_name_ << "' '" << version_ << "' '" << arch_ << '\'';
  if (!environment_.empty()) out << " under " << environment_;
  return out;
}

// ---- Opsys::opsys_detect

Opsys::opsys_detect::opsys_detect() : opsys_detect("", machine_uname) {}

Opsys::opsys_detect::opsys_detect(const std::string& root, const UnameSource& uname) {
  // Every pattern must cover the whole line (regex_match), in Perl syntax.
  static const boost::regex assignment("^(.+)=(.+)$");
  static const boost::regex release_number("[^0-9.]* ?([0-9.]+) ?.*");
  static const boost::regex container_id("^envID:[[:space:]]*([[:digit:]]+)$");

  // Release files. exists() throws on a file-system error other than the
  // absence of the file, which the caller gets as it is.
  const std::string lsb_release = root + "/etc/lsb-release";
  if (boost::filesystem::exists(lsb_release)) {
    std::ifstream in(lsb_release);
    std::string line;
    boost::smatch parts;
    while (std::getline(in, line)) {
      // The key is greedy: it runs up to the last '=' that has a value after it.
      if (!boost::regex_match(line, parts, assignment)) continue;
      if (parts[1] == "DISTRIB_ID") {
        vendor_ = parts[2];
      } else if (parts[1] == "DISTRIB_RELEASE") {
        version_ = parts[2];
      }
    }
  }

  if (vendor_.empty() || version_.empty()) {
    for (const ReleaseFile& file : kReleaseFiles) {
      const std::string path = root + file.path;
      if (!boost::filesystem::exists(path)) continue;
      vendor_ = file.vendor;
      // An unreadable file gives an empty line, which does not match.
      const std::string line = first_line(path);
      boost::smatch parts;
      if (boost::regex_match(line, parts, release_number)) {
        version_ = parts[1];
        if (contains(line, "Enterprise Server")) {
          version_ = "es" + version_;
        } else if (contains(line, "Enterprise Linux")) {
          version_ = "el" + version_;
        }
        if (vendor_ == "RedHat" && contains(line, "CentOS")) vendor_ = "CentOS";
        if (vendor_ == "RedHat" && contains(line, "CloudLinux")) vendor_ = "CloudLinux";
      }
      break;
    }
  }

  // Environment: a container shows its id in the process status; a rezer
  // host has an empty regular file /dev/hdv1. Failures count as "not found".
  {
    std::ifstream in(root + "/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
      if (boost::regex_match(line, container_id)) {
        environment_ = "zb";
        break;
      }
    }
  }
  if (environment_.empty()) {
    struct stat st;
    const std::string hdv1 = root + "/dev/hdv1";
    if (::stat(hdv1.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) {
      environment_ = "rezer";
    }
  }

  const KernelNames names = uname ? uname() : KernelNames{};
  os_name_ = names.system;
  arch_ = names.machine;

  ProcessState& s = state();
  std::lock_guard<std::mutex> guard(s.override_mutex);
  replace_if_set(os_name_, s.override_os_name);
  replace_if_set(vendor_, s.override_vendor);
  replace_if_set(version_, s.override_version);
  replace_if_set(arch_, s.override_arch);
  replace_if_set(environment_, s.override_environment);
}

// ---- Opsys

Opsys::Opsys() {
  ProcessState& s = state();
  std::lock_guard<std::mutex> guard(s.detect_mutex);
  // A detection that throws stores nothing; the next call tries again.
  if (!s.detected) {
    s.detected = std::make_shared<const opsys_detect>(s.root, s.uname ? s.uname : UnameSource(machine_uname));
  }
  rep_ = s.detected;
}

Opsys::Opsys(const std::string& os_name, const std::string& vendor, const std::string& version,
             const std::string& arch, const std::string& environment)
    : rep_(std::make_shared<const opsys_rep>(os_name, vendor, version, arch, environment)) {}

Opsys::Opsys(std::shared_ptr<const opsys_rep> rep) : rep_(std::move(rep)) {}

std::string Opsys::toString() const {
  std::ostringstream out;
  print(out);
  return out.str();
}

void Opsys::setOverrideOsName(const std::string& value) {
  std::lock_guard<std::mutex> guard(state().override_mutex);
  state().override_os_name = value;
}

void Opsys::setOverrideVendor(const std::string& value) {
  std::lock_guard<std::mutex> guard(state().override_mutex);
  state().override_vendor = value;
}

void Opsys::setOverrideVersion(const std::string& value) {
  std::lock_guard<std::mutex> guard(state().override_mutex);
  state().override_version = value;
}

void Opsys::setOverrideArch(const std::string& value) {
  std::lock_guard<std::mutex> guard(state().override_mutex);
  state().override_arch = value;
}

void Opsys::setOverrideEnvironment(const std::string& value) {
  std::lock_guard<std::mutex> guard(state().override_mutex);
  state().override_environment = value;
}

void Opsys::setDetectionSource(const std::string& root, const UnameSource& uname) {
  std::lock_guard<std::mutex> guard(state().detect_mutex);
  state().root = root;
  state().uname = uname;
}

void Opsys::resetProcessState() {
  ProcessState& s = state();
  std::lock_guard<std::mutex> detect_guard(s.detect_mutex);
  std::lock_guard<std::mutex> override_guard(s.override_mutex);
  s.detected.reset();
  s.override_os_name.clear();
  s.override_vendor.clear();
  s.override_version.clear();
  s.override_arch.clear();
  s.override_environment.clear();
  s.root.clear();
  s.uname = nullptr;
}

std::ostream& operator<<(std::ostream& out, const Opsys& os) { return os.print(out); }

void log_print(LogStream& stream, const Opsys& os) { stream << os.toString(); }
