// The parameter files: the per-user settings file options.ini (saved for
// the next run) and the products' exported parameter files.
//
// options.ini is merged with the file already there (sections and entries
// this run does not own survive) and replaced atomically through a
// temporary file in the same directory, so a failure or a crash never
// leaves a truncated file. The exported files may hold passwords: each is
// created anew, 0600, where nothing stood before (an entry already at the
// path is refused, never written through, emptied or removed), and at the
// end only the very files this run created are removed.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <sstream>
#include <set>
#include <vector>

#include <boost/format.hpp>

#include "catalogue/build.h"
#include "core/error.h"
#include "components/component.h"
#include "components/param_manager.h"
#include "core/fileops.h"
#include "core/umask_scope.h"
#include "core/utils.h"
#include "log/log.h"
#include "log/posix_io.h"
#include "messages/messages.h"

namespace {

const char kSettingsName[] = ".ziradizi/options.ini";

bool isShownOnly(const Param& param) {
  return dynamic_cast<const ParamStatic*>(&param) != nullptr ||
         dynamic_cast<const ParamHidden*>(&param) != nullptr;
}

// "err_file_create" with the path, followed by the reason the system or
// this program gives, so that the report says why.
::error fileCreateError(const std::string& path, const std::string& reason) {
  return ::error(4, 1, 1, 2) << boost::format(Messages::getMessage("err_file_create")) % path << ": "
                             << reason;
}

// The refusal of an entry that stands at an exported file's path.
::error existingFileError(const std::string& path, const struct stat& status) {
  const std::string what = Messages::getMessage(S_ISLNK(status.st_mode)   ? "err_export_symlink"
                                                : S_ISREG(status.st_mode) ? "err_export_regular"
                                                                          : "err_export_other");
  LogStream(0) << "ERROR: "
               << (boost::format(Messages::getMessage("err_param_file_exists")) % path % what).str()
               << std::endl;
  return fileCreateError(
      path, (boost::format(Messages::getMessage("err_param_file_exists_reason")) % what).str());
}

// Every parameter below `param` (itself included), depth first.
void collectAll(const ParamPtr& param, std::vector<ParamPtr>& out) {
  out.push_back(param);
  if (const SubParams* branching = dynamic_cast<const SubParams*>(param.get())) {
    for (const std::string& value : branching->getBranchValues()) {
      for (const ParamPtr& nested : branching->getBranch(value)) collectAll(nested, out);
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// options.ini

void ParamManager::ParamFileSaver::visit(const ParamPtr& param) {
  if (isShownOnly(*param) || !param->Param::isSet() || param->behaviour != Param::REGULAR) return;
  const std::string product = param->getOwners().front()->getProductId();
  if (product.empty()) {
    LogStream(0) << "ERROR: ParamManager: param " << param->id << " without product ID"
                 << std::endl;
    return;
  }
  collected[product].push_back(param);
}

std::string ParamManager::ParamFileSaver::content(
    const Settings& old, const std::map<std::string, std::vector<std::string> >& neverSaved) const {
  std::set<std::string> products;
  for (const auto& section : collected) products.insert(section.first);
  for (const auto& section : old) products.insert(section.first);

  std::string out;
  for (const std::string& product : products) {
    std::string lines;
    std::set<std::string> written;
    const auto saved = collected.find(product);
    if (saved != collected.end()) {
      for (const ParamPtr& param : saved->second) {
        lines += param->id + "=" + quote_string(param->getValue()) + "\n";
        written.insert(param->id);
      }
    }
    const auto oldSection = old.find(product);
    if (oldSection != old.end()) {
      const auto secret = neverSaved.find(product);
      for (const auto& entry : oldSection->second) {
        if (written.count(entry.first) != 0) continue;
        if (secret != neverSaved.end() &&
            std::find(secret->second.begin(), secret->second.end(), entry.first) !=
                secret->second.end()) {
          continue;
        }
        lines += entry.first + "=" + quote_string(entry.second) + "\n";
      }
    }
    if (lines.empty()) continue;
    out += "[" + product + "]\n" + lines + "\n\n\n";
  }
  return out;
}

void ParamManager::saveToFile() {
  saved_ = true;
  try {
    UmaskScope mask(077);
    const std::string home = settingsHome();
    const std::string file = home + "/" + kSettingsName;
    const std::string dir = fileops::dirname(file);
    if (fileops::exists(dir) && !fileops::is_directory(dir)) {
      LogStream(0) << "ERROR: path " << dir << " exists, but it is not directory" << std::endl;
      return;
    }
    ParamFileSaver saver;
    accept(saver, nullptr, true);

    // The old file's entries, read with the options' own grammar from the
    // one opening of the file: what was found readable is what is read.
    Settings old;
    // A file that another user owns, or that others may change, is not
    // merged (read_own_file warns): the new file holds this run's entries.
    std::string oldText;
    const fileops::OwnFile oldRead = fileops::read_own_file(file, oldText);
    const bool fileExists = oldRead != fileops::OwnFile::kMissing;
    if (oldRead == fileops::OwnFile::kUnreadable) {
      LogStream(0) << "ERROR: "
                   << (boost::format(Messages::getMessage("err_fileread2")) % file % std::strerror(errno)).str()
                   << std::endl;
      return;
    }
    if (oldRead == fileops::OwnFile::kRead) {
      std::istringstream oldFile(oldText);
      if (ParamManager::settingsSource() == nullptr) {
        LogStream(0) << "ERROR: " << file << " is left unchanged: no reader of its format"
                     << std::endl;
        return;
      }
      try {
        old = ParamManager::settingsSource()->readSettingsFile(oldFile);
      } catch (const ::error& e) {
        LogStream(0) << "ERROR: "
                     << (boost::format(Messages::getMessage("err_settings_unreadable")) % file %
                         e.getMessages().back())
                            .str()
                     << std::endl;
        return;
      }
    }

    // Ids of this run's parameters that are never saved: an old entry with
    // such an id is dropped rather than kept.
    std::map<std::string, std::vector<std::string> > neverSaved;
    for (const ParamPtr& top : params) {
      std::vector<ParamPtr> all;
      collectAll(top, all);
      for (const ParamPtr& param : all) {
        if (!isShownOnly(*param) && param->behaviour == Param::REGULAR) continue;
        const std::string product = param->getOwners().front()->getProductId();
        neverSaved[product].push_back(param->id);
      }
    }

    if (saver.collected.empty()) {
      LogStream(3) << "ParamManager::ParamFileSaver::~ParamFileSaver: nothing to dump"
                   << std::endl;
    }
    const std::string content = saver.content(old, neverSaved);
    // Nothing to keep and no file yet: a run that saved no setting (a show
    // command or an early failure) leaves the home directory as it was.
    if (!fileExists && content.empty()) return;
    try {
      fileops::create_state_directory(home);
    } catch (const ::error& e) {
      LogStream(0) << "ERROR: " << e.getMessages().back() << std::endl;
      return;
    }
    if (!fileops::replace_file_atomically(file, content)) {
      LogStream(0) << "ERROR: "
                   << (boost::format(Messages::getMessage("err_file_create")) % kSettingsName)
                          .str()
                   << std::endl;
    }
  } catch (const ::error& e) {
    LogStream(0) << "ERROR: " << e.getText();
  }
}

// ---------------------------------------------------------------------------
// Exported parameter files

ParamManager::ParamFileExport::file_t::file_t(const std::string& product,
                                              const std::string& filePath)
    : productId(product), path(filePath) {
  if (path.empty()) {
    LogStream(3) << "DEBUG: ParamManager::ParamFileExport::file_t::file_t: no parameters file "
                    "for product "
                 << productId << ", nothing exported" << std::endl;
    return;
  }
  // The path is the build description's, so it may name any file: only a
  // file this run creates is written, and only such a file is removed at
  // the end. Nothing tells an earlier run's file from anybody else's (the
  // format carries no mark), so whatever stands at the path is refused.
  struct stat status;
  if (::lstat(path.c_str(), &status) == 0) throw existingFileError(path, status);
  // The export comes before any package has made the product's directories
  // (on a first installation): a missing directory is made, root's, 0755.
  const std::string dir = fileops::dirname(path);
  if (!dir.empty() && !fileops::exists(dir)) {
    // The directories that are missing, innermost first; each one made
    // gets 0755 whatever the umask, as the product's own would.
    std::vector<std::string> missing;
    for (std::string d = dir; !d.empty() && d != "/" && !fileops::exists(d); d = fileops::dirname(d)) {
      missing.push_back(d);
    }
    try {
      fileops::create_directory(dir);
    } catch (const ::error& e) {
      throw fileCreateError(path, e.getMessages().back());
    }
    // Through a descriptor that refuses a link: a name swapped in since the
    // creation is not what gets the mode.
    for (const std::string& made : missing) {
      const int dirFd = ::open(made.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (dirFd < 0 || ::fchmod(dirFd, 0755) != 0) {
        const int code = errno;
        if (dirFd >= 0) ::close(dirFd);
        throw fileCreateError(path, system_error_text(code));
      }
      ::close(dirFd);
    }
  }
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    const int code = errno;
    // Something took the name between the look and the creation.
    if (code == EEXIST && ::lstat(path.c_str(), &status) == 0) {
      throw existingFileError(path, status);
    }
    LogStream(0) << "ERROR: "
                 << (boost::format(Messages::getMessage("err_param_file_create")) % path %
                     system_error_text(code))
                        .str()
                 << std::endl;
    throw fileCreateError(path, system_error_text(code));
  }
  // The umask may have taken bits away; the owner alone reads and writes.
  struct stat opened;
  const bool known = ::fstat(fd_, &opened) == 0;
  if (!known || ::fchmod(fd_, 0600) != 0) {
    const int code = errno;
    ::close(fd_);
    fd_ = -1;
    // The new file goes, but nothing that took its name meanwhile.
    if (known && ::lstat(path.c_str(), &status) == 0 && status.st_dev == opened.st_dev &&
        status.st_ino == opened.st_ino) {
      ::unlink(path.c_str());
    }
    throw fileCreateError(path, system_error_text(code));
  }
  device = opened.st_dev;
  inode = opened.st_ino;
  opened_ = true;
  LogStream(3) << "DEBUG: ParamManager::ParamFileExport::file_t::file_t create " << fd_
               << std::endl;
}

ParamManager::ParamFileExport::file_t::~file_t() {
  LogStream(3) << "ParamManager::ParamFileExport::file_t::~file_t: o = " << fd_ << std::endl;
  if (fd_ >= 0) ::close(fd_);
}

void ParamManager::ParamFileExport::file_t::write(const std::string& line) {
  if (!opened_) return;
  if (fd_ < 0) throw fileCreateError(path, "the file is closed");
  const int code = write_all(fd_, line);
  if (code != 0) throw fileCreateError(path, system_error_text(code));
}

void ParamManager::ParamFileExport::file_t::close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) throw fileCreateError(path, system_error_text(errno));
}

void ParamManager::ParamFileExport::visit(const ParamPtr& param) {
  if (!param->Param::isSet()) return;
  const RkComponent* owner = param->getOwners().front().get();
  const std::string product = owner->getProductId();
  boost::shared_ptr<file_t> file;
  for (const boost::shared_ptr<file_t>& candidate : files) {
    if (candidate->productId == product) {
      file = candidate;
      break;
    }
  }
  if (!file) {
    file.reset(new file_t(product, owner->build->parametersFile()));
    files.push_back(file);
  }
  LogStream(3) << "DEBUG: export to file param " << param->id << "="
               << param->loggable(quote_string(param->value)) << std::endl;
  LogStream(3) << " file " << file->path << std::endl;
  file->write(param->id + "=" + quote_string(param->value) + "\n");
}

void ParamManager::ParamFileExport::close() {
  for (const boost::shared_ptr<file_t>& file : files) file->close();
}

std::vector<std::string> ParamManager::ParamFileExport::getFileNames() const {
  std::vector<std::string> names;
  for (const boost::shared_ptr<file_t>& file : files) names.push_back(file->path);
  return names;
}

void ParamManager::exportToFiles() {
  // The files of an earlier export in this run (an installation tried
  // again) are this run's own: they go, and the export creates them anew.
  removeExportedFiles();
  exportedFiles.clear();
  ParamFileExport exporter;
  auto record = [&]() {
    for (const boost::shared_ptr<ParamFileExport::file_t>& file : exporter.files) {
      if (!file->opened()) continue;
      exportedFiles.push_back(file->path);
      exported_.push_back(ExportedFile{file->path, file->device, file->inode});
    }
  };
  try {
    accept(exporter, nullptr, true);
    exporter.close();
  } catch (...) {
    record();
    throw;
  }
  record();
}

void ParamManager::removeExportedFiles() {
  for (const ExportedFile& file : exported_) {
    struct stat status;
    if (::lstat(file.path.c_str(), &status) != 0) continue;
    if (!S_ISREG(status.st_mode) || status.st_dev != file.device || status.st_ino != file.inode) {
      LogStream(1) << (boost::format(Messages::getMessage("warn_param_file_replaced")) % file.path)
                          .str()
                   << std::endl;
      continue;
    }
    try {
      fileops::remove(file.path);
    } catch (const ::error& e) {
      LogStream(0) << e.getText();
    }
  }
  exported_.clear();
}
