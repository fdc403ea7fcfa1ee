#ifndef ZIRADIZI_SOURCES_SOURCE_SYS_STD_H
#define ZIRADIZI_SOURCES_SOURCE_SYS_STD_H

// The version files of the standard products (the control panel Tarvo and
// the site builder Pagecrafter), which their own installation writes and the
// system's package tools do not know about.
//
// SourceSysStd's static readers (loader/source_sys_std_source.h) read the files at
// their fixed paths. The forms here read them below a root directory: the
// fixed path is appended to `root`, so "" means the machine's own files.

#include <string>

namespace std_product_version {

// The panel's version file, "/usr/local/trv/version".
extern const char* const kTarvoDir;
extern const char* const kTarvoFile;
// The site builder's version file.
extern const char* const kPagecrafterFile;

// "<first value>-<fourth value>" of the first line of the panel's version
// file; "" when the file cannot be opened. Fewer than four values raise
// "err_bad_prodverfile" (4, 1, 1, 3) naming the file.
std::string tarvo(const std::string& root);

// The first blank-delimited word of the site builder's version file; "" when
// the file is missing, empty or unreadable.
std::string pagecrafter(const std::string& root);

// The installed version of a standard product without its build part ("" when
// not installed or unknown). Product ids "tarvo" and "TARVO..." read the
// panel's file, "pagecrafter" the site builder's. A panel newer than 8.2.0
// counts as not installed when `osName` is "FreeBSD" (for the id "tarvo"
// only).
std::string product(const std::string& root, const std::string& productId,
                    const std::string& osName);

}  // namespace std_product_version

#endif
