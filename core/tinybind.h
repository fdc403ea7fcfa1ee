#ifndef ZIRADIZI_CORE_TINYBIND_H
#define ZIRADIZI_CORE_TINYBIND_H

// tinybind: the program's reading layer over the TinyXML document model.
//
// Every XML document the program reads goes through this layer, and every
// text or file reaches TinyXML through its guarded parse (core/xml_guard.h).
// It adds to TinyXML:
//   - loading a file with existence and directory checks (Document);
//   - element handles that remember why a look-up failed (Element and its
//     read-only form ConstElement);
//   - required look-ups that throw an exception naming the element and its
//     position in the file (rows and columns counted from 1).
// Writing XML is done with TinyXML directly.
//
// Every failure is a tinybind::err (or a subclass) carrying a code and a text;
// nothing is logged here. Codes:
//   -1     the file does not exist or is a directory
//    0     an operation on an empty handle (also: a loaded document without a
//          root element, whose TinyXML error id is 0)
//    1     a missing attribute, child element or text node; a root element
//          with the wrong name; a boolean attribute with another value
//   other  TinyXML's error id (parse errors)
//
// A document and its handles are used by one thread at a time.

#include <tinyxml.h>

#include <cstddef>
#include <iterator>
#include <string>
#include <utility>

namespace tinybind {

// ---- Exceptions (thrown by value, no virtual operations).

struct err {
  err(int code, const std::string& text) : code(code), text(text) {}

  int code;
  std::string text;
};

// A missing required child element (code 1).
struct notfound : err {
  notfound(const std::string& child, const std::string& tag);
};

// A file TinyXML cannot load: code and text are TinyXML's error id and
// description; row and col its error location counted from 1, or 0 and 0 when
// the error has no location (a file that cannot be opened).
struct parse_err : err {
  parse_err(int code, const std::string& text, int row, int col)
      : err(code, text), row(row), col(col) {}

  int row;
  int col;
};

// ---- Element handles.
//
// A handle refers to an element or is empty. An empty handle made by
// findChild carries the reason in error(); every read through an empty handle
// throws err(0, "no element pointer"). Handles are cheap to copy and own
// nothing: they stay valid as long as the document does.

class Element;

// The read-only handle. An Element converts to it.
class ConstElement {
 public:
  ConstElement() : element_(nullptr) {}
  // Implicit: a raw element, or a writable handle, converts to this handle.
  ConstElement(const TiXmlElement* element) : element_(element) {}
  ConstElement(const TiXmlElement* element, const std::string& error)
      : element_(element), error_(error) {}
  ConstElement(const Element& other);

  const TiXmlElement* get() const { return element_; }
  const TiXmlElement* operator->() const { return element_; }
  bool empty() const { return element_ == nullptr; }
  explicit operator bool() const { return element_ != nullptr; }
  // Why the handle is empty; "" for a handle that refers to an element.
  const std::string& error() const { return error_; }

  // The element, or err(0, "no element pointer") for an empty handle.
  const TiXmlElement& require() const;

 private:
  const TiXmlElement* element_;
  std::string error_;
};

// The handle for documents that the caller may change.
class Element {
 public:
  Element() : element_(nullptr) {}
  // Implicit: a raw element converts to a handle.
  Element(TiXmlElement* element) : element_(element) {}
  Element(TiXmlElement* element, const std::string& error) : element_(element), error_(error) {}

  TiXmlElement* get() const { return element_; }
  TiXmlElement* operator->() const { return element_; }
  bool empty() const { return element_ == nullptr; }
  explicit operator bool() const { return element_ != nullptr; }
  const std::string& error() const { return error_; }

  TiXmlElement& require() const;

 private:
  TiXmlElement* element_;
  std::string error_;
};

inline ConstElement::ConstElement(const Element& other)
    : element_(other.get()), error_(other.error()) {}

// ---- Iteration over same-named child elements.
//
// Either step by hand:
//     for (auto r = tinybind::children(e, "release"); !r.atEnd(); r.next())
//       use(r.current());
// or with a range-for, which yields handles:
//     for (tinybind::ConstElement release : tinybind::children(e, "release")) ...
template <typename Handle>
class BasicChildRange {
 public:
  using pointer_type = decltype(std::declval<Handle>().get());

  // Starts at the first child element of `parent` named `name` (of any name
  // when `name` is empty). `parent` must not be null.
  BasicChildRange(pointer_type parent, const std::string& name)
      : name_(name),
        current_(name.empty() ? parent->FirstChildElement()
                              : parent->FirstChildElement(name.c_str())) {}

  const std::string& name() const { return name_; }
  bool atEnd() const { return current_ == nullptr; }
  Handle current() const { return Handle(current_); }
  // Moves to the next sibling element with the same name (any name when the
  // name is empty); past the last one the range is at its end.
  void next() {
    if (current_ != nullptr) current_ = following(current_);
  }

  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Handle;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Handle;

    iterator() : range_(nullptr), current_(nullptr) {}
    iterator(const BasicChildRange* range, pointer_type current)
        : range_(range), current_(current) {}

    Handle operator*() const { return Handle(current_); }
    iterator& operator++() {
      current_ = range_->following(current_);
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const iterator& other) const { return current_ == other.current_; }
    bool operator!=(const iterator& other) const { return current_ != other.current_; }

   private:
    const BasicChildRange* range_;
    pointer_type current_;
  };

  // Iterates from the current child; the range itself does not move.
  iterator begin() const { return iterator(this, current_); }
  iterator end() const { return iterator(this, nullptr); }

 private:
  pointer_type following(pointer_type element) const {
    return name_.empty() ? element->NextSiblingElement()
                         : element->NextSiblingElement(name_.c_str());
  }

  std::string name_;
  pointer_type current_;
};

using ChildRange = BasicChildRange<Element>;
using ConstChildRange = BasicChildRange<ConstElement>;

// ---- Documents.

// A TinyXML document that loads its file when it is constructed.
class Document : public TiXmlDocument {
 public:
  // Loads and parses the file (TinyXML's default encoding detection).
  //   - no such local file (a network URL is never local): err(-1, "File " +
  //     path + " not exists");
  //   - a directory: err(-1, path + " is directory, xml file expected.");
  //   - TinyXML fails, or the guarded parse refuses the file (core/xml_guard.h):
  //     parse_err with the error id, description and location.
  explicit Document(const std::string& path);
  ~Document() override;

  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // The document's first child element. None: err with TinyXML's error id
  // and description. A non-empty `name` that differs from the root's name:
  // err(1, "Root element name not match").
  Element root(const std::string& name = std::string());
  ConstElement root(const std::string& name = std::string()) const;
};

// ---- Reading.

// The attribute's value, "" when the element has no such attribute.
std::string attribute(const ConstElement& element, const std::string& name);

// The attribute's value; a missing one throws err(1, "There is no attribute
// '<name>' in element <element> (row:<r> col:<c>)").
std::string requireAttribute(const ConstElement& element, const std::string& name);

// A required attribute that must be "true" or "yes" (true), "false" or "no"
// (false), compared exactly. Anything else throws err(1, "There is incorrect
// boolean attribute ...").
bool booleanAttribute(const ConstElement& element, const std::string& name);

// The first child element named `name`; none throws notfound.
Element requiredChild(const Element& element, const std::string& name);
ConstElement requiredChild(const ConstElement& element, const std::string& name);
Element requiredChild(TiXmlElement* element, const std::string& name);
ConstElement requiredChild(const TiXmlElement* element, const std::string& name);

// The child elements named `name` (every child element when `name` is
// empty), in document order. An empty handle throws err(0, ...).
ChildRange children(const Element& element, const std::string& name);
ConstChildRange children(const ConstElement& element, const std::string& name);
ChildRange children(TiXmlElement* element, const std::string& name);
ConstChildRange children(const TiXmlElement* element, const std::string& name);

// Moves the handle in place to a child element named `name`; with an
// attribute name, to the first such child whose attribute equals `value`.
// Never throws: a failure leaves the handle empty with the reason in
// error(). An already empty handle is left as it is, with its earlier reason.
void findChild(Element& element, const std::string& name,
               const std::string& attribute = std::string(),
               const std::string& value = std::string());
void findChild(ConstElement& element, const std::string& name,
               const std::string& attribute = std::string(),
               const std::string& value = std::string());

// The text of the element's only text node (other kinds of child nodes are
// passed over). None, or more than one, throws err(1, ...).
std::string text(const ConstElement& element);
// The same for an element whose text may be absent: "" without a text node;
// more than one still throws.
std::string optionalText(const ConstElement& element);

// " (line <row> column <col>)" for a node, both counted from 1. A null node
// or an empty handle throws err(0, "no element pointer").
std::string positionText(const TiXmlNode* node);
std::string positionText(const ConstElement& element);

}  // namespace tinybind

#endif
