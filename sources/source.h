#ifndef ZIRADIZI_SOURCES_SOURCE_H
#define ZIRADIZI_SOURCES_SOURCE_H

// `Source`: a package source registered in the `Repository`. This build
// holds only the base that the driver keeps pointers to.

class Source {
 public:
  Source() = default;
  virtual ~Source();
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
};

#endif
