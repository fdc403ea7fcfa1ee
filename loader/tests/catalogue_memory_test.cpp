// Loading the fixture catalogue over and over in one process holds memory
// steady: every record, build description and package a load creates is
// freed when the run's objects go.

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include <gtest/gtest.h>

#include "core/tests/test_support.h"
#include "loader/tests/loader_test_support.h"
#include "log/log.h"

#ifndef ZIRADIZI_FIXTURE_UPDATE_SOURCE
#error "ZIRADIZI_FIXTURE_UPDATE_SOURCE must name tests/fixtures/update-source"
#endif

namespace {

using loader_test::LoaderRun;

// The resident set of the process in bytes (/proc/self/statm), less the
// body of the notification mail: the log keeps every line of levels 0 and 1
// for that mail as long as the process runs (one run in the program), and a
// thousand loads write a thousand runs' worth of them.
long residentBytes() {
  std::ifstream statm("/proc/self/statm");
  long sizePages = 0;
  long residentPages = 0;
  statm >> sizePages >> residentPages;
  return residentPages * ::sysconf(_SC_PAGESIZE) - static_cast<long>(Log::getMailText().size());
}

// One load as a flow makes it: the catalogue read, both products selected,
// the releases, the backup addon and their build descriptions loaded and
// committed, then everything destroyed.
void loadFixtureCatalogue() {
  LoaderRun run(ZIRADIZI_FIXTURE_UPDATE_SOURCE, Opsys("Linux", "Debian", "12", "x86_64", ""));
  run.select("TARVO_9_3_0");
  run.select("PC_10_1_0", Release::MODE_UPDATE);
  run.load();
  ASSERT_EQ(run.loader->loadedBuilds.size(), 3u);
}

TEST(CatalogueMemory, AThousandLoadsHoldTheResidentSetWithinFivePercentOfTheTenth) {
  // Freed blocks wait in the sanitizer's quarantine, so the resident set
  // grows whatever the program frees; the leak check of the sanitized run
  // reports what a load would leave behind.
  if (core_test::kAddressSanitizer) GTEST_SKIP() << "the resident set is not a measure under AddressSanitizer";
  // The log is open, as in a run: until it is, the log keeps its text in
  // memory.
  const core_test::LogTail openTheLog;
  for (int i = 0; i < 10; ++i) loadFixtureCatalogue();
  const long afterTenth = residentBytes();
  for (int i = 10; i < 1000; ++i) loadFixtureCatalogue();
  const long afterLast = residentBytes();

  std::printf("resident after the 10th load: %ld bytes, after the 1000th: %ld bytes\n",
              afterTenth, afterLast);
  ASSERT_GT(afterTenth, 0);
  EXPECT_LE(afterLast, afterTenth + afterTenth / 20)
      << "after the 10th load: " << afterTenth << " bytes, after the 1000th: " << afterLast;
}

}  // namespace
