/*
 * Checks a layer over TinyXML that loads a document, hands out element handles and reads
 * attributes, children and text through them, with failures reported as exceptions. A test usually
 * writes a small XML text into the fixture's scratch directory, loads it, and compares either what
 * a read returns or the exception it ends in. Calls expected to fail run inside a helper that
 * flattens the exception into a plain struct, so its kind, code, text and location can be compared
 * one by one. The lookups that move a handle work differently: they leave a reason in the emptied
 * handle, and the tests read it there.
 */
#include "core/tinybind.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/tests/test_support.h"

namespace {

using core_test::TempDir;
using core_test::write_file;

// The outcome of a call that may throw one of the layer's exceptions.
struct Thrown {
  // NONE means the call returned normally. The enumerators are also written as numbers into the
  // report of the forked child, and both sides use this enum, so reordering it is harmless there.
  enum Kind { NONE, ERR, NOTFOUND, PARSE_ERR } kind = NONE;
  // Zero is also a code the layer really throws, for example for a document without elements, so a
  // test has to compare kind as well to tell success from such an error.
  int code = 0;
  std::string text;
  // Stays -1 unless a parse_err was caught. A parse error without a location carries 0, so the two
  // cases remain distinguishable.
  int row = -1;
  int col = -1;
};

// Handlers are tried in order, so err comes last: placed first, it would also take any exception
// type derived from it and the kind would read ERR. Exceptions of other types pass through to the
// caller.
Thrown thrown(const std::function<void()>& f) {
  Thrown result;
  try {
    f();
  } catch (const tinybind::parse_err& e) {
    result = {Thrown::PARSE_ERR, e.code, e.text, e.row, e.col};
  } catch (const tinybind::notfound& e) {
    // Row and col are left out of the braces and so get their default of -1.
    result = {Thrown::NOTFOUND, e.code, e.text};
  } catch (const tinybind::err& e) {
    result = {Thrown::ERR, e.code, e.text};
  }
  return result;
}

// Small XML files written into a scratch directory and loaded from there.
class TinybindTest : public ::testing::Test {
 protected:
  // Calls that leave out the name share one path, so a loop over cases reuses doc.xml. Pass
  // distinct names when two files must exist at the same time.
  std::string file(const std::string& content, const std::string& name = "doc.xml") {
    std::string path = dir_ / name;
    write_file(path, content);
    return path;
  }

  // Malformed content makes the constructor throw here, which is why the parse failure tests
  // construct the Document themselves inside thrown(). Keep the result in a local while using
  // elements taken from it, since TinyXML nodes belong to their document.
  std::unique_ptr<tinybind::Document> load(const std::string& content) {
    return std::make_unique<tinybind::Document>(file(content));
  }

  TempDir dir_;
};

// ---- Loading.

TEST_F(TinybindTest, LoadingAPathThatIsNoLocalFileGivesCodeMinusOne) {
  ::mkdir((dir_ / "d").c_str(), 0755);
  const std::string missing = dir_ / "missing.xml";
  struct Case {
    std::string path;
    std::string text;
  } cases[] = {
      {"/nonexistent/a.xml", "File /nonexistent/a.xml not exists"},
      {missing, "File " + missing + " not exists"},
      {"http://host/a.xml", "File http://host/a.xml not exists"},
      {dir_ / "d", dir_ / "d is directory, xml file expected."},
  };
  // The URL is treated like any other path that does not exist, and the directory exists but gets
  // its own text. The four cases share kind and code, so the text is what tells them apart.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Thrown t = thrown([&] { tinybind::Document doc(c.path); });
    EXPECT_EQ(Thrown::ERR, t.kind);
    EXPECT_EQ(-1, t.code);
    EXPECT_EQ(c.text, t.text);
  }
}

TEST_F(TinybindTest, ParseFailuresCarryTinyXmlsIdTextAndLocation) {
  struct Case {
    std::string content;
    int code;
    std::string text;
    int row;
    int col;
  } cases[] = {
      {"<a>\n<b></a>", TiXmlBase::TIXML_ERROR_READING_END_TAG, "Error reading end tag.", 2, 4},
      {"", TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY, "Error document empty.", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    Thrown t = thrown([&] { tinybind::Document doc(file(c.content)); });
    EXPECT_EQ(Thrown::PARSE_ERR, t.kind);
    EXPECT_EQ(c.code, t.code);
    EXPECT_EQ(c.text, t.text);
    EXPECT_EQ(c.row, t.row);
    EXPECT_EQ(c.col, t.col);
  }
}

// Root reads every file, so the unreadable file is tried by an unprivileged
// user in a forked child, which reports what it caught through a pipe.
TEST_F(TinybindTest, AFileThatCannotBeOpenedGivesAParseErrorWithoutLocation) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to switch to an unprivileged user";
  const uid_t nobody = 65534;
  // The other user needs search permission on the scratch directory to reach the file at all; the
  // file itself is then closed to everyone but its owner, so that opening it is the step that
  // fails.
  ASSERT_EQ(0, ::chmod(dir_.path().c_str(), 0755));
  const std::string path = file("<a/>");
  ASSERT_EQ(0, ::chmod(path.c_str(), 0600));

  // A failed expectation in the child would not reach the parent's test result, so the child sends
  // its findings as text and the parent does the comparing.
  int fds[2];
  ASSERT_EQ(0, ::pipe(fds));
  pid_t child = ::fork();
  ASSERT_NE(-1, child);
  if (child == 0) {
    ::close(fds[0]);
    std::string report;
    struct stat st;
    // The order matters: groups and group id can be changed only while the process is still
    // privileged, so setuid comes last.
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
      report = "skip: cannot switch user";
    } else if (::stat(path.c_str(), &st) != 0) {
      // stat needs search permission on the directories but no read permission on the file, so a
      // failure here points to a closed parent directory, not to the condition under test.
      report = "skip: the scratch directory is not reachable";
    } else {
      Thrown t = thrown([&] { tinybind::Document doc(path); });
      // The fields are kind, code, row, col and text, separated by spaces. The text comes last
      // because it contains spaces itself.
      report = std::to_string(t.kind) + " " + std::to_string(t.code) + " " + std::to_string(t.row) +
               " " + std::to_string(t.col) + " " + t.text;
    }
    // A short or failed write ends in exit status 1, which the parent asserts on. The child leaves
    // through _exit so that it neither returns into GoogleTest nor runs the exit handlers
    // inherited from the parent.
    ssize_t written = ::write(fds[1], report.data(), report.size());
    ::_exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
  }
  ::close(fds[1]);
  // The parent has closed its own write end by now; otherwise read would never see the end of the
  // pipe and the loop below would hang.
  std::string report;
  char buffer[256];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) report.append(buffer, n);
  ::close(fds[0]);
  int status = 0;
  // Waiting comes after the pipe is drained, so the child cannot be stuck on a full pipe while the
  // parent waits for it.
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << report;
  // rfind with position 0 can match only at the start, which makes it a prefix test.
  if (report.rfind("skip:", 0) == 0) GTEST_SKIP() << report;

  EXPECT_EQ(std::to_string(Thrown::PARSE_ERR) + " " +
                std::to_string(TiXmlBase::TIXML_ERROR_OPENING_FILE) + " 0 0 Failed to open file",
            report);
}

// ---- The root element.

TEST_F(TinybindTest, RootIsTheFirstElementAndItsNameIsCheckedWhenGiven) {
  // The declaration and the comment stand before y, so root has to pass over nodes that are not
  // elements.
  auto doc = load("<?xml version='1.0'?>\n<!-- products -->\n<y a='1'/>");
  EXPECT_EQ("y", doc->root("y")->ValueStr());
  EXPECT_EQ("y", doc->root("")->ValueStr());
  EXPECT_EQ("y", doc->root()->ValueStr());
  EXPECT_TRUE(doc->root().error().empty());

  Thrown t = thrown([&] { doc->root("x"); });
  EXPECT_EQ(Thrown::ERR, t.kind);
  EXPECT_EQ(1, t.code);
  EXPECT_EQ("Root element name not match", t.text);

  const tinybind::Document& readOnly = *doc;
  tinybind::ConstElement root = readOnly.root("y");
  // The const overload leads to the same TinyXML node, not to a copy of it.
  EXPECT_EQ(doc->root().get(), root.get());
  EXPECT_EQ(1, thrown([&] { readOnly.root("x"); }).code);
}

// Giving a name changes nothing: the missing element is noticed before any name is compared, so
// the code is 0 and not the 1 of a name mismatch.
TEST_F(TinybindTest, ADocumentWithoutElementsThrowsTinyXmlsNoErrorFromRoot) {
  auto doc = load("<?xml version=\"1.0\"?>\n<!-- nothing else -->\n");
  for (const std::string name : {"", "x"}) {
    Thrown t = thrown([&] { doc->root(name); });
    EXPECT_EQ(Thrown::ERR, t.kind);
    EXPECT_EQ(0, t.code);
    EXPECT_EQ("", t.text);
  }
}

// ---- Attributes and positions.

TEST_F(TinybindTest, MissingAttributeNamesTheElementAndItsPositionFromOne) {
  auto doc = load("<releases>\n<build os='x'/>\n  <other/>\n</releases>");
  tinybind::Element build = tinybind::requiredChild(doc->root(), "build");

  // A missing attribute reads as an empty string here, while requireAttribute throws for it.
  EXPECT_EQ("", tinybind::attribute(build, "id"));
  EXPECT_EQ("x", tinybind::attribute(build, "os"));
  EXPECT_EQ("x", tinybind::requireAttribute(build, "os"));
  Thrown t = thrown([&] { tinybind::requireAttribute(build, "id"); });
  EXPECT_EQ(Thrown::ERR, t.kind);
  EXPECT_EQ(1, t.code);
  EXPECT_EQ("There is no attribute 'id' in element build (row:2 col:1)", t.text);
  EXPECT_EQ(" (line 2 column 1)", tinybind::positionText(build));
  EXPECT_EQ(" (line 2 column 1)", tinybind::positionText(build.get()));

  // An element inside a line: the column counts the bytes before it, from 1.
  tinybind::Element other = tinybind::requiredChild(doc->root(), "other");
  EXPECT_EQ(" (line 3 column 3)", tinybind::positionText(other));
  EXPECT_EQ("There is no attribute 'id' in element other (row:3 col:3)",
            thrown([&] { tinybind::requireAttribute(other, "id"); }).text);
}

// The comparison is exact, with no case folding and no trimming. An empty value counts as
// incorrect, not as missing.
TEST_F(TinybindTest, BooleanAttributeAcceptsExactlyFourWords) {
  struct Case {
    const char* value;  // null: the attribute is missing
    int expected;       // 1 true, 0 false, -1 incorrect, -2 missing
  } cases[] = {
      {"true", 1}, {"yes", 1}, {"false", 0}, {"no", 0},   {"YES", -1},   {"True", -1},
      {"1", -1},   {"", -1},   {" yes", -1}, {"no ", -1}, {nullptr, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(missing)");
    // A null value leaves the attribute out of the element altogether, which gives the other error
    // text.
    std::string attr = c.value ? std::string(" a=\"") + c.value + "\"" : "";
    auto doc = load("<r>\n  <e" + attr + "/></r>");
    tinybind::ConstElement e = tinybind::requiredChild(doc->root(), "e");
    bool value = false;
    Thrown t = thrown([&] { value = tinybind::booleanAttribute(e, "a"); });
    if (c.expected >= 0) {
      EXPECT_EQ(Thrown::NONE, t.kind) << t.text;
      EXPECT_EQ(c.expected == 1, value);
    } else {
      EXPECT_EQ(Thrown::ERR, t.kind);
      EXPECT_EQ(1, t.code);
      EXPECT_EQ(c.expected == -1 ? "There is incorrect boolean attribute 'a' in element e (row:2 "
                                   "col:3). Must be 'true' or 'false'."
                                 : "There is no attribute 'a' in element e (row:2 col:3)",
                t.text);
    }
  }
}

// ---- Child elements.

TEST_F(TinybindTest, RequiredChildIsTheFirstOfItsNameOrNotfound) {
  auto doc = load("<release><other/><build n='1'/><build n='2'/></release>");
  tinybind::Element root = doc->root();
  EXPECT_EQ("1", tinybind::attribute(tinybind::requiredChild(root, "build"), "n"));
  // The handle, the raw pointer and the const raw pointer go through separate calls here, and each
  // must find the first build.
  EXPECT_EQ("1", tinybind::attribute(tinybind::requiredChild(root.get(), "build"), "n"));
  const TiXmlElement* constRoot = root.get();
  EXPECT_EQ("1", tinybind::attribute(tinybind::requiredChild(constRoot, "build"), "n"));

  Thrown t = thrown([&] { tinybind::requiredChild(root, "missing"); });
  EXPECT_EQ(Thrown::NOTFOUND, t.kind);
  EXPECT_EQ(1, t.code);
  EXPECT_EQ("There is no child element 'missing' in tag 'release'", t.text);

  // The element other has build siblings but no children, so the search must not look beside or
  // above the element it is given.
  tinybind::ConstElement other = tinybind::requiredChild(tinybind::ConstElement(root), "other");
  EXPECT_EQ("There is no child element 'build' in tag 'other'",
            thrown([&] { tinybind::requiredChild(other, "build"); }).text);
}

TEST_F(TinybindTest, EveryReadThroughAnEmptyHandleThrowsCodeZero) {
  tinybind::Element empty;
  // This handle carries a reason, yet the reads below must still throw the fixed text "no element
  // pointer" and not that reason.
  tinybind::ConstElement emptyConst(nullptr, "not found child element x in element y");
  // The two children entries never step through the range, so the exception has to come from the
  // call that creates it.
  const std::vector<std::pair<const char*, std::function<void()>>> reads = {
      {"attribute", [&] { tinybind::attribute(empty, "a"); }},
      {"requireAttribute", [&] { tinybind::requireAttribute(empty, "a"); }},
      {"booleanAttribute", [&] { tinybind::booleanAttribute(empty, "a"); }},
      {"requiredChild", [&] { tinybind::requiredChild(empty, "c"); }},
      {"requiredChild const", [&] { tinybind::requiredChild(emptyConst, "c"); }},
      {"requiredChild raw",
       [&] { tinybind::requiredChild(static_cast<TiXmlElement*>(nullptr), "c"); }},
      {"children", [&] { tinybind::children(empty, ""); }},
      {"children const", [&] { tinybind::children(emptyConst, "c"); }},
      {"text", [&] { tinybind::text(emptyConst); }},
      {"positionText", [&] { tinybind::positionText(empty); }},
      {"positionText node", [&] { tinybind::positionText(static_cast<TiXmlNode*>(nullptr)); }},
      {"require", [&] { emptyConst.require(); }},
  };
  for (const auto& read : reads) {
    SCOPED_TRACE(read.first);
    Thrown t = thrown(read.second);
    EXPECT_EQ(Thrown::ERR, t.kind);
    EXPECT_EQ(0, t.code);
    EXPECT_EQ("no element pointer", t.text);
  }
}

// The names of the elements a walk visits, from the "n" attribute.
template <typename Range>
std::string walkByHand(Range range) {
  // The range is its own cursor: next() advances it, so it is taken by value and the caller's copy
  // stays at the start.
  std::string names;
  for (; !range.atEnd(); range.next()) names += tinybind::attribute(range.current(), "n");
  return names;
}

template <typename Range>
std::string walkByIterators(const Range& range) {
  std::string names;
  // Declaring the loop variable as ConstElement lets the same walk serve writable ranges, whose
  // handles convert.
  for (tinybind::ConstElement e : range) names += tinybind::attribute(e, "n");
  return names;
}

// The inner release is a grandchild and must not show up, so "release" gives 1, 2, 3. An empty
// name takes direct child elements of any name, giving 1, b, 2, 3, with text and comments passed
// over.
TEST_F(TinybindTest, ChildrenWalksSameNamedElementsInDocumentOrder) {
  auto doc = load(
      "<products>text<release n='1'/><!-- c --><build n='b'/>"
      "<release n='2'><release n='inner'/></release>more<release n='3'/></products>");
  tinybind::Element root = doc->root();
  const TiXmlElement* constRoot = root.get();
  struct Case {
    std::string name;
    std::string expected;
  } cases[] = {{"release", "123"}, {"", "1b23"}, {"build", "b"}, {"none", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.name, tinybind::children(root, c.name).name());
    EXPECT_EQ(c.expected, walkByHand(tinybind::children(root, c.name)));
    EXPECT_EQ(c.expected, walkByHand(tinybind::children(constRoot, c.name)));
    EXPECT_EQ(c.expected, walkByIterators(tinybind::children(root, c.name)));
    EXPECT_EQ(c.expected,
              walkByIterators(tinybind::children(tinybind::ConstElement(root), c.name)));
  }

  // The writable range hands out writable handles.
  for (tinybind::Element release : tinybind::children(root, "release")) {
    release->SetAttribute("seen", "1");
  }
  EXPECT_EQ("1", tinybind::attribute(tinybind::requiredChild(root, "release"), "seen"));
  EXPECT_EQ("", tinybind::attribute(tinybind::requiredChild(root, "build"), "seen"));
}

// Name and attribute must match on the same element: for release with id 2 the walk passes a, the
// one without an id and build b, then stops at c, before d. An empty attribute name means no
// attribute condition. An empty child name is refused even when an attribute is given.
TEST_F(TinybindTest, FindChildMovesTheHandleOrEmptiesItWithTheReason) {
  auto doc = load(
      "<products><release id='1' n='a'/><release n='no id'/><build id='2' n='b'/>"
      "<release id='2' n='c'/><release id='2' n='d'/></products>");
  struct Case {
    std::string name, attribute, value;
    std::string found;   // the "n" of the element found, or "" when none
    std::string reason;  // the error text of the handle afterwards
  } cases[] = {
      {"release", "id", "2", "c", ""},
      {"release", "", "", "a", ""},
      {"build", "id", "2", "b", ""},
      {"release", "id", "3", "",
       "not found child element release in element products with attribute id=\"3\""},
      {"release", "n", "b", "",
       "not found child element release in element products with attribute n=\"b\""},
      {"missing", "", "", "", "not found child element missing in element products"},
      {"", "", "", "", "not specified child element name"},
      {"", "id", "2", "", "not specified child element name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " " + c.attribute + "=" + c.value);
    tinybind::Element handle = doc->root();
    tinybind::findChild(handle, c.name, c.attribute, c.value);
    tinybind::ConstElement constHandle = doc->root();
    tinybind::findChild(constHandle, c.name, c.attribute, c.value);
    // Both handle types must land on the same node, or both be null after a failed search.
    EXPECT_EQ(handle.get(), constHandle.get());
    EXPECT_EQ(c.reason, handle.error());
    EXPECT_EQ(c.reason, constHandle.error());
    if (c.found.empty()) {
      EXPECT_TRUE(handle.empty());
    } else {
      ASSERT_FALSE(handle.empty());
      EXPECT_EQ(c.found, tinybind::attribute(handle, "n"));
    }
  }
}

// Lookups can be chained and checked once at the end: a successful one descends a level, from
// products to release to build, and after a failure the later ones leave the handle as it is.
TEST_F(TinybindTest, FindChildOnAnEmptyHandleKeepsTheFirstReason) {
  auto doc = load("<products><release id='1'><build/></release></products>");
  tinybind::ConstElement handle = doc->root();
  tinybind::findChild(handle, "release", "id", "1");
  tinybind::findChild(handle, "build");
  ASSERT_FALSE(handle.empty());
  EXPECT_EQ("", handle.error());

  tinybind::ConstElement missing = doc->root();
  tinybind::findChild(missing, "addon");
  // A release does exist under the root, but the handle is already empty, so neither this call nor
  // the one with an empty name may replace the first reason.
  tinybind::findChild(missing, "release");
  tinybind::findChild(missing, "");
  EXPECT_TRUE(missing.empty());
  EXPECT_EQ("not found child element addon in element products", missing.error());
  // The reason survives the conversion of a writable handle.
  tinybind::Element writable = doc->root();
  tinybind::findChild(writable, "addon");
  EXPECT_EQ(missing.error(), tinybind::ConstElement(writable).error());
}

// ---- Element text.

TEST_F(TinybindTest, TextNeedsExactlyOneTextNode) {
  // CDATA counts as a text node, while comments, child elements and text inside a child do not. In
  // "a<b/>c" the child splits the text into two nodes, which is one too many.
  struct Case {
    std::string xml;
    std::string value;  // when no error is expected
    std::string error;
  } cases[] = {
      {"<e>v</e>", "v", ""},
      {"<e><!-- c -->v<b/></e>", "v", ""},
      {"<e><![CDATA[x < y]]></e>", "x < y", ""},
      {"<e>a &amp; b</e>", "a & b", ""},
      {"<e>a<b/>c</e>", "", "There is not only text node in element 'e' (row:1 col:1)"},
      {"<e/>", "", "Text node not found in element 'e' (row:1 col:1)"},
      {"<e><b>inner</b></e>", "", "Text node not found in element 'e' (row:1 col:1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    auto doc = load(c.xml);
    std::string value;
    Thrown t = thrown([&] { value = tinybind::text(doc->root()); });
    if (c.error.empty()) {
      EXPECT_EQ(Thrown::NONE, t.kind) << t.text;
      EXPECT_EQ(c.value, value);
    } else {
      EXPECT_EQ(Thrown::ERR, t.kind);
      EXPECT_EQ(1, t.code);
      EXPECT_EQ(c.error, t.text);
    }
  }

  // Two line breaks and three spaces come before the element, hence row 3 and column 4.
  auto doc = load("<r>\n\n   <e>a<b/>c</e></r>");
  EXPECT_EQ("There is not only text node in element 'e' (row:3 col:4)",
            thrown([&] { tinybind::text(tinybind::requiredChild(doc->root(), "e")); }).text);
}

}  // namespace
