#include "sources/source_sys.h"

#include "common/not_available.h"

Source::~Source() = default;

SourceSysPkg::SourceSysPkg(Repository* /*repository*/) { not_available("SourceSysPkg"); }

SourceSysDeb::SourceSysDeb(Repository* /*repository*/) { not_available("SourceSysDeb"); }

SourceSysRPM::SourceSysRPM(Repository* /*repository*/) { not_available("SourceSysRPM"); }
