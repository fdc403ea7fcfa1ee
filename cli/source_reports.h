#ifndef ZIRADIZI_CLI_SOURCE_REPORTS_H
#define ZIRADIZI_CLI_SOURCE_REPORTS_H

// The answers about additional package sources:
//   AddSourceTypesReporter  "--show-additional-source-types": the source
//                           types that can be added on this OS;
//   AddSourcesReporter      "--show-additional-sources": the additional
//                           sources the options hold (type, priority, URL
//                           with its password masked; never the login or
//                           the password).
// Both are ok reports. Text form: left-aligned columns padded with blanks;
// XML form: the status document with a "sources" element of "source" rows.

#include <ostream>

#include "core/checked_pointer"
#include "services/options.h"
#include "services/reporter.h"

class AddSourceTypesReporter : public Reporter {
 public:
  AddSourceTypesReporter();
  ~AddSourceTypesReporter() override;

  std::ostream& put(std::ostream& out) const override;
};

class AddSourcesReporter : public Reporter {
 public:
  using SourceList = decltype(Options::additionalSources);

  // `sources`: the options' list, not owned; null fails when printed.
  explicit AddSourcesReporter(const SourceList* sources);
  ~AddSourcesReporter() override;

  std::ostream& put(std::ostream& out) const override;

 private:
  checked_pointer<const SourceList> sources_;
};

#endif
