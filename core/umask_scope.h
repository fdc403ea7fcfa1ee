#ifndef ZIRADIZI_CORE_UMASK_SCOPE_H
#define ZIRADIZI_CORE_UMASK_SCOPE_H

// UmaskScope: sets the process's file-creation mask for a scope and puts the
// previous one back at its end, also when the scope is left by an exception.

#include <sys/stat.h>
#include <sys/types.h>

class UmaskScope {
 public:
  explicit UmaskScope(mode_t mask) : saved_(::umask(mask)) {}
  ~UmaskScope() { ::umask(saved_); }
  UmaskScope(const UmaskScope&) = delete;
  UmaskScope& operator=(const UmaskScope&) = delete;

 private:
  mode_t saved_;
};

#endif
