/*
 * Loads XML files into TinyXML documents and reads elements, attributes and text from them,
 * turning failures into exceptions with a code and a text. A Document checks the path, runs the
 * guarded load and hands out its root as a handle, from which the other functions go down the
 * tree. Required look-ups pass through require(), so an empty handle throws before anything is
 * dereferenced. findChild() instead records the reason in the handle, and a chain of such calls
 * ends with the reason of the first failure. The handles point into the document, which must
 * outlive them.
 */
#include "core/tinybind.h"

#include "core/fileops.h"
#include "core/xml_guard.h"

namespace tinybind {

namespace {

const char kNoElement[] = "no element pointer";

// " (row:<r> col:<c>)", both counted from 1 (TinyXML's Row and Column).
std::string rowCol(const TiXmlNode& node) {
  return " (row:" + std::to_string(node.Row()) + " col:" + std::to_string(node.Column()) + ")";
}

// Returns the pointer it checked, so that callers can test and dereference in one expression. The
// template keeps const and writable pointers apart.
template <typename Pointer>
Pointer requireNotNull(Pointer element) {
  if (element == nullptr) throw err(0, kNoElement);
  return element;
}

// Serves both handle types: require() gives a const or a writable element, and the child found
// keeps that constness. An empty handle fails with code 0 before the search, so it is not mistaken
// for a missing child, which has code 1.
template <typename Handle>
Handle firstRequiredChild(const Handle& parent, const std::string& name) {
  auto& element = parent.require();
  auto* child = element.FirstChildElement(name.c_str());
  if (child == nullptr) throw notfound(name, element.ValueStr());
  return Handle(child);
}

// The child of `parent` named `name` whose attribute `attribute` is present and
// equals `value`; with an empty attribute name, the first child so named.
template <typename Pointer>
Pointer matchingChild(Pointer parent, const std::string& name, const std::string& attribute,
                      const std::string& value) {
  // The parent is not checked here; the caller must have ruled out null.
  Pointer child = parent->FirstChildElement(name.c_str());
  if (attribute.empty()) return child;
  for (; child != nullptr; child = child->NextSiblingElement(name.c_str())) {
    // A missing attribute is a null pointer and matches nothing. Searching for the value ""
    // therefore finds only an element that has the attribute, with an empty value.
    const std::string* found = child->Attribute(attribute);
    if (found != nullptr && *found == value) return child;
  }
  return nullptr;
}

template <typename Handle>
void findChildInPlace(Handle& handle, const std::string& name, const std::string& attribute,
                      const std::string& value) {
  if (handle.empty()) return;  // keeps the reason of the earlier failure
  // An empty name is a failure here, unlike in children(), where it stands for every child
  // element.
  if (name.empty()) {
    handle = Handle(nullptr, "not specified child element name");
    return;
  }
  // Fetched before the handle is replaced, because the message below still needs the parent's
  // name.
  auto parent = handle.get();
  auto child = matchingChild(parent, name, attribute, value);
  if (child != nullptr) {
    handle = Handle(child, handle.error());
    return;
  }
  // Looking in repomd for data whose type is primary gives: not found child element data in
  // element repomd with attribute type="primary".
  std::string reason = "not found child element " + name + " in element " + parent->Value();
  if (!attribute.empty()) reason += " with attribute " + attribute + "=\"" + value + "\"";
  handle = Handle(nullptr, reason);
}

}  // namespace

notfound::notfound(const std::string& child, const std::string& tag)
    : err(1, "There is no child element '" + child + "' in tag '" + tag + "'") {}

const TiXmlElement& ConstElement::require() const { return *requireNotNull(element_); }

TiXmlElement& Element::require() const { return *requireNotNull(element_); }

// ---- Document.

Document::Document(const std::string& path) : TiXmlDocument(path) {
  // Both checks come before the load, so that a missing file and a directory get code -1 and their
  // own text instead of an error of the parser.
  if (!fileops::exists(path)) throw err(-1, "File " + path + " not exists");
  if (fileops::is_directory(path)) throw err(-1, path + " is directory, xml file expected.");
  const ParseResult result = guardedLoad(*this, path);
  // Throwing from the constructor means that no caller ever holds a Document whose load failed.
  if (!result.ok()) throw parse_err(result.id, result.description, result.row, result.col);
}

Document::~Document() = default;

Element Document::root(const std::string& name) {
  // Declarations and comments before the root are passed over, since only elements are looked at.
  TiXmlElement* element = FirstChildElement();
  // The load succeeded, so for a document without any element the error id is normally 0, the same
  // code as for an empty handle. Only the text tells them apart.
  if (element == nullptr) throw err(ErrorId(), ErrorDesc());
  if (!name.empty() && name != element->ValueStr()) throw err(1, "Root element name not match");
  return Element(element);
}

ConstElement Document::root(const std::string& name) const {
  // The look-up changes nothing; the writable form does the work.
  return const_cast<Document*>(this)->root(name);
}

// ---- Reading.

std::string attribute(const ConstElement& element, const std::string& name) {
  // A missing attribute and an empty one look the same to the caller; requireAttribute() tells
  // them apart.
  const std::string* value = element.require().Attribute(name);
  return value != nullptr ? *value : std::string();
}

std::string requireAttribute(const ConstElement& element, const std::string& name) {
  const TiXmlElement& e = element.require();
  const std::string* value = e.Attribute(name);
  if (value == nullptr) {
    // The text ends with the place, as in: There is no attribute 'href' in element location (row:8
    // col:3).
    throw err(1, "There is no attribute '" + name + "' in element " + e.ValueStr() + rowCol(e));
  }
  return *value;
}

bool booleanAttribute(const ConstElement& element, const std::string& name) {
  // A missing attribute throws here with its own text, so the message below is only for a value
  // that is present but is none of the four words. "True" and "1" are such values.
  const std::string value = requireAttribute(element, name);
  if (value == "true" || value == "yes") return true;
  if (value == "false" || value == "no") return false;
  const TiXmlElement& e = element.require();
  throw err(1, "There is incorrect boolean attribute '" + name + "' in element " + e.ValueStr() +
                   rowCol(e) + ". Must be 'true' or 'false'.");
}

Element requiredChild(const Element& element, const std::string& name) {
  return firstRequiredChild(element, name);
}

ConstElement requiredChild(const ConstElement& element, const std::string& name) {
  return firstRequiredChild(element, name);
}

// A raw writable pointer converts to either handle type, so without this overload the call would
// be ambiguous. Wrapping it also gives a null pointer the usual err(0).
Element requiredChild(TiXmlElement* element, const std::string& name) {
  return firstRequiredChild(Element(element), name);
}

ConstElement requiredChild(const TiXmlElement* element, const std::string& name) {
  return firstRequiredChild(ConstElement(element), name);
}

// The range's constructor calls through the parent at once and needs it non-null, which require()
// ensures.
ChildRange children(const Element& element, const std::string& name) {
  return ChildRange(&element.require(), name);
}

ConstChildRange children(const ConstElement& element, const std::string& name) {
  return ConstChildRange(&element.require(), name);
}

ChildRange children(TiXmlElement* element, const std::string& name) {
  return children(Element(element), name);
}

ConstChildRange children(const TiXmlElement* element, const std::string& name) {
  return children(ConstElement(element), name);
}

void findChild(Element& element, const std::string& name, const std::string& attribute,
               const std::string& value) {
  findChildInPlace(element, name, attribute, value);
}

void findChild(ConstElement& element, const std::string& name, const std::string& attribute,
               const std::string& value) {
  findChildInPlace(element, name, attribute, value);
}

namespace {

// The element's only text node, null without one; more than one throws.
const TiXmlText* onlyTextNode(const TiXmlElement& e) {
  // CDATA sections are text nodes in TinyXML too, so plain text followed by a CDATA section counts
  // as two. So does text split by a comment, as in a<!-- c -->b.
  const TiXmlText* found = nullptr;
  for (const TiXmlNode* node = e.FirstChild(); node != nullptr; node = node->NextSibling()) {
    const TiXmlText* textNode = node->ToText();
    if (textNode == nullptr) continue;
    // The walk goes on after the first text node, as a second one may follow at any later place
    // among the children.
    if (found != nullptr) {
      throw err(1, "There is not only text node in element '" + e.ValueStr() + "'" + rowCol(e));
    }
    found = textNode;
  }
  return found;
}

}  // namespace

std::string text(const ConstElement& element) {
  const TiXmlElement& e = element.require();
  const TiXmlText* found = onlyTextNode(e);
  if (found == nullptr) {
    throw err(1, "Text node not found in element '" + e.ValueStr() + "'" + rowCol(e));
  }
  return found->ValueStr();
}

std::string optionalText(const ConstElement& element) {
  // Only the text may be absent: an empty handle still throws from require() rather than giving
  // "".
  const TiXmlText* found = onlyTextNode(element.require());
  return found != nullptr ? found->ValueStr() : std::string();
}

std::string positionText(const TiXmlNode* node) {
  requireNotNull(node);
  return " (line " + std::to_string(node->Row()) + " column " + std::to_string(node->Column()) +
         ")";
}

// require() turns an empty handle into err(0) before its address is taken.
std::string positionText(const ConstElement& element) { return positionText(&element.require()); }

}  // namespace tinybind
