#include "micro_updates/mu_patch.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/error.h"
#include "core/descriptor.h"
#include "core/exec_cmd.h"
#include "core/fileops.h"
#include "core/shell_quote.h"
#include "log/log.h"
#include "log/posix_io.h"
#include "micro_updates/mu_file_support.h"
#include "sources/file_fetcher.h"

namespace {

FixedPrograms& restorecon() {
  static FixedPrograms programs({"/sbin/restorecon", "/usr/sbin/restorecon"});
  return programs;
}

// The failures of a replacement: (4, 2, 2, 2), the message ending with the
// system's text.
error replaceError(const std::string& text, int err) {
  error e(4, 2, 2, 2);
  e << text << system_error_text(err);
  return e;
}

}  // namespace

MUEntity::~MUEntity() = default;

// ---- Shell items

MUEntityCmd::MUEntityCmd(const std::string& command) : command_(command) {}

void MUEntityCmd::prepare() { state_ = PREPARED; }

void MUEntityCmd::apply() {
  std::istringstream input;
  std::ostringstream out;
  std::ostringstream err;
  int status = 0;
  {
    ChildProcess child(command_, &input, &out, &err);
    status = child.wait(true);
  }
  LogStream(3) << out.str() << err.str() << std::endl;
  LogStream(2) << "Patch command exited with status "
               << (WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)) << std::endl;
  // The status is only logged: the patch descriptions on the update server
  // hold commands that fail by habit (a "grep -q", a "test", the reload of
  // a stopped service), so a failing command does not fail its patch. A
  // command that the user's cancel stopped has left wait() with the
  // user-canceled error already. Once run, the item counts as applied.
  state_ = APPLIED;
}

// ---- File items

MUEntityFile::MUEntityFile(const FileFetcher* fetcher, const std::string& sourcePath,
                           const std::string& target, const std::string& md5, bool createNew)
    : fetcher_(fetcher), sourcePath_(sourcePath), target_(target), md5_(md5), createNew_(createNew) {}

void MUEntityFile::setPermissions(int owner, int group, int mode) {
  owner_ = owner;
  group_ = group;
  mode_ = mode;
}

void MUEntityFile::setRestoreconPaths(const std::vector<std::string>* paths) {
  restorecon().replace(paths);
}

void MUEntityFile::prepare() {
  // Links are followed: the rename replaces whatever name stands at the
  // target. A test that fails for another reason than a missing path (a
  // directory that cannot be searched) also skips the item, with its text.
  const std::string dir = fileops::dirname(target_);
  const std::string checked = createNew_ ? (dir.empty() ? std::string("/") : dir) : target_;
  struct stat status;
  const bool found = ::stat(checked.c_str(), &status) == 0;
  const int err = found ? 0 : errno;
  if (!found || (createNew_ && !S_ISDIR(status.st_mode))) {
    if (err != 0 && err != ENOENT && err != ENOTDIR) {
      LogStream(1) << "Can't check " << checked << ": " << system_error_text(err) << std::endl;
    } else if (createNew_) {
      LogStream(3) << "Skip '" << target_ << "' creation, directory does not exist\n";
    } else {
      LogStream(3) << "Skip '" << target_ << "' replacement, it does not exist\n";
    }
    state_ = SKIPPED;
    return;
  }
  localPath_ = fetcher_->getFile(sourcePath_, md5_);
  state_ = PREPARED;
}

void MUEntityFile::apply() {
  if (localPath_.empty()) {
    state_ = SKIPPED;
    return;
  }
  LogStream(2) << "Patching file " << target_ << std::endl;
  replaceFile(localPath_);
  state_ = APPLIED;
}

void MUEntityFile::replaceFile(const std::string& localPath) {
  const std::string pattern = fileops::dirname(target_) + "/updateXXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  Descriptor file(::mkstemp(name.data()));
  if (!file.valid()) throw replaceError("Can't generate unique file name with mkstemp: ", errno);
  const std::string temporary = name.data();
  try {
    // Everything goes through the descriptor mkstemp gave: the target's
    // directory may belong to the product's user, who could otherwise put a
    // link in place of the temporary name between its creation and our
    // writes, so that root would write, chown and chmod another file.
    fileops::copy_file_synced(localPath, file.get(), temporary);

    // An id left unset is the target's own (what a link points to), so a
    // replaced file keeps its owner and group; a new file stays root's.
    int owner = owner_;
    int group = group_;
    struct stat current;
    if ((owner == -1 || group == -1) && ::stat(target_.c_str(), &current) == 0) {
      if (owner == -1) owner = static_cast<int>(current.st_uid);
      if (group == -1) group = static_cast<int>(current.st_gid);
    }
    if ((owner != -1 || group != -1) &&
        ::fchown(file.get(), static_cast<uid_t>(owner), static_cast<gid_t>(group)) != 0) {
      throw replaceError("Can't change file ownership for " + temporary + ": ", errno);
    }
    if (::fchmod(file.get(), static_cast<mode_t>(mode_) & 07777) != 0) {
      throw replaceError("Can't change file mode for " + temporary + ": ", errno);
    }
    if (const int err = file.close()) throw replaceError("Can't close " + temporary + ": ", err);
    if (::rename(temporary.c_str(), target_.c_str()) != 0) {
      throw replaceError("Can't overwrite " + target_ + ": ", errno);
    }
  } catch (...) {
    removeTemporaryFile(temporary);
    throw;
  }

  const std::string program = restorecon().firstExisting();
  if (!program.empty()) {
    const std::string command = shell_operand(program) + " " + shell_operand(target_);
    executeCommand(command.c_str(), false, false, nullptr);
  }
}

// ---- Patches

MUPatch::MUPatch(const std::string& productId, const std::string& productVersion,
                 const std::string& patchVersion, const std::string& timestamp)
    : productId_(productId),
      productVersion_(productVersion),
      version_(patchVersion),
      timestamp_(timestamp) {}

void MUPatch::addEntity(const boost::shared_ptr<MUEntity>& entity) { entities_.push_back(entity); }

std::string MUPatch::id() const {
  std::ostringstream text;
  text << productId_ << "-" << productVersion_ << "~patch" << version_;
  return text.str();
}

void MUPatch::prepare() {
  for (const boost::shared_ptr<MUEntity>& entity : entities_) {
    try {
      entity->prepare();
    } catch (error& e) {
      e.pushMessage(0, 0, 0, 0) << "error during prepare patch " << *this;
      throw;
    }
  }
}

void log_print(LogStream& log, const MUPatch& patch) { log << patch.id(); }

error& operator<<(error& e, const MUPatch& patch) { return e << patch.id(); }
