// "/get_enabled_product_icon" and "/get_disabled_product_icon": a product's
// icon as a GIF image, asked from the back end (get_product_icon, answered
// in base64); the built-in picture whenever no icon is obtained.

#include "webserver/pages/product_icon.h"

#include <tinyxml.h>

#include <string>
#include <vector>

#include "core/error.h"
#include "core/tinybind.h"
#include "webserver/pages/exchange.h"
#include "webserver/pages/form_value.h"
#include "webserver/pages/pages.h"
#include "webserver/pages/reply.h"

namespace {

// Character to 6-bit value of the RFC 4648 alphabet; -1 outside it.
struct ReverseAlphabet {
  signed char value[256];
  constexpr ReverseAlphabet() : value() {
    for (int i = 0; i < 256; ++i) value[i] = -1;
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) value[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
  }
};
constexpr ReverseAlphabet kReverse;

// An image/gif reply of bytes that live only in this call: replyGif writes
// the head and would send its body from where it lies, so the body is
// copied into the reply instead.
void replyGifCopy(url_callback_arg* arg, const std::vector<unsigned char>& bytes) {
  replyGif(arg, bytes.data(), static_cast<unsigned>(bytes.size()));
  PageOutput& out = pageOutput(arg);
  out.bytes.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  out.constantBody = nullptr;
  out.constantLength = 0;
}

}  // namespace

void base64Decode(const char* begin, const char* end, std::vector<unsigned char>& out) {
  unsigned values[4];
  int count = 0;
  for (const char* p = begin; p != end && *p != '='; ++p) {
    const int v = kReverse.value[static_cast<unsigned char>(*p)];
    if (v < 0) continue;
    values[count++] = static_cast<unsigned>(v);
    if (count == 4) {
      out.push_back(static_cast<unsigned char>((values[0] << 2) | (values[1] >> 4)));
      out.push_back(static_cast<unsigned char>(((values[1] << 4) | (values[2] >> 2)) & 255));
      out.push_back(static_cast<unsigned char>(((values[2] << 6) | values[3]) & 255));
      count = 0;
    }
  }
  if (count >= 2) out.push_back(static_cast<unsigned char>((values[0] << 2) | (values[1] >> 4)));
  if (count == 3) {
    out.push_back(static_cast<unsigned char>(((values[1] << 4) | (values[2] >> 2)) & 255));
  }
}

std::string productIconRequest(const std::string& productId, bool enabled) {
  TiXmlDocument document;
  TiXmlElement* command = startRequest(document, "get_product_icon")->FirstChildElement("command");
  command->SetAttribute("prod_id", productId);
  command->SetAttribute("enabled", enabled ? "true" : "false");
  return printRequest(document);
}

void replyDefaultProductIcon(url_callback_arg* arg, bool enabled) {
  const StaticResource* picture = findStaticResource(
      enabled ? "/images/icon_default_product.gif" : "/images/icon_default_product_disabled.gif");
  if (picture == nullptr) throw error(4, 2, 1, 2) << "no built-in product icon";
  replyGif(arg, picture->data, static_cast<unsigned>(picture->length));
}

void replyProductIcon(url_callback_arg* arg, bool enabled) {
  // Served to any visitor, like the static pictures: no session is needed.
  // So that this opens nothing else, the request reaches only the back
  // end's get_product_icon for the product named (the back end looks it up
  // in the catalogue): no login or session is touched, no local answer file
  // is read and no redirect tells the back end's current page.
  const std::string productId = queryValue(arg, "prod_id");
  if (productId.empty()) {
    replyDefaultProductIcon(arg, enabled);
    return;
  }
  TiXmlDocument document;
  std::string status;
  TiXmlElement* data = nullptr;
  try {
    data = askBackend(document, productIconRequest(productId, enabled), status);
  } catch (const error&) {
    data = nullptr;
  }
  if (data == nullptr || status != "ok") {
    replyDefaultProductIcon(arg, enabled);
    return;
  }
  // Two text nodes raise tinybind::err, which the page wrapper answers with
  // the internal-error page.
  const std::string text = tinybind::text(tinybind::ConstElement(data));
  std::vector<unsigned char> bytes;
  base64Decode(text.data(), text.data() + text.size(), bytes);
  replyGifCopy(arg, bytes);
}

void enabledProductIconPage(url_callback_arg* arg) { replyProductIcon(arg, true); }
void disabledProductIconPage(url_callback_arg* arg) { replyProductIcon(arg, false); }
