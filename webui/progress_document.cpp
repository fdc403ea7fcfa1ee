/*
 * Builds the answer about the installation's progress: a `products` element with a `product` and
 * its `progress` for each release listed, then a `console` element with the job's text. The first
 * sendProgress fetches the current entries and hands them to the second, which writes the
 * elements. Without entries, the second lists the catalogue's selected releases that the component
 * manager confirms.
 */
#include <tinyxml.h>

#include <memory>
#include <vector>

#include "catalogue/build_manager.h"
#include "catalogue/product.h"
#include "catalogue/release.h"
#include "core/error.h"
#include "components/component_manager.h"
#include "core/products_progress.h"
#include "log/log.h"
#include "webui/backend_protocol.h"

namespace {

// A release's `product` element, without its progress. Its `version` is
// the version part alone (no epoch, no release), as in the releases answer.
TiXmlElement* productElement(const Release& release) {
  // The caller owns the element until LinkEndChild gives it to a parent, which then deletes it.
  auto* product = new TiXmlElement("product");
  product->SetAttribute("id", release.prod()->id);
  product->SetAttribute("name", release.prod()->name);
  product->SetAttribute("action", release.getUpdateModeWebName());
  product->SetAttribute("version", release.version.getVersionPart());
  return product;
}

// The status of an entry's state while the job runs; null for a state that
// has no status (logged).
const char* runningStatus(int state) {
  switch (state) {
    case ProductsProgress::kWaiting:
      return "waiting";
    case ProductsProgress::kStarted:
      return "started";
    case ProductsProgress::kInProgress:
      return "in_progress";
    case 3:
      return "completed";
    case ProductsProgress::kFailed:
      return "failed";
    default:
      LogStream(0) << "ERROR: Internal error: product progress state=" << state << std::endl;
      return nullptr;
  }
}

const char* finalStatus(bool succeeded) { return succeeded ? "completed" : "failed"; }

}  // namespace

void BackendProtocol::sendProgress(const std::string& console, bool finished, bool succeeded,
                                   const BuildManager* catalogue,
                                   const ComponentManager* components) {
  std::vector<ProductsProgress::ReleaseProgress> entries;
  // A false result is an internal error; a true one with no entries is valid and leads to the list
  // made from the catalogue.
  if (!ProductsProgress::currentProgress(entries)) throw INTERNAL_ERROR();
  sendProgress(entries, console, finished, succeeded, catalogue, components);
}

void BackendProtocol::sendProgress(const std::vector<ProductsProgress::ReleaseProgress>& entries,
                                   const std::string& console, bool finished, bool succeeded,
                                   const BuildManager* catalogue,
                                   const ComponentManager* components) {
  TiXmlElement& root = rootElement().require();
  // Held by the unique_ptr until it is linked at the end, so an internal error thrown in a loop
  // frees the elements linked so far and leaves the root without a partial list.
  auto products = std::make_unique<TiXmlElement>("products");
  // The progress page tells a browser that comes back after the end that
  // the installation has ended.
  if (finished) products->SetAttribute("finished", "true");

  if (!entries.empty()) {
    for (const ProductsProgress::ReleaseProgress& entry : entries) {
      if (!entry.release) throw INTERNAL_ERROR();
      TiXmlElement* product = productElement(*entry.release);
      auto* progress = new TiXmlElement("progress");
      // After the end the job's overall result overrides the entry's state, while the percentage
      // stays: an entry in progress at 40 in a failed job is sent as "failed" with 40. A state
      // without a status leaves the attribute out.
      const char* status = finished ? finalStatus(succeeded) : runningStatus(entry.state);
      if (status != nullptr) progress->SetAttribute("status", status);
      progress->SetAttribute("percentage", entry.percent);
      product->LinkEndChild(progress);
      products->LinkEndChild(product);
    }
  } else {
    // Needed just for this list, so a caller with entries may pass null for both.
    if (catalogue == nullptr || components == nullptr) throw INTERNAL_ERROR();
    for (const boost::shared_ptr<Release>& release : catalogue->releases) {
      if (!release->selected || !components->isSelectedFromRelease(release.get())) continue;
      TiXmlElement* product = productElement(*release);
      auto* progress = new TiXmlElement("progress");
      progress->SetAttribute("percentage", 0);
      progress->SetAttribute("status", finished ? finalStatus(succeeded) : "waiting");
      product->LinkEndChild(progress);
      products->LinkEndChild(product);
    }
  }
  root.LinkEndChild(products.release());

  auto* text = new TiXmlElement("console");
  text->LinkEndChild(new TiXmlText(console));
  root.LinkEndChild(text);
}
