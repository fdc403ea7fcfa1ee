/*
 * Drives the two read levels of a package source and takes its packages back out of the
 * repository. A full read passes through the brief read first, and each flag is set only after its
 * read returns, so a throw leaves that level open for a retry. Withdrawal marks packages with type
 * 'z', then has the repository drop them in one sweep.
 */
#include "packages/source.h"

#include "packages/package.h"
#include "packages/repository.h"

Source::Source(Repository* repository) : repository_(repository) {
  repository_->registerSource(this);
}

Source::~Source() {
  if (repository_ != nullptr) repository_->unregisterSource(this);
}

void Source::downloadPackage(Package* /*package*/) {}

bool Source::isRemote() const { return false; }

void Source::printName(std::ostream& out) const {
  out << "Package_source_" << static_cast<const void*>(this);
}

bool Source::answersSystemVersionQuery() const { return false; }

std::string Source::getPkgVersionFromSystemDirectly(const std::string& /*name*/) const { return ""; }

void Source::getBrief() {
  if (briefRead_) return;
  withdrawOnFailure([this] { doGetBrief(); });
  briefRead_ = true;
}

void Source::getFull() {
  if (!briefRead_) getBrief();
  if (fullRead_) return;
  doGetFull();
  fullRead_ = true;
}

void Source::removePackages() {
  if (repository_ == nullptr) return;
  for (Package* package : repository_->pkgList()) {
    if (package->getSource() == this) package->setType('z');
  }
  repository_->removeDeletedPackages();
}

void Source::withdrawOnFailure(const std::function<void()>& read) {
  // The mark is a list position: with 10 packages listed and 3 appended before the throw, only
  // indexes 10 to 12 are examined.
  const std::size_t mark = readMark();
  try {
    read();
  } catch (...) {
    withdrawSince(mark);
    throw;
  }
}

std::size_t Source::readMark() const {
  return repository_ == nullptr ? 0 : repository_->pkgList().size();
}

void Source::withdrawSince(std::size_t mark) {
  if (repository_ == nullptr) return;
  const Repository::pkgs_t& list = repository_->pkgList();
  bool any = false;
  for (std::size_t i = mark; i < list.size(); ++i) {
    if (list[i]->getSource() == this) {
      list[i]->setType('z');
      any = true;
    }
  }
  // Removal waits until the loop is over, so the indexes stay valid while packages are being
  // marked.
  if (any) repository_->removeDeletedPackages();
}

std::ostream& operator<<(std::ostream& out, const Source& source) {
  source.printName(out);
  return out;
}
