#include "micro_updates/mu_patch.h"

#include <cerrno>
#include <cstdlib>
#include <initializer_list>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/format.hpp>

#include "core/error.h"
#include "core/descriptor.h"
#include "core/exec_cmd.h"
#include "core/fileops.h"
#include "core/safe_path.h"
#include "core/shell_quote.h"
#include "log/log.h"
#include "log/posix_io.h"
#include "messages/messages.h"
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
  // The target is reached by the rule of safe_path: a link on its way that
  // the product's user planted to lead elsewhere fails the item, as does a
  // check that fails for another reason than a missing path (a link loop),
  // so that the patch is not recorded as installed.
  safe_path::Place place;
  safe_path::locate(target_, place);
  checkPlace(place);
  if (place.directory.reach == safe_path::Reach::kMissing) {
    if (createNew_) {
      LogStream(3) << "Skip '" << target_ << "' creation, directory does not exist\n";
    } else {
      LogStream(3) << "Skip '" << target_ << "' replacement, it does not exist\n";
    }
    state_ = SKIPPED;
    return;
  }
  if (!createNew_ && place.entry.reach == safe_path::Reach::kMissing) {
    LogStream(3) << "Skip '" << target_ << "' replacement, it does not exist\n";
    state_ = SKIPPED;
    return;
  }
  localPath_ = fetcher_->getFile(sourcePath_, md5_);
  state_ = PREPARED;
}

void MUEntityFile::checkPlace(const safe_path::Place& place) const {
  for (const safe_path::Walk* walk : {&place.directory, &place.entry}) {
    // A name of several that another user than its directory's owner owns
    // may have been put there by whoever may write the directory: such a
    // target lends the new file neither its owner nor its mode.
    if (walk->secondName) {
      throw error(4, 2, 2, 2) << boost::format(message("err_mu_second_name")) % target_ % walk->link;
    }
    if (walk->reach == safe_path::Reach::kRefused) {
      throw error(4, 2, 2, 2) << boost::format(message("err_mu_link_refused")) % target_ % walk->link;
    }
    if (walk->reach == safe_path::Reach::kFailed) {
      throw error(4, 2, 2, 2) << boost::format(message("err_stat_file")) % target_ %
                                     system_error_text(walk->error);
    }
    // The entry is looked at only below a directory that was found.
    if (walk->reach != safe_path::Reach::kFound) return;
  }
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
  // The target is reached again, by the same rule: what prepare saw may
  // have changed since. Everything after goes through the descriptor of the
  // target's directory and that of the new file: the directory may belong
  // to the product's user, who could otherwise swap a link in on the way or
  // at the temporary name between our steps, so that root would write,
  // chown and chmod another file.
  safe_path::Place place;
  safe_path::locate(target_, place);
  checkPlace(place);
  if (place.directory.reach != safe_path::Reach::kFound) {
    throw error(4, 2, 2, 2) << boost::format(message("err_stat_file")) % target_ %
                                   system_error_text(place.directory.error);
  }
  const int dir = place.directory.node.get();
  const std::string base = fileops::dirname(target_) + "/";
  std::string name;
  Descriptor file;
  for (int attempt = 0; attempt < 100 && !file.valid(); ++attempt) {
    char suffix[7];
    if (!random_suffix(suffix)) break;
    name = std::string("update") + suffix;
    file.reset(::openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.valid() && errno != EEXIST) break;
  }
  if (!file.valid()) throw replaceError("Can't generate unique file name with mkstemp: ", errno);
  const std::string temporary = base + name;
  try {
    fileops::copy_file_synced(localPath, file.get(), temporary);

    // An id left unset is that of the target as reached (what an allowed
    // link names), so a replaced file keeps its owner and group; a new file
    // stays root's.
    int owner = owner_;
    int group = group_;
    if (place.entry.reach == safe_path::Reach::kFound) {
      if (owner == -1) owner = static_cast<int>(place.entry.status.st_uid);
      if (group == -1) group = static_cast<int>(place.entry.status.st_gid);
    }
    if ((owner != -1 || group != -1) &&
        ::fchown(file.get(), static_cast<uid_t>(owner), static_cast<gid_t>(group)) != 0) {
      throw replaceError("Can't change file ownership for " + temporary + ": ", errno);
    }
    if (::fchmod(file.get(), static_cast<mode_t>(mode_) & 07777) != 0) {
      throw replaceError("Can't change file mode for " + temporary + ": ", errno);
    }
    if (const int err = file.close()) throw replaceError("Can't close " + temporary + ": ", err);
    // The rename replaces the name in the directory reached, whatever
    // stands there now, without following it.
    if (::renameat(dir, name.c_str(), dir, place.name.c_str()) != 0) {
      throw replaceError("Can't overwrite " + target_ + ": ", errno);
    }
  } catch (...) {
    removeTemporaryFile(dir, name, temporary);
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
