// The releases, preferences, locale and icon parts of the answer documents
// and their request readers.

#include <tinyxml.h>

#include <boost/shared_ptr.hpp>
#include <memory>

#include "catalogue/build.h"
#include "catalogue/build_inf_file.h"
#include "catalogue/build_manager.h"
#include "catalogue/product.h"
#include "catalogue/release.h"
#include "core/error.h"
#include "package_tools/freebsd_ports/bsd_ports_configurator.h"
#include "core/fileops.h"
#include "core/opsys.h"
#include "core/split.h"
#include "core/utils.h"
#include "error_reports/error_report.h"
#include "log/log.h"
#include "sources/file_fetcher.h"
#include "sources/source_url.h"
#include "webui/backend_protocol.h"

namespace {

TiXmlElement* appendElement(TiXmlElement& parent, const char* name) {
  return parent.LinkEndChild(new TiXmlElement(name))->ToElement();
}

// Closes the open product of the releases answer: its releases go into it,
// and it goes into `products`.
void closeProduct(TiXmlElement& products, std::unique_ptr<TiXmlElement>& product,
                  std::unique_ptr<TiXmlElement>& releases) {
  // No product is open at the first release or in an empty catalogue. Both pointers are released
  // here and end up null, so sendReleases must create a new pair before it adds another release.
  if (!product) return;
  product->LinkEndChild(releases.release());
  products.LinkEndChild(product.release());
}

std::unique_ptr<TiXmlElement> productElement(const BuildManager& catalogue,
                                             const Product& product) {
  auto element = std::make_unique<TiXmlElement>("product");
  element->SetAttribute("name", product.name);
  element->SetAttribute("id", product.id);
  const std::string installed = catalogue.getInstalledVersion(product.id);
  if (!installed.empty()) element->SetAttribute("current_version", installed);
  if (catalogue.isProductSelected(product.id)) element->SetAttribute("selected", "true");
  if (!product.product_site.empty()) {
    appendElement(*element, "product_site")->SetAttribute("src", product.product_site);
  }
  return element;
}

std::unique_ptr<TiXmlElement> releaseElement(const Release& release) {
  auto element = std::make_unique<TiXmlElement>("release");
  element->SetAttribute("id", release.id);
  element->SetAttribute("version", release.version.getVersionPart());
  element->SetAttribute("name", release.name);
  if (release.selected) element->SetAttribute("selected", "true");
  element->SetAttribute("action", release.getUpdateModeWebName());
  // The count is sent for an installed release only; for others the attribute is absent rather
  // than 0.
  if (release.isInstalled()) {
    element->SetAttribute("num_of_not_installed_components",
                          std::to_string(release.not_installed_components.size()));
  }
  const std::string details = release.getLocalizedDetailsUrl();
  if (!details.empty()) element->SetAttribute("details_url", details);
  return element;
}

void appendType(TiXmlElement& types, const std::string& name, const std::string& description) {
  TiXmlElement* type = appendElement(types, "type");
  type->SetAttribute("name", name);
  type->SetAttribute("description", description);
}

// The record's proxy user and password for an `auth` section that is in
// use: a submitted password replaces the stored one; none keeps it only
// for the same user, so that one user's password never goes out under
// another user's name.
void readProxyAuth(const tinybind::ConstElement& auth, Downloader::Proxy& proxy) {
  // With user `u1` and a password stored, `u1` with an empty password keeps it, `u2` with an empty
  // password clears it, and a submitted password wins in both cases. The user is assigned last
  // because the comparison needs the one stored before.
  const std::string user = tinybind::attribute(auth, "user");
  const std::string password = tinybind::attribute(auth, "password");
  if (!password.empty()) {
    proxy.password = password;
  } else if (user != proxy.user) {
    proxy.password.clear();
  }
  proxy.user = user;
}

// Whether the URL in the element's attribute may be used: one with a blank
// or a control character in its user information is refused, the element
// marked with the refusal and the URL echoed back masked.
bool acceptLocation(const tinybind::Element& element, const char* attribute, int& errors) {
  const std::string location = tinybind::attribute(element, attribute);
  const std::string refusal = blankInUserInformationText(location);
  if (refusal.empty()) return true;
  // The counter is what makes parsePreferences refuse the whole request; the callers assign the
  // location only on true, so the record's field stays as it was.
  ++errors;
  element->SetAttribute(attribute, maskLocationPassword(location));
  BackendProtocol::ElementErrorStream(element) << refusal;
  return false;
}

// Maps the section's type to one source string, from which sendPreferences derives the type again.
// An unknown type is counted and marked, yet the target is still read, so that a fault there shows
// up in the same answer.
void readSourceSection(const tinybind::Element& source, BackendProtocol::Preferences& record,
                       int& errors) {
  const std::string type = tinybind::attribute(source, "type");
  if (type == "tarvo") {
    record.source = kDefaultUpdateSource;
  } else if (type == "mirror") {
    const tinybind::Element mirror = tinybind::requiredChild(source, "mirror");
    if (acceptLocation(mirror, "src", errors)) record.source = tinybind::attribute(mirror, "src");
  } else if (type == "local") {
    record.source = tinybind::attribute(tinybind::requiredChild(source, "source"), "path");
  } else {
    ++errors;
    BackendProtocol::ElementErrorStream mark(source);
    if (type.empty()) {
      mark << "Attribute 'type' is empty";
    } else {
      mark << "Invalid source type: " << type;
    }
  }
  record.target = tinybind::attribute(tinybind::requiredChild(source, "target"), "path");
}

void readProxySection(const tinybind::Element& proxy, BackendProtocol::Preferences& record,
                      int& errors) {
  // Anything but `true` switches the proxy off and resets the whole entry, so the stored user and
  // password go with the host.
  if (tinybind::attribute(proxy, "use") != "true") {
    record.proxy = Downloader::Proxy();
    return;
  }
  // A proxy may be given as a URL with a login of its own.
  if (!acceptLocation(proxy, "host", errors)) return;
  record.proxy.host = tinybind::attribute(proxy, "host");
  record.proxy.port = string_to_int(tinybind::attribute(proxy, "port"));
  tinybind::ConstElement auth = proxy;
  tinybind::findChild(auth, "auth");
  if (auth.empty()) return;
  if (tinybind::attribute(auth, "use") == "true") {
    readProxyAuth(auth, record.proxy);
  } else {
    record.proxy.user.clear();
    record.proxy.password.clear();
  }
}

// Only `custom` carries a tarball, and its `tarball` child is required then; in other modes an
// earlier location is cleared so that it does not linger in the record. The `cvsup`,
// `master_site_override` and `target` children are required in each mode.
void readPortsSection(const tinybind::Element& ports, BackendProtocol::Preferences& record,
                      int& errors) {
  record.portsMode = tinybind::attribute(ports, "use");
  if (record.portsMode == "custom") {
    const tinybind::Element tarball = tinybind::requiredChild(ports, "tarball");
    if (acceptLocation(tarball, "src", errors)) record.portsTarball = tinybind::attribute(tarball, "src");
  } else {
    record.portsTarball.clear();
  }
  const tinybind::ConstElement cvsup = tinybind::requiredChild(ports, "cvsup");
  // An empty host stands for CVSup switched off; sendPreferences likewise reports an empty host as
  // `use` false.
  record.cvsupHost =
      tinybind::attribute(cvsup, "use") == "true" ? tinybind::attribute(cvsup, "from") : "";
  record.distfiles = tinybind::optionalText(tinybind::requiredChild(ports, "master_site_override"));
  record.portsDir = tinybind::attribute(tinybind::requiredChild(ports, "target"), "path");
}

}  // namespace

// Writing the mark in the destructor gathers everything streamed into one `error` child. The
// stream must therefore end before the marked tree is sent, and the tree must outlive the stream.
BackendProtocol::ElementErrorStream::~ElementErrorStream() {
  if (element_.empty()) return;
  auto* mark = new TiXmlElement("error");
  mark->LinkEndChild(new TiXmlText(text_.str()));
  element_->LinkEndChild(mark);
}

// Groups the releases by product in one pass: a change of product id closes the open product and
// begins the next. This relies on the releases of a product standing next to each other. With A1,
// A2, B1, product A is opened at A1 and closed at B1, and B is closed after the loop; A1, B1, A2
// would give two elements for A. The finished list is linked to the answer's root at the end.
void BackendProtocol::sendReleases(const BuildManager& catalogue, const FileFetcher& fetcher) {
  TiXmlElement& root = rootElement().require();
  const Opsys os;
  auto products = std::make_unique<TiXmlElement>("products");
  std::unique_ptr<TiXmlElement> product;
  std::unique_ptr<TiXmlElement> releases;
  std::string currentProduct;
  for (const boost::shared_ptr<Release>& release : catalogue.releases) {
    const Product& owner = *release->prod();
    if (!product || owner.id != currentProduct) {
      closeProduct(*products, product, releases);
      currentProduct = owner.id;
      product = productElement(catalogue, owner);
      releases = std::make_unique<TiXmlElement>("releases");
    }
    // The check comes after the product was opened, so a product whose releases have no active
    // build for this system is still listed, with an empty `releases` element.
    if (!release->hasActiveBuild(os)) continue;
    std::unique_ptr<TiXmlElement> element = releaseElement(*release);
    // A release whose installation types fail with an `error` is logged and left out, and the list
    // goes on. Its unfinished element has not been linked yet, so `continue` frees it.
    try {
      sendInstallationTypes(*element, *release, fetcher, catalogue.selfUpgradeEnabled);
    } catch (const error& e) {
      LogStream(0) << "Can't get installation types for " << release->id << "\n: " << e.getText()
                   << "\n";
      continue;
    }
    releases->LinkEndChild(element.release());
  }
  closeProduct(*products, product, releases);
  if (isFeedbackStateUnknown()) products->SetAttribute("customer_feedback_required", "true");
  root.LinkEndChild(products.release());
}

// Reads the types from the description file of the release's best build for this system, then adds
// Full and Custom whatever the file lists. The list is linked last, so an exception leaves no
// partial list in the release element.
void BackendProtocol::sendInstallationTypes(TiXmlElement& releaseElement, const Release& release,
                                            const FileFetcher& fetcher, bool selfUpgradeEnabled) {
  auto types = std::make_unique<TiXmlElement>("installation_types");
  const boost::shared_ptr<Build> build = release.selectBestBuild(Opsys());
  if (!build) throw INTERNAL_ERROR();
  const BuildInfFile description(fetcher.getFile(build->config, ""), build->config,
                                 selfUpgradeEnabled);
  for (const BuildInfFile::installation_type_t& type : description.installation_types) {
    appendType(*types, type.name, type.description);
  }
  appendType(*types, "Full", "Install all components.");
  appendType(*types, "Custom",
             "Custom components selection. Recommended only for experienced users.");
  releaseElement.LinkEndChild(types.release());
}

void BackendProtocol::sendPreferences(const std::string& source, const std::string& target,
                                      const Downloader::Proxy& proxy,
                                      const PortsConfiguration* ports) {
  TiXmlElement& root = rootElement().require();
  auto preferences = std::make_unique<TiXmlElement>("preferences");

  TiXmlElement* sourceElement = appendElement(*preferences, "source");
  // The type is derived from the text alone: the default source is `tarvo`, a leading slash as in
  // `/srv/repo` gives `local`, and the rest, an empty source included, is a `mirror`. The default
  // is compared first so that it does not show up under another type.
  if (source == kDefaultUpdateSource) {
    sourceElement->SetAttribute("type", "tarvo");
  } else if (!source.empty() && source[0] == '/') {
    sourceElement->SetAttribute("type", "local");
    appendElement(*sourceElement, "source")->SetAttribute("path", source);
  } else {
    sourceElement->SetAttribute("type", "mirror");
    appendElement(*sourceElement, "mirror")->SetAttribute("src", source);
  }
  appendElement(*sourceElement, "target")->SetAttribute("path", target);

  TiXmlElement* proxyElement = appendElement(*preferences, "proxy");
  if (proxy.host.empty()) {
    proxyElement->SetAttribute("use", "false");
  } else {
    proxyElement->SetAttribute("use", "true");
    proxyElement->SetAttribute("host", proxy.host);
    proxyElement->SetAttribute("port", std::to_string(proxy.port));
    if (!proxy.user.empty()) {
      TiXmlElement* auth = appendElement(*proxyElement, "auth");
      auth->SetAttribute("user", proxy.user);
      // The password itself is not sent, only whether there is one. A form that returns the same
      // user with an empty password keeps the stored one, see readProxyAuth.
      auth->SetAttribute("password_set", proxy.password.empty() ? "false" : "true");
    }
  }

  if (ports != nullptr) {
    TiXmlElement* portsElement = appendElement(*preferences, "ports");
    // Mode 2 wins over a tarball that is still set; otherwise an empty tarball location means
    // `product` and a filled one `custom`.
    const char* use = ports->tarball_mode == 2       ? "system"
                      : ports->ports_tarball.empty() ? "product"
                                                     : "custom";
    portsElement->SetAttribute("use", use);
    if (std::string(use) == "custom") {
      appendElement(*portsElement, "tarball")->SetAttribute("src", ports->ports_tarball);
    }
    TiXmlElement* portsTarget = appendElement(*portsElement, "target");
    portsTarget->SetAttribute("path", ports->portsdir);
    if (fileops::exists(ports->portsdir)) portsTarget->SetAttribute("read-only", "true");
    TiXmlElement* cvsup = appendElement(*portsElement, "cvsup");
    if (ports->cvsup_host.empty()) {
      cvsup->SetAttribute("use", "false");
    } else {
      cvsup->SetAttribute("use", "true");
      cvsup->SetAttribute("from", ports->cvsup_host);
    }
    if (!ports->distfiles.empty()) {
      std::string sites;
      // The sites come out one per line: `a b` becomes `a`, a line break, then `b`, without a
      // leading or trailing break.
      for (const std::string& site : split_space_separated(ports->distfiles)) {
        if (!sites.empty()) sites += '\n';
        sites += site;
      }
      appendElement(*portsElement, "master_site_override")->LinkEndChild(new TiXmlText(sites));
    }
  }
  root.LinkEndChild(preferences.release());
}

// Runs the section readers over one copy and refuses the request if an error was counted. The
// record is filled while the sections are read, so after false it may hold a mix of old and new
// values; use it only after true.
bool BackendProtocol::parsePreferences(Preferences& record,
                                       const tinybind::ConstElement& preferences) {
  // Read from a copy, which carries the marks of a refusal into the answer.
  std::unique_ptr<TiXmlNode> copy(preferences.require().Clone());
  const tinybind::Element marked(copy->ToElement());
  int errors = 0;
  // One section: its first element, read by `read`; an XML fault ends the
  // section and marks its element.
  auto section = [&](const char* name, auto read) {
    tinybind::Element element = marked;
    tinybind::findChild(element, name);
    if (element.empty()) return;
    try {
      read(element);
    } catch (const tinybind::err& e) {
      ++errors;
      ElementErrorStream(element) << "XML error: " << e.text;
    }
  };
  // The sections are read regardless of errors in earlier ones, so that one answer carries the
  // marks of all of them.
  section("source", [&](const tinybind::Element& e) { readSourceSection(e, record, errors); });
  section("proxy", [&](const tinybind::Element& e) { readProxySection(e, record, errors); });
  section("ports", [&](const tinybind::Element& e) { readPortsSection(e, record, errors); });
  if (errors == 0) return true;

  TiXmlElement& root = rootElement().require();
  root.SetAttribute("status", "bad_values");
  root.LinkEndChild(copy.release());
  return false;
}

std::vector<BackendProtocol::ProductSelection> BackendProtocol::parseProductSelection(
    const tinybind::ConstElement& request) {
  const tinybind::ConstElement products = tinybind::requiredChild(request, "products");
  // Without the attribute the feedback setting is left alone. With it, the choice is stored before
  // the products are read, so a later fault in the list does not undo it.
  if (products->Attribute("customer_feedback_enabled") != nullptr) {
    setFeedbackEnabled(parseBool(products, "customer_feedback_enabled"));
  }
  std::vector<ProductSelection> selection;
  for (tinybind::ConstElement product : tinybind::children(products, "product")) {
    ProductSelection entry;
    entry.productId = tinybind::attribute(product, "id");
    entry.releaseId = tinybind::attribute(product, "release_id");
    entry.installationType = tinybind::attribute(product, "installation_type");
    if (product->Attribute("customize") != nullptr)
      entry.customize = parseBool(product, "customize");
    selection.push_back(entry);
  }
  return selection;
}

std::string BackendProtocol::parseLocale(const tinybind::ConstElement& request) {
  tinybind::ConstElement locale = request;
  tinybind::findChild(locale, "locale");
  if (locale.empty()) {
    // The handle whose lookup found nothing supplies the reason for the error text.
    throw error(3, 1, 1, 3) << "Invalid 'set_locale' request: " << locale.error();
  }
  return tinybind::attribute(locale, "name");
}

BackendProtocol::IconRequest BackendProtocol::parseIconRequest(
    const tinybind::ConstElement& request) {
  const tinybind::ConstElement command = tinybind::requiredChild(request, "command");
  IconRequest icon;
  icon.productId = tinybind::attribute(command, "prod_id");
  icon.enabled = parseBool(command, "enabled");
  return icon;
}
