/*
 * Prints a status and message as plain text or as an XML status document. The constructors mask
 * URL passwords before storing the message, so both forms show only the masked text. put() chooses
 * the form from the static xml_output, and putXml() builds the document, with a payload when a
 * subclass passes one.
 */
#include "services/reporter.h"

#include <tinyxml.h>

#include <iostream>

#include "log/url_mask.h"

bool Reporter::xml_output = false;
std::string Reporter::status_prefix;

Reporter::Reporter(int status, const std::string& message, const char* errorClass)
    : status_(status),
      message_(maskUrlPasswords(message)),
      error_class_(errorClass != nullptr ? errorClass : "") {}

// The null check comes first because building a std::string from a null pointer is undefined. The
// error class stays empty, so no error_class attribute is written.
Reporter::Reporter(int status, const char* message)
    : status_(status), message_(maskUrlPasswords(message != nullptr ? message : "")) {}

Reporter::~Reporter() = default;

std::ostream& Reporter::put(std::ostream& out) const {
  if (xml_output) {
    if (status_ == STATUS_ERROR) std::cerr << "ERROR: " << message_ << '\n';
    return putXml(out);
  }
  switch (status_) {
    case STATUS_ERROR:
      out << "\nERROR: ";
      break;
    case STATUS_BUSY:
      out << "\nBUSY: ";
      break;
    default:
      out << "\n";
      break;
  }
  out << message_ << std::endl;
  return out;
}

std::ostream& Reporter::putXml(std::ostream& out, const TiXmlNode* payload) const {
  TiXmlDocument document;
  // LinkEndChild takes ownership, so the document frees both the declaration and the root when it
  // goes out of scope.
  document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", "yes"));
  auto* root = new TiXmlElement("ziradizi");
  document.LinkEndChild(root);

  std::string status = status_prefix;
  switch (status_) {
    case STATUS_OK:
      status += "ok";
      break;
    case STATUS_ERROR:
      status += "error";
      break;
    case STATUS_BUSY:
      status += "busy";
      break;
    default:
      break;
  }
  root->SetAttribute("status", status);
  // The message goes into "error_message" whatever the status (an ok report
  // "Installation started" carries it there too); the class only with it.
  if (!message_.empty()) {
    root->SetAttribute("error_message", message_);
    if (!error_class_.empty()) root->SetAttribute("error_class", error_class_);
  }
  // InsertEndChild clones the payload, unlike LinkEndChild, so the caller keeps its own and may
  // build it on the stack.
  if (payload != nullptr) root->InsertEndChild(*payload);

  // TinyXML's stream form: no indentation and no line breaks between nodes.
  out << document << std::endl;
  return out;
}

void printReport(const Reporter& report) { report.put(std::cout); }
