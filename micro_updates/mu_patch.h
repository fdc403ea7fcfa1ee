#ifndef ZIRADIZI_MICRO_UPDATES_MU_PATCH_H
#define ZIRADIZI_MICRO_UPDATES_MU_PATCH_H

// A micro-update (patch) of an installed release and its items.
//
// A patch is an ordered list of items, each the replacement or creation of
// one file (`MUEntityFile`) or one shell command (`MUEntityCmd`). It is
// applied in two phases: `prepare` fetches every file's new content (nothing
// on the system changes), `apply` then applies the items in order. The
// micro-update manager prepares every due patch before it applies any.
//
// A file item replaces its target atomically: the new content is copied to
// a temporary file beside the target, given its owner, group and mode, and
// renamed over the target. A failure leaves the target as it was and
// removes the temporary file. The target's directory often belongs to the
// product's user, so the target is reached by the rule of core/safe_path.h
// (a link on the way, the target included, is followed only when root owns
// it or its owner owns what it names; a second name, a hard link, of another
// user's link or file put in a directory of the user's lends nothing) and
// the work is done through the descriptor of the directory reached: a link
// that the rule refuses, a second name of that kind at the target, or a
// check of the target that fails for another reason than a missing path,
// fails the item, and nothing is written, chowned or chmodded through it.
//
// Patch id, in log lines and error texts: <product id>-<product
// version>~patch<patch version as Version prints it>.
//
// Item states: 0 new, 1 prepared, 2 skipped, 3 applied.

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "core/version.h"

class FileFetcher;
class Installer;
class LogStream;
class Repository;
class RkComponent;
class error;
namespace safe_path {
struct Place;
}

class MUEntity {
 public:
  enum State : int { NEW = 0, PREPARED = 1, SKIPPED = 2, APPLIED = 3 };

  virtual ~MUEntity();
  virtual void prepare() = 0;
  virtual void apply() = 0;

  State state() const { return state_; }

 protected:
  State state_ = NEW;
};

// A shell command line ("/bin/sh -c"); its exit status is logged, never
// examined, so a failing command does not fail its patch. Once run it
// counts as applied. A cancel that stops the command ends the patch with the
// user-canceled error.
class MUEntityCmd : public MUEntity {
 public:
  explicit MUEntityCmd(const std::string& command);
  void prepare() override;
  void apply() override;

  const std::string& command() const { return command_; }

 private:
  std::string command_;
};

class MUEntityFile : public MUEntity {
 public:
  // Owner and group -1 (taken from the target when it exists), mode 0644.
  // The fetcher is not owned.
  MUEntityFile(const FileFetcher* fetcher, const std::string& sourcePath,
               const std::string& target, const std::string& md5, bool createNew);

  // Skipped (level-3 line) when the target is missing, or for create_new
  // when its directory is missing; otherwise fetches the content with its
  // MD5 (the fetcher's error passes on). A link on the way that the rule
  // refuses throws "err_mu_link_refused" with the target and the link; one
  // refused for the directory holding it, or a target that has more than
  // one name and stands in a directory of another owner (which lends
  // neither owner nor mode), "err_mu_second_name" with the target and that
  // name; a check that fails otherwise (a link loop: ELOOP) "err_stat_file"
  // with the target and the system's text, all (4, 2, 2, 2).
  void prepare() override;
  // Replaces the target with the prepared content; an item that was not
  // prepared is skipped. The target is reached again, with prepare's
  // failures; the others throw (4, 2, 2, 2). Every failure leaves the
  // target as it was.
  void apply() override;

  // Owner and group ids (-1: that of the target as reached, or unchanged for
  // a new file) and the mode of the new file.
  void setPermissions(int owner, int group, int mode);

  const std::string& sourcePath() const { return sourcePath_; }
  const std::string& localPath() const { return localPath_; }
  const std::string& target() const { return target_; }
  const std::string& md5() const { return md5_; }
  bool createNew() const { return createNew_; }
  int owner() const { return owner_; }
  int group() const { return group_; }
  int mode() const { return mode_; }

  // The programs that restore the SELinux context of a replaced file, the
  // first that exists being used: "/sbin/restorecon", "/usr/sbin/restorecon".
  // Test seam: another list (an empty one runs nothing); none restores the
  // fixed one.
  static void setRestoreconPaths(const std::vector<std::string>* paths);

 private:
  void replaceFile(const std::string& localPath);
  // Throws prepare's failures for a place of the target that the rule
  // refuses or whose check failed.
  void checkPlace(const safe_path::Place& place) const;

  const FileFetcher* fetcher_;
  std::string sourcePath_;
  std::string localPath_;
  std::string target_;
  std::string md5_;
  bool createNew_;
  int owner_ = -1;
  int group_ = -1;
  int mode_ = 0644;
};

class MUPatch {
 public:
  // The patch version text is parsed at once: an empty one throws
  // "err_empty_version".
  MUPatch(const std::string& productId, const std::string& productVersion,
          const std::string& patchVersion, const std::string& timestamp);

  void addEntity(const boost::shared_ptr<MUEntity>& entity);

  // Prepares the items in order; an item's error gets the new message
  // "error during prepare patch <id>" and ends the preparation.
  void prepare();
  // Applies the patch for the main component of its product, with the
  // running installer (may be null) and the package repository: under the
  // container agent only when the product's installed version is the
  // patch's product version. Items are applied in order; an item's error
  // gets the new message "can't apply patch <id>" and leaves the patch
  // unrecorded. Afterwards the summary line is logged and the patch is
  // recorded in the installed micro-updates file (MUInstalledDB).
  void apply(RkComponent* component, const Installer* installer, const Repository* repository);

  std::string id() const;
  const std::string& productId() const { return productId_; }
  const std::string& productVersion() const { return productVersion_; }
  const Version& version() const { return version_; }
  const std::string& timestamp() const { return timestamp_; }
  const std::vector<boost::shared_ptr<MUEntity>>& entities() const { return entities_; }

 private:
  std::string productId_;
  std::string productVersion_;
  Version version_;
  std::string timestamp_;
  std::vector<boost::shared_ptr<MUEntity>> entities_;
};

// The patch id in a log line, and on the newest message of an error.
void log_print(LogStream& log, const MUPatch& patch);
error& operator<<(error& e, const MUPatch& patch);

#endif
