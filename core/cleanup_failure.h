#ifndef ZIRADIZI_CORE_CLEANUP_FAILURE_H
#define ZIRADIZI_CORE_CLEANUP_FAILURE_H

// For the handler of a clean-up that runs while another failure is on its
// way up (an undo before a rethrow): the clean-up's own exception is only
// logged, so that the failure reported stays the first one.

// Call inside a catch block: logs at level 1 "Warning: <what> failed: "
// followed by the caught exception's text (an `error`'s full text, a
// std::exception's what(), nothing for anything else). Never throws.
void log_cleanup_failure(const char* what) noexcept;

#endif
