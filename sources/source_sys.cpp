#include "sources/source_sys.h"

Source::~Source() = default;

SourceSysPkg::SourceSysPkg(Repository* /*repository*/) {}

SourceSysDeb::SourceSysDeb(Repository* /*repository*/) {}

SourceSysRPM::SourceSysRPM(Repository* /*repository*/) {}
