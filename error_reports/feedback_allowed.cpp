#include "error_reports/feedback_allowed.h"

#include <atomic>

namespace {

// Written by the loading thread, read by whichever thread reports an error.
std::atomic<bool> feedbackAllowed{false};

}  // namespace

void setFeedbackAllowed(bool allowed) { feedbackAllowed = allowed; }

bool isFeedbackAllowed() { return feedbackAllowed; }
