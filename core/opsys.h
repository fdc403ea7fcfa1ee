#ifndef ZIRADIZI_CORE_OPSYS_H
#define ZIRADIZI_CORE_OPSYS_H

// The operating system the installer works for: the kernel's name, the
// distribution (vendor) and its version, the machine architecture and the
// environment ("zb" inside a Zentrabox container, "rezer" on a rezer host,
// else empty). Every field is empty when it was not detected.
//
// `Opsys()` describes the running machine. The first call in the process
// detects it (release files, /proc/self/status, /dev/hdv1, uname) and every
// later call shares that one description. Each non-empty OS override replaces
// its field, but only when it was set before that first call: the options
// set them before anything asks for the OS.
//
// `Opsys(name, vendor, version, arch, env)` describes a given system (for
// example the target of a mirroring run): exactly these values, no detection,
// no overrides.
//
// Copies of an `Opsys` share one description, which never changes.
//
// The printed form, used by log lines and reports, is
//   'vendor' 'os name' 'version' 'architecture'[ under environment]

#include <functional>
#include <memory>
#include <ostream>
#include <string>

class LogStream;

class Opsys {
 public:
  // The description: five strings.
  class opsys_rep {
   public:
    opsys_rep(const std::string& os_name, const std::string& vendor, const std::string& version,
              const std::string& arch, const std::string& environment);
    virtual ~opsys_rep() = default;

    const std::string& getOsName() const { return os_name_; }
    const std::string& getVendor() const { return vendor_; }
    const std::string& getVersion() const { return version_; }
    const std::string& getArch() const { return arch_; }
    const std::string& getEnvironment() const { return environment_; }

    std::ostream& print(std::ostream& out) const;

   protected:
    opsys_rep() = default;

    std::string os_name_;
    std::string vendor_;
    std::string version_;
    std::string arch_;
    std::string environment_;
  };

  // The kernel's system name and machine name, as uname gives them.
  struct KernelNames {
    std::string system;
    std::string machine;
  };
  using UnameSource = std::function<KernelNames()>;

  // A description filled by detection. The fixed paths ("/etc/lsb-release",
  // "/proc/self/status", "/dev/hdv1", ...) are read below `root` ("" for the
  // machine's own root) and the kernel names come from `uname`. The OS
  // overrides in force are applied last.
  //
  // Missing files are not errors. A file-system error while testing whether
  // a release file exists (other than its absence) is thrown as
  // boost::filesystem::filesystem_error.
  class opsys_detect : public opsys_rep {
   public:
    opsys_detect();  // the machine itself
    opsys_detect(const std::string& root, const UnameSource& uname);
  };

  // The running machine, detected on the first call in the process.
  Opsys();
  // Exactly the given description.
  Opsys(const std::string& os_name, const std::string& vendor, const std::string& version,
        const std::string& arch, const std::string& environment);
  // A handle to an existing description.
  explicit Opsys(std::shared_ptr<const opsys_rep> rep);

  const std::string& getOsName() const { return rep_->getOsName(); }
  const std::string& getVendor() const { return rep_->getVendor(); }
  const std::string& getVersion() const { return rep_->getVersion(); }
  const std::string& getArch() const { return rep_->getArch(); }
  const std::string& getEnvironment() const { return rep_->getEnvironment(); }

  std::ostream& print(std::ostream& out) const { return rep_->print(out); }
  // The printed form as a string.
  std::string toString() const;

  // The shared description (copies of one handle give the same pointer).
  const std::shared_ptr<const opsys_rep>& rep() const { return rep_; }

  // The process-wide OS overrides ("--override-os-name" and the like, and the
  // matching rc entries). An empty value overrides nothing.
  static void setOverrideOsName(const std::string& value);
  static void setOverrideVendor(const std::string& value);
  static void setOverrideVersion(const std::string& value);
  static void setOverrideArch(const std::string& value);
  static void setOverrideEnvironment(const std::string& value);

  // For tests: where the first `Opsys()` detects (a fixture root and a
  // stand-in uname instead of the machine), and a return to the state at
  // process start (no detected description, no overrides, the machine as the
  // source).
  static void setDetectionSource(const std::string& root, const UnameSource& uname);
  static void resetProcessState();

 private:
  std::shared_ptr<const opsys_rep> rep_;
};

std::ostream& operator<<(std::ostream& out, const Opsys& os);
// An Opsys in a log line: its printed form.
void log_print(LogStream& stream, const Opsys& os);

#endif
