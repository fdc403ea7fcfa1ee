#ifndef ZIRADIZI_SERVICES_REPORTER_H
#define ZIRADIZI_SERVICES_REPORTER_H

// Reporter: every answer the program gives on standard output.
//
// A report is printed either as short plain text for people or, when
// Reporter::xml_output is set ("--enable-xml-output"), as the one-line XML
// status document for programs that drive the installer:
//
//   <?xml version="1.0" encoding="UTF-8" standalone="yes" ?><ziradizi
//     status="<prefix>ok|error|busy" [error_message="..." [error_class="..."]]>
//     [payload]</ziradizi>
//
// (all on one line; the bytes, escaping included, are TinyXML's compact
// stream form). Subclasses carry a payload: they override put() and, in XML
// mode, call putXml() with their payload element.
//
// Reports are plain values: created on the stack, printed once, destroyed.

#include <ostream>
#include <string>

class TiXmlNode;

class Reporter {
 public:
  // Status codes. Other values are never produced; they print like ok in
  // text and with the bare prefix as the XML status.
  enum { STATUS_OK = 0, STATUS_ERROR = 1, STATUS_BUSY = 2 };

  // errorClass: the error class name as `error` gives it ("user",
  // "internal", ...), or null or "" for none. The message is kept with the
  // passwords of its URLs masked (maskUrlPasswords of log/url_mask.h): a
  // report may be read by whoever drives the installer.
  Reporter(int status, const std::string& message, const char* errorClass);
  // A report without an error class; a null message is empty.
  Reporter(int status, const char* message);
  virtual ~Reporter();

  // Prints the report. XML mode: an error report first writes "ERROR: " and
  // the message straight to std::cerr (whatever the log thresholds, so that a
  // person sees the failure while standard output carries XML), then the
  // status document without payload. Text mode: "\nERROR: msg", "\nBUSY: msg"
  // or "\nmsg", each ended with std::endl.
  virtual std::ostream& put(std::ostream& out) const;

  // Writes the XML status document of this report, followed by std::endl. A
  // copy of `payload`, when given, becomes the root element's only child.
  // Stream failures are ignored.
  std::ostream& putXml(std::ostream& out, const TiXmlNode* payload = nullptr) const;

  int getStatus() const { return status_; }
  const std::string& getMessage() const { return message_; }
  const std::string& getErrorClass() const { return error_class_; }

  // Set while the options are parsed, before any report is printed; never
  // reset during a run.
  static bool xml_output;
  // "install_" or "query_" (or empty), put before the XML status word.
  static std::string status_prefix;

 private:
  int status_;
  std::string message_;
  std::string error_class_;
};

// Prints the report on standard output.
void printReport(const Reporter& report);

#endif
