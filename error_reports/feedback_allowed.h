#ifndef ZIRADIZI_ERROR_REPORTS_FEEDBACK_ALLOWED_H
#define ZIRADIZI_ERROR_REPORTS_FEEDBACK_ALLOWED_H

// Whether the loaded build descriptions allow error-report feedback at all
// (their "send_feedback"). Process-wide, false at start; the build loader
// sets it when it finishes loading the selected releases, and the
// error-report consent reads it.

void setFeedbackAllowed(bool allowed);
bool isFeedbackAllowed();

#endif
