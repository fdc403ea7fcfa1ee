/*
 * Turns the back end's product elements into table rows and collects which operations the page may
 * offer. Each product is read in one pass over its children, which keeps the newest upgrade and
 * the newest update and sets action bits; the row is then built from what was kept. Rows are
 * appended and bits are only added, so the caller starts with an empty text and zero flags.
 * Addresses are kept as pointers into the XML document, which must live until the row is finished.
 */
#include "webserver/pages/summary_rows.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/error.h"
#include "core/utils.h"
#include "core/version.h"
#include "log/log.h"
#include "messages/messages.h"
#include "webserver/pages/escape.h"

namespace {

const std::string& text(const char* key) { return Messages::getMessage(key); }

// The version of a text, or null (logged) when `Version` cannot read it.
std::unique_ptr<Version> readVersion(const char* productId, const char* versionText) {
  try {
    return std::unique_ptr<Version>(new Version(versionText));
  } catch (const error& e) {
    LogStream(1) << "Warning: product " << productId << ": the version \"" << versionText
                 << "\" cannot be compared: " << e.getText();
    // The release can then neither be offered nor count as the installed one, but the rest of the
    // product is still shown.
    return nullptr;
  }
}

// The newest release of one kind: its version text and details address.
struct Offer {
  bool present = false;
  std::string version;
  const char* detailsUrl = nullptr;
  // Set whenever `present` is true; track relies on this when it compares.
  std::unique_ptr<Version> parsed;
};

void track(Offer& offer, const char* version, const char* detailsUrl, std::unique_ptr<Version> parsed) {
  if (!parsed) return;
  // On equal versions the first release stays, together with its details address.
  if (offer.present && parsed->compare(*offer.parsed) <= 0) return;
  offer.present = true;
  offer.version = version;
  offer.detailsUrl = detailsUrl;
  offer.parsed = std::move(parsed);
}

// A link to an outside address; a scheme other than http, https or ftp gives
// the link text alone.
std::string outsideLink(const char* url, const std::string& linkText) {
  if (!isSafeLink(url)) return linkText;
  return "<a href=\"" + htmlEscape(url) + targetBlankTail(linkText) + "</a>";
}

std::string versionEntry(const Offer& offer) {
  std::string out = " <span>v. " + htmlEscape(offer.version);
  if (offer.detailsUrl != nullptr) out += " " + outsideLink(offer.detailsUrl, text("web_prodversion_details"));
  return out + "</span>";
}

// The leading decimal digits of a text as a number; none give 0.
bool positiveCount(const char* count) {
  // Skips zeros and tests one character, so a long number cannot overflow: "0012" is true; "0", an
  // empty text and "-4" are false.
  std::size_t i = 0;
  while (count[i] == '0') ++i;
  return count[i] >= '1' && count[i] <= '9';
}

}  // namespace

// Continues a tag whose href quote the caller has opened, and leaves the closing tag to the
// caller. The link text goes in unescaped.
std::string targetBlankTail(const std::string& linkText) { return "\" target=\"_blank\">" + linkText; }

void productsSummaryRows(const TiXmlElement* products, std::string& rows, int& flags) {
  for (const TiXmlElement* product = products->FirstChildElement("product"); product != nullptr;
       product = product->NextSiblingElement("product")) {
    productSummaryRow(product, rows, flags);
  }
}

void productSummaryRow(const TiXmlElement* product, std::string& rows, int& flags) {
  const char* name = product->Attribute("name");
  if (name == nullptr) return;
  const char* idAttr = product->Attribute("id");
  const std::string id = idAttr != nullptr ? idAttr : "";
  const char* current = product->Attribute("current_version");
  std::unique_ptr<Version> currentVersion;
  // A product whose version cannot be read is still shown as installed, but no release matches it.
  if (current != nullptr) currentVersion = readVersion(id.c_str(), current);

  Offer upgrade;
  Offer update;
  bool installedUpdates = false;
  const char* site = nullptr;
  for (const TiXmlElement* child = product->FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    if (child->ValueStr() == "product_site") {
      site = child->Attribute("src");
      continue;
    }
    if (child->ValueStr() != "releases") continue;
    for (const TiXmlElement* release = child->FirstChildElement("release"); release != nullptr;
         release = release->NextSiblingElement("release")) {
      const char* action = release->Attribute("action");
      const char* version = release->Attribute("version");
      // Ends the whole product: its row is appended only at the very end, so none appears.
      if (release->Attribute("id") == nullptr || action == nullptr || version == nullptr) return;
      const bool isUpgrade = std::strcmp(action, "upgrade") == 0;
      const bool isUpdate = std::strcmp(action, "update") == 0;
      if (!isUpgrade && !isUpdate && std::strcmp(action, "up2date") != 0) continue;
      std::unique_ptr<Version> parsed = readVersion(id.c_str(), version);
      // Worked out before `parsed` is moved into an offer, which leaves it null.
      const bool installedRelease = parsed && currentVersion && currentVersion->compare(*parsed) == 0;
      if (isUpgrade) {
        flags |= kInstallOrUpgrade;
        track(upgrade, version, release->Attribute("details_url"), std::move(parsed));
        continue;
      }
      if (isUpdate) {
        flags |= kUpdateComponents;
        // With 10.2 installed, an update for 10.2 concerns the installed version and gives only a
        // note, while one for 10.3 is offered as a version.
        if (installedRelease) {
          installedUpdates = true;
        } else {
          track(update, version, release->Attribute("details_url"), std::move(parsed));
        }
      }
      // Reached for "update" and "up2date" releases; upgrades have already gone on to the next
      // release.
      const char* missing = release->Attribute("num_of_not_installed_components");
      if (installedRelease && missing != nullptr && positiveCount(missing)) flags |= kAddComponents;
    }
  }

  std::string row = "<tr>\n          <th>";
  if (current != nullptr) {
    // Two encodings for two layers: percent encoding for the query value, then HTML escaping for
    // the attribute around it.
    row += "<div class=\"product\" style=\"background-image: url('/get_enabled_product_icon?prod_id=" +
           htmlEscape(percent_encode(id)) + "');\">" + htmlEscape(name) + " <span>v. " + htmlEscape(current);
  } else {
    // A product that is not installed can be installed even when no upgrade release is listed.
    flags |= kInstallOrUpgrade;
    row += "<div class=\"product disabled\" style=\"background-image: url('/get_disabled_product_icon?prod_id=" +
           htmlEscape(percent_encode(id)) + "');\">" + htmlEscape(name) + " <span class=\"status\">" +
           text("web_product_not_installed");
  }
  row += "</span></div></th>\n          <td>";
  // One heading serves both offers, so it is written once, before the first version.
  const bool note = upgrade.present || update.present;
  if (note) row += "<span class=\"note\">" + text("web_product_upgrade_avail") + "</span>";
  if (upgrade.present) {
    row += versionEntry(upgrade);
    if (update.present) row += "<br />";
  }
  if (update.present) row += versionEntry(update);
  if (installedUpdates) {
    if (note) row += "<br />";
    row += "<span class=\"note\">" + text("web_product_update_avail") + "</span>";
  }
  // The product's site is linked only while the product is not installed.
  if (current == nullptr && site != nullptr) row += outsideLink(site, text("web_product_details"));
  row += "</td>\n        </tr>";
  rows += row;
}
