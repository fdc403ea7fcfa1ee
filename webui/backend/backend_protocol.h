#ifndef ZIRADIZI_WEBUI_BACKEND_BACKEND_PROTOCOL_H
#define ZIRADIZI_WEBUI_BACKEND_BACKEND_PROTOCOL_H

// BackendProtocol: the back end's answer document and the readers that every
// request reader shares.
//
// The answer is `<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>`
// and one root `ziradizi` whose first attribute is `status`: "ok" at the
// start, replaced by the last status written ("warning", "error",
// "bad_page", "bad_values", "prepare_self_upgrade", "start_self_upgrade").
// Children are appended in the order of the calls. No text here goes
// through the message catalogue.
//
// The command loop owns one BackendProtocol, starts a fresh answer before
// each request, lets the command fill it and hands answerRoot() to the
// transport. Only the loop's thread uses it.

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/releases_compat.h"
#include "core/tinybind.h"
#include "updates/products_progress/products_progress.h"

class BuildManager;
class ComponentManager;
class RkComponent;
class TiXmlDocument;

// The bytes in base64 (RFC 4648's alphabet), as the answers carry them: CR LF
// after every 76 characters, also at the very end when the last full group
// fills a line; the padding of a final partial group follows without a line
// break.
std::string base64Lines(const unsigned char* data, std::size_t size);

class BackendProtocol {
 public:
  // One product's advice of the compatibility check: its `bestwith`
  // entries are the releases of other products it would rather go with.
  using CompatibilityEntry = ReleasesCompatibilityChecker::BestWithRecord;
  // A component and a component it requires.
  using DependencyPair = std::pair<RkComponent*, RkComponent*>;

  BackendProtocol();
  ~BackendProtocol();
  BackendProtocol(const BackendProtocol&) = delete;
  BackendProtocol& operator=(const BackendProtocol&) = delete;

  // Replaces the answer by a fresh one with status "ok".
  void startAnswer();
  // The answer for the transport; without one, an internal error.
  TiXmlDocument& answerRoot();
  // The root `ziradizi`; an internal error without an answer or a root.
  tinybind::Element rootElement();

  // Leaves the answer as it is.
  void sendOk();
  // Logs "BackendProtocol::sendError: <message>" at level 3 and sets
  // `status` "error", `error_message` and `error_class`, in this order
  // (values replaced in place when already set).
  void sendError(const std::string& message, const std::string& errorClass);
  // Appends `page id="<id>"`; the status stays.
  void sendPage(const std::string& id);
  // Sets `status` "bad_page", then appends `page id="<id>"`.
  void sendBadPage(const std::string& id);
  void sendPrepareSelfUpgrade();
  void sendStartSelfUpgrade();
  // Appends `data encoding="base64"` holding base64Lines of the bytes; no
  // bytes is an internal error.
  void sendData(const std::vector<unsigned char>& bytes);
  // Appends `log` holding the text.
  void sendLog(const std::string& text);
  // Appends `warning` holding the text and sets `status` "warning".
  void setWarningStatus(const std::string& text);
  // Sets `status` "warning" and appends `bestwith_info`: per entry a
  // `product` (id, description = the product's name, version) holding one
  // `bestwith` (id, description, version, instead_of) per recommendation.
  // An empty list still appends the empty element.
  void sendCompatibilityWarnings(const std::vector<CompatibilityEntry>& entries);
  // Sets `status` "warning" and appends `dependencies_info`: one `component`
  // (id = name, description = title) per component, in the order of its
  // first pair, holding one `requires` (id, description) per pair.
  void sendDependencyWarnings(const std::vector<DependencyPair>& pairs);

  // The installation's progress (progress_document.cpp): appends `products`
  // and `console` (holding `console`). Per entry of the live
  // ProductsProgress a `product` (id, name, action, version of its release)
  // with one `progress`: `status` (by the entry's state while the job runs:
  // 0 "waiting", 1 "started", 2 "in_progress", 3 "completed", -10000
  // "failed", any other none and a level-0 line "ERROR: Internal error:
  // product progress state=<n>"; once it has finished "completed" or
  // "failed" by its outcome), then `percentage`. Before any figures, one
  // `product` per selected release of the catalogue with a selected
  // component, its `progress` with `percentage` "0" first, then `status`
  // ("waiting" while the job runs). No live ProductsProgress, or no
  // catalogue or component tree when they are needed, is an internal error.
  void sendProgress(const std::string& console, bool finished, bool succeeded,
                    const BuildManager* catalogue, const ComponentManager* components);
  // The same over given figures (in place of the live ProductsProgress's).
  void sendProgress(const std::vector<ProductsProgress::ReleaseProgress>& entries,
                    const std::string& console, bool finished, bool succeeded,
                    const BuildManager* catalogue, const ComponentManager* components);

  // The `size` of the request's `command`: a missing `command` throws
  // tinybind::notfound, a missing or empty `size` is an internal error, and
  // a size that is not a number raises "err_non_digit" (string_to_int).
  static int parseLogSize(const tinybind::ConstElement& request);
  // The boolean attribute `name`: exactly "true" or "yes", "false" or "no";
  // anything else, or a missing attribute, throws tinybind::err code 1.
  static bool parseBool(const tinybind::ConstElement& element, const std::string& name);

 private:
  std::unique_ptr<TiXmlDocument> answer_;
};

#endif
