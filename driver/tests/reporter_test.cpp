/*
 * Checks how a Reporter turns a status, a message and an error class into plain text or a one-line
 * XML document, and when it also writes to standard error. The form depends on two process-wide
 * switches, so the fixture resets them around each test, and a test sets them before it prints.
 * Table tests go through the fixture's print(), which collects the report in a string stream while
 * Capture holds standard error. The later tests parse the XML back, attach payload elements, and
 * send a subclass through printReport to standard output.
 */
#include "services/reporter.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <iostream>
#include <sstream>
#include <string>

namespace {

// No line end follows the declaration: the root element comes right after it, and the only line
// end closes the document.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>";

// Sends a standard stream into a string for the scope's life.
class Capture {
 public:
  // text_ must stay declared before saved_: members are built in the order of declaration, and the
  // initializer of saved_ already needs the buffer of text_.
  explicit Capture(std::ostream& stream) : stream_(stream), saved_(stream.rdbuf(text_.rdbuf())) {}
  // The body of the destructor runs before the members are destroyed, so the stream has its old
  // buffer back before the one in text_ disappears. The stream itself has to outlive this object.
  ~Capture() { stream_.rdbuf(saved_); }
  // A copy would put the buffer back a second time, at the end of its own life.
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  std::string str() const { return text_.str(); }

 private:
  std::ostream& stream_;
  std::ostringstream text_;
  // Borrowed from the stream, so it is put back and never deleted.
  std::streambuf* saved_;
};

// The process-wide switches start from their initial values in every test
// and are put back afterwards.
class ReporterTest : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    Reporter::xml_output = false;
    Reporter::status_prefix.clear();
  }

  struct Printed {
    std::string out;
    std::string err;
  };

  static Printed print(const Reporter& report) {
    // Standard error is held until the function returns. The result is built before the locals are
    // destroyed, so both texts are complete in it.
    Capture err(std::cerr);
    std::ostringstream out;
    std::ostream& returned = report.put(out);
    // put() must hand back the very stream it was given, so that output can be chained.
    EXPECT_EQ(&out, &returned);
    return {out.str(), err.str()};
  }
};

// Shared by the text and the XML table. In the XML rows, out holds only the root element; the
// declaration and the final line end are added in the comparison.
struct Case {
  const char* prefix;
  int status;
  const char* message;
  const char* errorClass;
  std::string out;
  std::string err;
};

// Only 1 and 2 put a label before the message; 0, 5 and -1 print it bare. The status prefix and
// the error class do not show in this form, and nothing goes to standard error.
TEST_F(ReporterTest, TextFormsByStatus) {
  const Case cases[] = {
      {"", 0, "", nullptr, "\n\n", ""},
      {"", 0, "done", "user", "\ndone\n", ""},
      {"", 1, "msg", "user", "\nERROR: msg\n", ""},
      {"", 1, "two\nlines", nullptr, "\nERROR: two\nlines\n", ""},
      {"", 2, "msg", nullptr, "\nBUSY: msg\n", ""},
      {"", 5, "msg", nullptr, "\nmsg\n", ""},
      {"", -1, "", nullptr, "\n\n", ""},
      {"install_", 1, "msg", nullptr, "\nERROR: msg\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.message);
    Reporter::status_prefix = c.prefix;
    Printed p = print(Reporter(c.status, c.message, c.errorClass));
    EXPECT_EQ(c.out, p.out);
    EXPECT_EQ(c.err, p.err);
  }
}

// The statuses 0, 1 and 2 read ok, error and busy after the prefix; others leave the prefix alone,
// so 5 with no prefix gives an empty attribute. An empty message drops its attribute and the error
// class with it. Only status 1 is copied to standard error, even with an empty message.
TEST_F(ReporterTest, XmlDocumentBytesByStatusPrefixAndClass) {
  const Case cases[] = {
      {"", 0, "", nullptr, "<ziradizi status=\"ok\" />", ""},
      {"install_", 0, "", nullptr, "<ziradizi status=\"install_ok\" />", ""},
      {"", 5, "", nullptr, "<ziradizi status=\"\" />", ""},
      {"query_", -3, "odd", nullptr, "<ziradizi status=\"query_\" error_message=\"odd\" />", ""},
      {"query_", 1, "msg", "user",
       "<ziradizi status=\"query_error\" error_message=\"msg\" error_class=\"user\" />",
       "ERROR: msg\n"},
      {"", 1, "msg", "", "<ziradizi status=\"error\" error_message=\"msg\" />", "ERROR: msg\n"},
      {"", 1, "", "user", "<ziradizi status=\"error\" />", "ERROR: \n"},
      {"", 0, "", "internal", "<ziradizi status=\"ok\" />", ""},
      {"", 2, "Installer is busy.", nullptr,
       "<ziradizi status=\"busy\" error_message=\"Installer is busy.\" />", ""},
      {"install_", 0, "Installation started", nullptr,
       "<ziradizi status=\"install_ok\" error_message=\"Installation started\" />", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.prefix) + " " + std::to_string(c.status) + " " + c.message);
    Reporter::xml_output = true;
    Reporter::status_prefix = c.prefix;
    Printed p = print(Reporter(c.status, c.message, c.errorClass));
    EXPECT_EQ(kDeclaration + c.out + "\n", p.out);
    EXPECT_EQ(c.err, p.err);
  }
}

// Whoever drives the installer reads the report: the passwords of the URLs
// in its message are masked in every form, the copy on standard error too.
TEST_F(ReporterTest, UrlPasswordsOfTheMessageAreMaskedInEveryForm) {
  const std::string message = "Cannot parse /m/http_/zz_S3cret@h_9/t.inf3 of http://zz:S3cr/et@h:9/";
  const std::string masked = "Cannot parse /m/http_/zz_***@h_9/t.inf3 of http://zz:***@h:9/";
  // getMessage() already returns the masked text, for both constructors, so the masking does not
  // depend on the form that is printed later.
  EXPECT_EQ(masked, Reporter(1, message, "user").getMessage());
  EXPECT_EQ(masked, Reporter(1, message.c_str()).getMessage());
  EXPECT_EQ("\nERROR: " + masked + "\n", print(Reporter(1, message, "user")).out);
  Reporter::xml_output = true;
  const Printed xml = print(Reporter(1, message, "user"));
  EXPECT_EQ(kDeclaration + "<ziradizi status=\"error\" error_message=\"" + masked +
                "\" error_class=\"user\" />\n",
            xml.out);
  EXPECT_EQ("ERROR: " + masked + "\n", xml.err);
}

TEST_F(ReporterTest, TheTwoConstructorsAgree) {
  Reporter withoutClass(1, "msg");
  Reporter nullClass(1, std::string("msg"), nullptr);
  // A null message counts as an empty one, so it must give neither a crash nor an error_message
  // attribute.
  Reporter nullMessage(0, static_cast<const char*>(nullptr));
  EXPECT_EQ("", withoutClass.getErrorClass());
  EXPECT_EQ("", nullClass.getErrorClass());
  EXPECT_EQ("", nullMessage.getMessage());
  Reporter::xml_output = true;
  EXPECT_EQ(print(withoutClass).out, print(nullClass).out);
  EXPECT_EQ(kDeclaration + "<ziradizi status=\"ok\" />\n", print(nullMessage).out);
}

// The library escapes the message; parsed back, every attribute is the
// original text, and the document stays on one line.
TEST_F(ReporterTest, MessagesAreEscapedByTheXmlLibraryAndRoundTrip) {
  struct Escape {
    std::string message;
    std::string bytes;  // the error_message attribute as written
  } cases[] = {
      {"a < b > c & d", "error_message=\"a &lt; b &gt; c &amp; d\""},
      {"say \"hi\"", "error_message='say &quot;hi&quot;'"},
      {"it's", "error_message=\"it&apos;s\""},
      {"line 1\nline 2", "error_message=\"line 1&#x0A;line 2\""},
      {"both \" and ' <&>\n\t end", ""},
      {"caf\xc3\xa9 &#x41; &amp;", ""},
  };
  // A message with a double quote in it is written between single quotes by TinyXML. Rows with
  // empty bytes skip the comparison of the written form and check only that the text survives
  // parsing.
  for (const Escape& c : cases) {
    SCOPED_TRACE(c.message);
    Reporter::xml_output = true;
    Reporter::status_prefix = "install_";
    Printed p = print(Reporter(1, c.message, "system"));
    // The copy on standard error is the raw message, not escaped, so it may span several lines.
    EXPECT_EQ("ERROR: " + c.message + "\n", p.err);

    ASSERT_FALSE(p.out.empty());
    // The first line end is also the last character, which holds only if line breaks in the
    // message are written as &#x0A;.
    EXPECT_EQ(p.out.size() - 1, p.out.find('\n')) << "one line only";
    if (!c.bytes.empty()) {
      EXPECT_NE(std::string::npos, p.out.find(" " + c.bytes + " ")) << p.out;
    }

    TiXmlDocument parsed;
    parsed.Parse(p.out.c_str());
    ASSERT_FALSE(parsed.Error()) << parsed.ErrorDesc();
    const TiXmlElement* root = parsed.RootElement();
    ASSERT_NE(nullptr, root);
    EXPECT_EQ("ziradizi", root->ValueStr());
    // This overload returns a null pointer for a missing attribute, so it is checked before it is
    // dereferenced.
    ASSERT_NE(nullptr, root->Attribute(std::string("error_message")));
    EXPECT_EQ(c.message, *root->Attribute(std::string("error_message")));
    EXPECT_EQ("install_error", *root->Attribute(std::string("status")));
    EXPECT_EQ("system", *root->Attribute(std::string("error_class")));
  }
}

TEST_F(ReporterTest, PayloadIsCopiedAsTheOnlyChild) {
  TiXmlElement payload("progress");
  payload.SetAttribute("stage", 2);

  std::ostringstream out;
  // putXml writes XML whatever the switch says: xml_output is still false here after the fixture's
  // reset.
  Reporter(0, "").putXml(out, &payload);
  EXPECT_EQ(kDeclaration + "<ziradizi status=\"ok\"><progress stage=\"2\" /></ziradizi>\n",
            out.str());

  // A copy: the caller's element is unchanged and still its own.
  EXPECT_EQ(nullptr, payload.Parent());
  EXPECT_EQ(nullptr, payload.FirstChild());

  TiXmlElement nested("releases");
  // Allocated with new because LinkEndChild takes ownership: the parent deletes its children, so
  // they must be neither on the stack nor deleted here.
  auto* release = new TiXmlElement("release");
  release->SetAttribute("id", "tarvo");
  release->LinkEndChild(new TiXmlText("a < b"));
  nested.LinkEndChild(release);
  std::ostringstream withMessage;
  Reporter::status_prefix = "query_";
  Reporter(1, "failed", "repository").putXml(withMessage, &nested);
  EXPECT_EQ(kDeclaration +
                "<ziradizi status=\"query_error\" error_message=\"failed\" "
                "error_class=\"repository\"><releases><release id=\"tarvo\">a &lt; b</release>"
                "</releases></ziradizi>\n",
            withMessage.str());
}

// A subclass with a payload, as the show-command reports are built.
class ProgressReporter : public Reporter {
 public:
  explicit ProgressReporter(int stage) : Reporter(0, ""), stage_(stage) {}

  std::ostream& put(std::ostream& out) const override {
    if (!xml_output) return out << "stage " << stage_ << std::endl;
    TiXmlElement payload("progress");
    payload.SetAttribute("stage", stage_);
    // The payload is a local object, which is fine because putXml copies it into the document
    // before it returns.
    return putXml(out, &payload);
  }

 private:
  int stage_;
};

TEST_F(ReporterTest, PrintReportWritesTheReportsOwnFormToStandardOutput) {
  {
    Capture out(std::cout);
    // printReport has to call the virtual put() of the report it gets. A copy made as a plain
    // Reporter would lose the stage and print an empty message.
    printReport(ProgressReporter(3));
    EXPECT_EQ("stage 3\n", out.str());
  }
  {
    Reporter::xml_output = true;
    Capture out(std::cout);
    Capture err(std::cerr);
    // The reference to the base class keeps the temporary alive until the end of the block, and
    // its own put() is still the one that runs.
    const Reporter& report = ProgressReporter(4);
    printReport(report);
    EXPECT_EQ(kDeclaration + "<ziradizi status=\"ok\"><progress stage=\"4\" /></ziradizi>\n",
              out.str());
    EXPECT_EQ("", err.str());
  }
  {
    Reporter::xml_output = true;
    Capture out(std::cout);
    Capture err(std::cerr);
    printReport(Reporter(1, "broken", "internal"));
    EXPECT_EQ(
        kDeclaration +
            "<ziradizi status=\"error\" error_message=\"broken\" error_class=\"internal\" />\n",
        out.str());
    // The error copy appears through printReport as well, apart from the XML on standard output,
    // while the report with status 0 above left standard error empty.
    EXPECT_EQ("ERROR: broken\n", err.str());
  }
}

}  // namespace
