#ifndef ZIRADIZI_PACKAGES_SOURCE_H
#define ZIRADIZI_PACKAGES_SOURCE_H

// `Source`: a package source. It feeds packages into one `Repository` and,
// where its packages live on the update source, fetches their files before
// installation. The concrete sources (installed system packages, product
// builds, additional sources) live in sources/; the base lives here because
// the repository drives it.
//
// A source registers itself in its repository when it is constructed and,
// when it is destroyed, withdraws itself together with every package it
// contributed (those packages get type 'z', leave the repository's list and
// lose their source pointer). The repository must outlive its sources; a
// repository destroyed first detaches its sources, whose destruction then
// touches nothing.
//
// Reading has two levels, each run at most once per source object until it
// succeeds: the brief read (the package list) and the full read (what the
// resolver needs on top of it). The flags live in the source, so copies of a
// repository share them.
//
// Ownership: the creator owns the source; the repository keeps a plain
// pointer and never deletes it. Packages a source adds record it as their
// source (not owned).

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>

class Package;
class Repository;

class Source {
 public:
  // Registers the source in `repository` (which must not be null and must
  // outlive the source). Both read flags are false.
  explicit Source(Repository* repository);
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  // Virtual operations, in this order.
  // Unregisters the source and withdraws all its packages (removePackages).
  virtual ~Source();
  // Makes the package's file available locally and stores the local path as
  // the package's file name. Default: nothing (the file is already local).
  virtual void downloadPackage(Package* package);
  // Whether the source's packages must be downloaded before installation.
  // Default: false.
  virtual bool isRemote() const;
  // The source's name for log lines. Default: "Package_source_" followed by
  // the object's address ("0x..."), so two sources print two names.
  virtual void printName(std::ostream& out) const;
  // The brief read: adds the packages with names, versions, architectures
  // and times.
  virtual void doGetBrief() = 0;
  // The full read: adds (or replaces brief records by) packages with their
  // requirements, provides, file lists, conflicts and obsoletes.
  virtual void doGetFull() = 0;

  // The installed version of one package asked from the system's package
  // tool directly, for Repository::getPkgVersionFromSystemDirectly. Only
  // the sources of installed rpm and dpkg packages answer
  // (answersSystemVersionQuery true); the default answers "". Must not
  // throw: a package that is not installed, or a failing tool, gives "".
  virtual bool answersSystemVersionQuery() const;
  virtual std::string getPkgVersionFromSystemDirectly(const std::string& name) const;

  // Runs doGetBrief unless the brief read has completed, then sets the
  // flag. When doGetBrief throws, the flag stays unset and the packages of
  // this source that the failed read had appended to the repository's list
  // are withdrawn (so that the retry does not double them); the error passes
  // on.
  void getBrief();
  // getBrief when the brief read has not completed, then doGetFull unless
  // the full read has completed, then sets that flag. A throwing doGetFull
  // leaves the flag unset and withdraws nothing (a full read may replace
  // brief records in place; sources whose full read only appends withdraw
  // through withdrawOnFailure).
  void getFull();
  // Every package of the repository's list whose source is this one gets
  // type 'z' and leaves the list (Repository::removeDeletedPackages). The
  // packages stay alive and keep their source pointer; the read flags are
  // unchanged.
  void removePackages();

  bool isBriefRead() const { return briefRead_; }
  bool isFullRead() const { return fullRead_; }
  // The repository the source feeds; null once that repository was
  // destroyed.
  Repository* getRepository() const { return repository_; }

 protected:
  // For sources that read again from scratch (refresh): sets the flags.
  void setReadState(bool briefRead, bool fullRead) {
    briefRead_ = briefRead;
    fullRead_ = fullRead;
  }
  // Runs `read`, a read that only appends to the repository's list. When it
  // throws, this source's packages that it had appended are withdrawn from
  // the list (so that a retry does not double them) and the error passes on.
  // Packages listed before the read are not touched.
  void withdrawOnFailure(const std::function<void()>& read);

 private:
  friend class Repository;

  // The size of the repository's list before a read, and the withdrawal of
  // this source's packages appended after that mark.
  std::size_t readMark() const;
  void withdrawSince(std::size_t mark);

  Repository* repository_;
  bool briefRead_ = false;
  bool fullRead_ = false;
};

// Source::printName.
std::ostream& operator<<(std::ostream& out, const Source& source);

#endif
