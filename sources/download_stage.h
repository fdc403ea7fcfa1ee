#ifndef ZIRADIZI_SOURCES_DOWNLOAD_STAGE_H
#define ZIRADIZI_SOURCES_DOWNLOAD_STAGE_H

// The download stage of an installation.

#include "packages/package.h"

// Progress stage 3 with one step per package of a remote source; each such
// package is downloaded by its source and set to stage 1 in the live
// ProductsProgress. Local and source-less packages are passed over.
// Download failures and cancellation pass on.
void downloadPackages(const cpkgs_t& packages);

#endif
