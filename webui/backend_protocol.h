#ifndef ZIRADIZI_WEBUI_BACKEND_PROTOCOL_H
#define ZIRADIZI_WEBUI_BACKEND_PROTOCOL_H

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
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/releases_compat.h"
#include "core/products_progress.h"
#include "core/tinybind.h"
#include "sources/downloader.h"

class BuildManager;
class ComponentManager;
class FileFetcher;
class ParamManager;
class Release;
class RkComponent;
class TiXmlDocument;
class TiXmlElement;
struct PortsConfiguration;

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
  // `status` "error", `error_message` (the message with its URL passwords
  // masked, maskUrlPasswords of log/url_mask.h) and `error_class`, in this
  // order (values replaced in place when already set).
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

  // ---- Releases, preferences, locale and icons (releases_document.cpp)

  // What the preferences page edits. The caller fills it with the current
  // settings; parsePreferences changes it in place.
  struct Preferences {
    std::string source;
    std::string target;
    Downloader::Proxy proxy;
    std::string portsMode;  // "system", "product", "custom" or ""
    std::string portsTarball;
    std::string cvsupHost;
    std::string distfiles;
    std::string portsDir;
  };

  // One `product` of a product selection.
  struct ProductSelection {
    std::string productId;
    std::string releaseId;
    std::string installationType;
    bool customize = false;
  };

  struct IconRequest {
    std::string productId;
    bool enabled = false;
  };

  // A text stream bound to a request element: when it ends, an `error`
  // child holding what was written is appended to that element.
  class ElementErrorStream {
   public:
    explicit ElementErrorStream(const tinybind::Element& element) : element_(element) {}
    ~ElementErrorStream();
    ElementErrorStream(const ElementErrorStream&) = delete;
    ElementErrorStream& operator=(const ElementErrorStream&) = delete;

    template <typename T>
    ElementErrorStream& operator<<(const T& value) {
      text_ << value;
      return *this;
    }

   private:
    tinybind::Element element_;
    std::ostringstream text_;
  };

  // Appends `products`: one `product` per run of consecutive releases of one
  // product (name, id, current_version when installed, selected="true" when
  // one of its releases is), with `product_site` and `releases`; each
  // release with a build for this system as `release` (id, version, name,
  // selected, action, num_of_not_installed_components for the installed
  // one, details_url) holding its installation types. A release whose build
  // description cannot be read is left out with a level-0 line.
  // customer_feedback_required="true" while the consent is unknown.
  void sendReleases(const BuildManager& catalogue, const FileFetcher& fetcher);
  // Appends `installation_types` to `release`: the types of the release's
  // best build's description, then "Full" and "Custom". Errors pass on.
  void sendInstallationTypes(TiXmlElement& releaseElement, const Release& release,
                             const FileFetcher& fetcher, bool selfUpgradeEnabled);
  // Appends `preferences`: `source` (type "tarvo" for the default update
  // server exactly, "local" for a path, else "mirror"), `proxy` (with
  // `auth user=... password_set=...`, never the password) and, when `ports`
  // is given, `ports`.
  void sendPreferences(const std::string& source, const std::string& target,
                       const Downloader::Proxy& proxy, const PortsConfiguration* ports);
  // Reads the sections present in the request's `preferences` into
  // `record`. A rejected section gets an `error` child in a copy of the
  // request's `preferences`; then the answer's status becomes "bad_values",
  // that copy is appended to it and the result is false. A mirror, a proxy
  // host or a ports archive given as a URL with a blank or a control
  // character in its user information is rejected so, echoed with its
  // password masked. An empty or absent proxy password keeps the stored one
  // only for the same user. A port that is not a number passes
  // string_to_int's error on.
  bool parsePreferences(Preferences& record, const tinybind::ConstElement& preferences);
  // The `product` children of the request's required `products`; a
  // `customer_feedback_enabled` there is recorded (setFeedbackEnabled)
  // before any product is read.
  static std::vector<ProductSelection> parseProductSelection(const tinybind::ConstElement& request);
  // The `name` of the request's `locale` ("" when absent); no `locale` is
  // the internal-class error "Invalid 'set_locale' request: ...".
  static std::string parseLocale(const tinybind::ConstElement& request);
  // `prod_id` and the boolean `enabled` of the request's `command`.
  static IconRequest parseIconRequest(const tinybind::ConstElement& request);

  // ---- Components and parameters (components_document.cpp)

  // One `product` of a component selection: the chosen components' names.
  struct ComponentSelection {
    std::string productId;
    std::vector<std::string> components;
  };

  // product id -> setting id -> value.
  using ComponentParams = std::map<std::string, std::map<std::string, std::string> >;

  // Appends `products` with the component tree: per product (id, name,
  // action) its `components`, holding `component`, `group` and
  // `alternative_components` elements in walk order. The components of the
  // products in `leftOut` are not written (their groups are). A null
  // manager is an internal error.
  void sendComponents(const ComponentManager* components, const std::vector<std::string>& leftOut);
  static std::vector<ComponentSelection> parseComponentSelection(
      const tinybind::ConstElement& request);
  // Appends `products` with the parameters of the selected components:
  // each `setting` under its component's `settings` (or the product's, for
  // a parameter of several components). A secret parameter's `value` and
  // `default` are empty and it carries `value_set`. A parameter whose last
  // value was rejected makes the status "bad_values" and carries `error`.
  // A null manager is an internal error.
  void sendComponentParams(ParamManager* params);
  // The `setting` values of every `product` of the request's `products`; a
  // missing `products` or `settings` is an internal error.
  static ComponentParams parseComponentParams(const tinybind::ConstElement& request);

  // ---- Installation progress
  // The installation's progress (progress_document.cpp): appends `products`
  // (with `finished` "true" once the job has ended) and `console` (holding
  // `console`). Per entry of the live
  // ProductsProgress a `product` (id, name, action, and the version part of
  // its release's version: no epoch, no release) with one `progress`:
  // `status` (by the entry's state while the job runs:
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
