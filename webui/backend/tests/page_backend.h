#ifndef ZIRADIZI_WEBUI_BACKEND_TESTS_PAGE_BACKEND_H
#define ZIRADIZI_WEBUI_BACKEND_TESTS_PAGE_BACKEND_H

// A web back end in the test process for the commands of the releases,
// components and parameters pages: the real command loop in a thread of
// its own over a scratch socket, fresh options over a scratch home and
// target, an update source directory, an empty repository of installed
// packages, the OS fixed through the overrides, the feedback consent in a
// scratch directory, and every configurator made by the test's maker. The
// test thread sends one request per connection and reads the answer.
//
// No installation job may start here: the scripts of the fixture packages
// would run on the machine.

#include <tinyxml.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "core/tests/test_support.h"
#include "driver/services/factories.h"
#include "webui/backend/web_backend.h"

namespace page_test {

class PageBackend {
 public:
  // `sourceDirectory` holds products.inf3; the system is Linux `vendor`
  // `version` on `arch`.
  PageBackend(const std::string& sourceDirectory, const std::string& vendor,
              const std::string& version, const std::string& arch);
  ~PageBackend();
  PageBackend(const PageBackend&) = delete;
  PageBackend& operator=(const PageBackend&) = delete;

  // Before start(): every configurator the back end chooses comes from
  // `maker` (null for none).
  void setConfiguratorMaker(ConfiguratorMaker maker);
  // Before start(): "--skip-cleanup".
  void setSkipCleanup(bool skip);

  // Runs the loop in its thread and waits until it listens.
  void start();
  // One request; the answer's text without its length line.
  std::string exchange(const std::string& document);
  // The request of one command with the attributes and child elements
  // given as XML text (`attributes` inside `command`, `children` after it).
  std::string ask(const std::string& command, const std::string& attributes = "",
                  const std::string& children = "");
  // Sends "exit" and waits for the loop's end; rethrows what ended it.
  void stop();

  // The back end; its state may be read only before start() and after
  // stop().
  WebBackend& backend() { return *backend_; }
  const std::string& home() const { return home_.path(); }
  const std::string& target() const { return target_; }

 private:
  core_test::TempDir home_;
  core_test::TempDir scratch_;
  std::string target_;
  std::string socket_;
  std::unique_ptr<WebBackend> backend_;
  std::thread loop_;
  std::exception_ptr ended_;
  ConfiguratorMaker previousMaker_;
};

// The root of an answer document; a document that does not parse fails
// the test and gives an empty element.
class Answer {
 public:
  explicit Answer(const std::string& text);
  const TiXmlElement& root() const { return *root_; }
  // The root's attribute, "" when absent.
  std::string status() const { return attribute(root(), "status"); }
  std::string message() const { return attribute(root(), "error_message"); }
  std::string errorClass() const { return attribute(root(), "error_class"); }
  // The first child element of that name below the root (any depth), or
  // null.
  const TiXmlElement* find(const std::string& name) const;
  static std::string attribute(const TiXmlElement& element, const char* name);

  const std::string text;

 private:
  TiXmlDocument document_;
  TiXmlElement* root_;
  TiXmlElement empty_{"none"};
};

}  // namespace page_test

#endif
