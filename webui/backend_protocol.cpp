/*
 * Builds the XML answer to one request as a TinyXML tree and reads two kinds of request values.
 * startAnswer() has to run first, because the senders that change the answer reach it through
 * rootElement(), which throws without one. They overwrite the root's status attribute, append
 * children, or do both. LinkEndChild passes ownership of a node to its parent, so the nodes
 * created with new are freed with the tree.
 */
#include "webui/backend_protocol.h"

#include <tinyxml.h>

#include <memory>

#include "core/error.h"
#include "components/component.h"
#include "core/utils.h"
#include "log/log.h"
#include "log/url_mask.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Characters of a full line of base64 text.
constexpr std::size_t kLineLength = 76;

// SetAttribute replaces an existing value, so the last status written wins.
void setStatus(tinybind::Element root, const char* status) {
  root.require().SetAttribute("status", status);
}

}  // namespace

std::string base64Lines(const unsigned char* data, std::size_t size) {
  std::string text;
  // Four characters per started group of three bytes. For 58 bytes that is 60 / 3 * 4 = 80, and
  // the reserve below adds 2 for one line break, 82 in all.
  const std::size_t characters = (size + 2) / 3 * 4;
  text.reserve(characters + characters / kLineLength * 2);
  std::size_t line = 0;
  std::size_t at = 0;
  for (; at + 3 <= size; at += 3) {
    // Three bytes form one 24-bit number, cut into four 6-bit indexes from the top. The bytes 77,
    // 97, 110 give "TWFu".
    const unsigned group =
        (unsigned(data[at]) << 16) | (unsigned(data[at + 1]) << 8) | data[at + 2];
    text += kAlphabet[(group >> 18) & 63];
    text += kAlphabet[(group >> 12) & 63];
    text += kAlphabet[(group >> 6) & 63];
    text += kAlphabet[group & 63];
    line += 4;
    // 76 is a multiple of 4, so the count meets it exactly, after 19 groups or 57 bytes. Input of
    // exactly 57 bytes therefore ends in CR LF.
    if (line >= kLineLength) {
      text += "\r\n";
      line = 0;
    }
  }
  // A partial group leaves at most 75 characters on its line: no break.
  if (size - at == 2) {
    // 16 bits fill three characters, the last one with two zero bits at its end; one '=' completes
    // the four.
    const unsigned group = (unsigned(data[at]) << 16) | (unsigned(data[at + 1]) << 8);
    text += kAlphabet[(group >> 18) & 63];
    text += kAlphabet[(group >> 12) & 63];
    text += kAlphabet[(group >> 6) & 63];
    text += '=';
  } else if (size - at == 1) {
    // 8 bits fill two characters, the second with four zero bits at its end. The single byte 65
    // gives "QQ==".
    const unsigned group = unsigned(data[at]) << 16;
    text += kAlphabet[(group >> 18) & 63];
    text += kAlphabet[(group >> 12) & 63];
    text += "==";
  }
  return text;
}

BackendProtocol::BackendProtocol() = default;
// Defined here because deleting the TiXmlDocument needs its complete type, which the header only
// declares.
BackendProtocol::~BackendProtocol() = default;

void BackendProtocol::startAnswer() {
  // The new tree is completed before it replaces the old one. That frees the old tree, so
  // references from an earlier answerRoot() or rootElement() must not be used afterwards.
  auto answer = std::make_unique<TiXmlDocument>();
  answer->LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", "yes"));
  auto* root = new TiXmlElement("ziradizi");
  root->SetAttribute("status", "ok");
  answer->LinkEndChild(root);
  answer_ = std::move(answer);
}

TiXmlDocument& BackendProtocol::answerRoot() {
  if (!answer_) throw INTERNAL_ERROR();
  return *answer_;
}

tinybind::Element BackendProtocol::rootElement() {
  if (!answer_) throw INTERNAL_ERROR();
  // Skips the XML declaration, which is a node but not an element.
  TiXmlElement* root = answer_->FirstChildElement();
  if (root == nullptr) throw INTERNAL_ERROR();
  return tinybind::Element(root, "");
}

// Nothing to set: startAnswer() has already written "ok", and a status set since then is kept.
void BackendProtocol::sendOk() {}

void BackendProtocol::sendError(const std::string& message, const std::string& errorClass) {
  LogStream(3) << "BackendProtocol::sendError: " << message << std::endl;
  TiXmlElement& root = rootElement().require();
  root.SetAttribute("status", "error");
  // The front end receives the message with the passwords in its URLs masked.
  root.SetAttribute("error_message", maskUrlPasswords(message));
  root.SetAttribute("error_class", errorClass);
}

void BackendProtocol::sendPage(const std::string& id) {
  TiXmlElement& root = rootElement().require();
  auto* page = new TiXmlElement("page");
  page->SetAttribute("id", id);
  root.LinkEndChild(page);
}

void BackendProtocol::sendBadPage(const std::string& id) {
  setStatus(rootElement(), "bad_page");
  sendPage(id);
}

void BackendProtocol::sendPrepareSelfUpgrade() { setStatus(rootElement(), "prepare_self_upgrade"); }

void BackendProtocol::sendStartSelfUpgrade() { setStatus(rootElement(), "start_self_upgrade"); }

void BackendProtocol::sendData(const std::vector<unsigned char>& bytes) {
  // Checked before the tree is touched, so a refused call leaves the answer unchanged.
  if (bytes.empty()) throw INTERNAL_ERROR();
  TiXmlElement& root = rootElement().require();
  auto* data = new TiXmlElement("data");
  data->SetAttribute("encoding", "base64");
  data->LinkEndChild(new TiXmlText(base64Lines(bytes.data(), bytes.size())));
  root.LinkEndChild(data);
}

void BackendProtocol::sendLog(const std::string& text) {
  TiXmlElement& root = rootElement().require();
  auto* log = new TiXmlElement("log");
  // The text goes in raw; TinyXML escapes characters such as '<' and '&' when the document is
  // printed.
  log->LinkEndChild(new TiXmlText(text));
  root.LinkEndChild(log);
}

void BackendProtocol::setWarningStatus(const std::string& text) {
  TiXmlElement& root = rootElement().require();
  auto* warning = new TiXmlElement("warning");
  warning->LinkEndChild(new TiXmlText(text));
  root.LinkEndChild(warning);
  root.SetAttribute("status", "warning");
}

void BackendProtocol::sendCompatibilityWarnings(const std::vector<CompatibilityEntry>& entries) {
  TiXmlElement& root = rootElement().require();
  root.SetAttribute("status", "warning");
  // Owned here until it is linked at the end, so an exception in the loop frees the partial list.
  // The status is already "warning" by then.
  auto info = std::make_unique<TiXmlElement>("bestwith_info");
  for (const CompatibilityEntry& entry : entries) {
    auto* product = new TiXmlElement("product");
    product->SetAttribute("id", entry.productId);
    product->SetAttribute("description", entry.productName);
    product->SetAttribute("version", entry.version);
    for (const auto& recommendation : entry.entries) {
      auto* bestwith = new TiXmlElement("bestwith");
      bestwith->SetAttribute("id", recommendation.productId);
      bestwith->SetAttribute("description", recommendation.productName);
      bestwith->SetAttribute("version", recommendation.version);
      bestwith->SetAttribute("instead_of", recommendation.insteadOf);
      product->LinkEndChild(bestwith);
    }
    info->LinkEndChild(product);
  }
  root.LinkEndChild(info.release());
}

void BackendProtocol::sendDependencyWarnings(const std::vector<DependencyPair>& pairs) {
  TiXmlElement& root = rootElement().require();
  root.SetAttribute("status", "warning");
  auto info = std::make_unique<TiXmlElement>("dependencies_info");
  for (const DependencyPair& pair : pairs) {
    tinybind::Element component(info.get());
    // The cursor starts at info and ends on the component with this id, or empty when there is
    // none yet. Pairs (a, b), (c, d), (a, e) thus give a with b and e, then c with d.
    tinybind::findChild(component, "component", "id", pair.first->name);
    if (component.empty()) {
      auto* added = new TiXmlElement("component");
      added->SetAttribute("id", pair.first->name);
      added->SetAttribute("description", pair.first->getTitle());
      info->LinkEndChild(added);
      // The failed search left the cursor empty, so it is set back to info to find the element
      // just linked.
      component = tinybind::Element(info.get());
      tinybind::findChild(component, "component", "id", pair.first->name);
      if (component.empty()) throw INTERNAL_ERROR();
    }
    auto* required = new TiXmlElement("requires");
    required->SetAttribute("id", pair.second->name);
    required->SetAttribute("description", pair.second->getTitle());
    component->LinkEndChild(required);
  }
  // release() gives up ownership at the moment the root takes it, so the list is not freed twice.
  root.LinkEndChild(info.release());
}

int BackendProtocol::parseLogSize(const tinybind::ConstElement& request) {
  const tinybind::ConstElement command = tinybind::requiredChild(request, "command");
  const std::string size = tinybind::attribute(command, "size");
  // Covers a missing size as well as an empty one, so string_to_int gets at least one character.
  if (size.empty()) throw INTERNAL_ERROR();
  return string_to_int(size);
}

bool BackendProtocol::parseBool(const tinybind::ConstElement& element, const std::string& name) {
  return tinybind::booleanAttribute(element, name);
}
