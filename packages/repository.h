#ifndef ZIRADIZI_PACKAGES_REPOSITORY_H
#define ZIRADIZI_PACKAGES_REPOSITORY_H

// `Repository`: every known package of every registered source, with the
// indexes that the resolver and the installers look packages up in.
//
// This build holds only the interface the driver calls; the package model
// and its indexes are not part of it yet, so creating a repository fails
// with "Repository is not available in this build.".

class Repository {
 public:
  // Creates the empty package repository.
  Repository();
  virtual ~Repository();
  Repository(const Repository&) = delete;
  Repository& operator=(const Repository&) = delete;

  // Reads the brief package information of every registered source that has
  // not been read yet.
  void getBriefInfo();
};

#endif
