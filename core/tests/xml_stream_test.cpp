// The element stream against the whole-document guarded load: for each text
// of a table, the stream's children (printed, with the row and column of
// every node and attribute) and its error (type, code, text, row, column)
// equal what tinybind::Document and root(name) give, whatever size the
// reads and the stream's blocks have.
#include "core/xml_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "core/tests/test_support.h"
#include "core/tests/xml_stream_oracle.h"
#include "core/tinybind.h"
#include "core/xml_guard.h"

namespace {

using core_test::nest;
using core_test::TempDir;
using tinybind::ElementStream;
using xml_stream_oracle::difference;

using xml_stream_oracle::Outcome;
using xml_stream_oracle::streamed;
using xml_stream_oracle::wholeLoad;

// ---- Readers.

// Hands out the text as asked, or `pieces` of 1 to 7 bytes per call.
ElementStream::ReadFn textReader(const std::string& text, bool pieces) {
  // The reader's call operator is const, so its two counters sit behind shared pointers. A copy of
  // the reader goes on from the same offset rather than starting the text again.
  auto offset = std::make_shared<std::size_t>(0);
  auto call = std::make_shared<std::size_t>(0);
  // The text is captured by value, so the reader does not depend on the caller's string staying
  // alive.
  return [text, pieces, offset, call](char* buf, std::size_t size) {
    // Once the offset reaches the end, count is 0 on this and each later call, which is how the
    // end of the text is told.
    std::size_t count = std::min(size, text.size() - *offset);
    // The sizes cycle through 1, 2, ... 7 and then 1 again. A text of 10 bytes comes as 1, 2, 3
    // and 4 bytes, then 0, because the limit can lower the count but never raise it.
    if (pieces) count = std::min<std::size_t>(count, 1 + (*call)++ % 7);
    std::copy_n(text.data() + *offset, count, buf);
    *offset += count;
    return count;
  };
}

// The text written into a pipe in writes of 1 to 7 bytes by a thread.
class TricklePipe {
 public:
  // Starts the writer at once, so bytes may be waiting before the first read. The signal setting
  // holds for the whole process and is not put back by the destructor.
  explicit TricklePipe(const std::string& text) {
    // A writer cut off by the reader sees EPIPE rather than the signal.
    std::signal(SIGPIPE, SIG_IGN);
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe");
    read_ = fds[0];
    // The thread works on its own copies of the text and of the write end, and touches no member.
    // It also closes the write end, without which the reader would never see the end of the text.
    writer_ = std::thread([text, fd = fds[1]] {
      std::size_t offset = 0;
      for (std::size_t call = 0; offset < text.size(); ++call) {
        const std::size_t count = std::min<std::size_t>(1 + call % 7, text.size() - offset);
        // A pipe may take fewer bytes than offered, so the offset moves by what was written, not
        // by count.
        const ssize_t written = ::write(fd, text.data() + offset, count);
        if (written <= 0) break;  // the reader stopped reading
        offset += static_cast<std::size_t>(written);
      }
      ::close(fd);
    });
  }
  // The read end must be closed before the join. A writer blocked on a full pipe is woken by that
  // close, while joining first could wait for it forever.
  ~TricklePipe() {
    ::close(read_);  // a writer still writing gets EPIPE
    writer_.join();
  }
  // The descriptor stays owned by this object, which closes it, so a reader must not.
  int fd() const { return read_; }

 private:
  int read_ = -1;
  std::thread writer_;
};

// ---- Texts.

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
// The packages attribute stays 2 whatever children document() puts after this tag, also for the
// generated documents of thousands.
const char kMetadata[] =
    "<metadata xmlns=\"http://linux.duke.edu/metadata/common\" "
    "xmlns:rpm=\"http://linux.duke.edu/metadata/rpm\" packages=\"2\">\n";

// A "package" element in the layout of createrepo_c's primary file.
std::string package(int n, int files = 2) {
  // The number shapes the values: n = 7 gives the name "pkg-7", epoch 1 (7 % 3), version 1.7 and a
  // checksum of 64 letters 'b' (7 % 6 = 1).
  const std::string name = "pkg-" + std::to_string(n);
  std::string text =
      "<package type=\"rpm\">\n"
      "  <name>" + name + "</name>\n"
      "  <arch>x86_64</arch>\n"
      "  <version epoch=\"" + std::to_string(n % 3) + "\" ver=\"1." + std::to_string(n) +
      "\" rel=\"1\"/>\n"
      "  <checksum type=\"sha256\" pkgid=\"YES\">" + std::string(64, 'a' + n % 6) +
      "</checksum>\n"
      "  <summary>The " + name + " package</summary>\n"
      "  <description>Line one &amp; &lt;two&gt;\n  line three</description>\n"
      "  <size package=\"" + std::to_string(1000 + n) + "\" installed=\"5000\" archive=\"6000\"/>\n"
      "  <location href=\"Packages/" + name + "-1.0-1.x86_64.rpm\"/>\n"
      "  <format>\n"
      "    <rpm:license>GPL</rpm:license>\n"
      "    <rpm:provides>\n"
      "      <rpm:entry name=\"" + name + "\" flags=\"EQ\" epoch=\"0\" ver=\"1.0\" rel=\"1\"/>\n"
      "    </rpm:provides>\n"
      "    <rpm:requires>\n"
      "      <rpm:entry name=\"libc.so.6(GLIBC_2.34)(64bit)\"/>\n"
      "      <rpm:entry name=\"other\" flags=\"GE\" epoch=\"0\" ver=\"2\"/>\n"
      "    </rpm:requires>\n";
  // The file count sets the length of the element. With 0 the format element holds no file entry,
  // and a large count makes a package longer than its neighbours, as the limit test needs.
  for (int f = 0; f < files; ++f) {
    text += "    <file>/usr/bin/" + name + "-" + std::to_string(f) + "</file>\n";
  }
  // The last line end lies outside the element, so the node is one byte shorter than the returned
  // string.
  return text + "  </format>\n</package>\n";
}

// ` a0="0" a1="1" ...`: `count` attributes of a start tag.
std::string attributes(int count) {
  std::string text;
  // The numbered names keep the attributes distinct, so a tag with many of them does not fail as
  // one with a duplicate.
  for (int i = 0; i < count; ++i) text += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
  return text;
}

// One operand has to be a std::string here, since two character arrays cannot be joined with +.
std::string document(const std::string& children) {
  return kDeclaration + std::string(kMetadata) + children + "</metadata>\n";
}

// The file count cycles from 0 to 4, so neighbouring packages differ in length and do not all meet
// the block boundaries at the same place.
std::string generated(int packages) {
  std::string children;
  for (int n = 0; n < packages; ++n) children += package(n, n % 5);
  return document(children);
}

// An empty root accepts any root name. The text is a std::string because one case holds a NUL
// byte, at which a plain C string would end.
struct Case {
  const char* label;
  std::string text;
  std::string root = "metadata";
};

// No row states an expected result: that comes from wholeLoad() on the same text, and the label
// serves only to name the case in a failure message.
std::vector<Case> cases() {
  const std::string good = document(package(1) + package(2));
  // The children alone, for the cases that leave the root open or close it wrongly.
  const std::string two = package(1) + package(2);
  // In the NUL case, size() - 15 drops the 12 bytes of the root's end tag and its line end, and 3
  // bytes more, so the text before the NUL ends in "</packag". The NUL is added as a char because
  // a string literal holding it would add nothing.
  std::vector<Case> table = {
      {"two packages", good},
      {"markup that holds \"<package\" between and inside packages",
       kDeclaration + std::string("<!DOCTYPE metadata [<!ENTITY x \"<package>\">]>\n") +
           kMetadata + "<!-- <package type=\"rpm\"><name>no</name></package> -->\n" +
           "<![CDATA[<package>]]><?pi <package> ?>" + package(1) +
           "<package type=\"rpm\"><name>a</name><!-- <package> --><description>"
           "<![CDATA[</package><package>]]></description></package>\n"
           "<packages/><package/><package\n/><package\t>x</package>" +
           package(2) + "</metadata>\n"},
      {"an element starting in the middle of a line, after a tab",
       document("<x a='1'/>\t<package  type='r\tp'\tx=\"2\"><name>a</name></package>"
                "<y/>  \t <z\tb=\"1\">t<w/></z>")},
      {"quoted '<' and '>' in attribute values of both quotes",
       document("<package a=\"<package>\" b='</metadata>' c=\"x > y\" d='<'><name>n</name>"
                "</package>")},
      {"text and white space between the children", document("text " + two + " more\n &amp; ")},
      {"CR LF and CR line ends", "<?xml version=\"1.0\"?>\r\n<metadata>\r\n<a>\r\n<b/>\r</a>\r"
                                 "\n\r\n<c\r\nd='1'/></metadata>\r\n"},
      {"a byte order mark and UTF-8 characters before children on one line",
       "\xEF\xBB\xBF<metadata><a>\xC3\xA9</a><b c='\xE2\x82\xAC'>\xF0\x9F\x98\x80</b>\t\xC3\xA9"
       "<d/></metadata>"},
      {"a Latin-1 declaration", "<?xml version='1.0' encoding='ISO-8859-1'?><metadata>"
                                "<a>\xE9\xE9\xE9<b/></a>\t<c/></metadata>"},
      {"no declaration, high bytes as Latin-1", "<metadata><a>\xC2</a><b/></metadata>"},
      {"a declaration after the root", "<metadata><a/></metadata><?xml version='1.0'?>"
                                       "<!-- c --><other/>"},
      {"a self-closing root", "<?xml version='1.0'?>\n<metadata packages='0'/>\n"},
      {"any root name", good, ""},
      {"a 2,000-package document", generated(2000)},
      {"nesting to the limit", document(nest(255))},
      // What the whole load does not read.
      {"text after the root", good + "junk <not-read"},
      {"a comment after the root left open", good + "<!-- open"},
      {"a NUL byte ends the text", good.substr(0, good.size() - 15) + '\0' + "</metadata>"},
      // Failures.
      {"a broken element inside the root", document(package(1) + "<package a=b\"c\"/>" + package(2))},
      {"a wrong end tag in a child", document(package(1) + "<a><b></a></b>")},
      {"a file cut inside a child", good.substr(0, good.size() - 200)},
      {"a file cut inside a start tag", good.substr(0, good.find("<arch", 300) + 3)},
      {"a file cut inside a comment", document(two).substr(0, 20) + kMetadata + "<a/><!-- x"},
      {"a root that never closes", kDeclaration + std::string(kMetadata) + two},
      {"a root that never closes after text", kDeclaration + std::string(kMetadata) + two + "x"},
      {"a wrong end tag of the root", kDeclaration + std::string(kMetadata) + two + "</metadat>"},
      {"the root's end tag with something after its name", document(two) + "</metadata x>"},
      {"the root's end tag cut", kDeclaration + std::string(kMetadata) + two + "</metadata"},
      {"an element after the root, broken", good + "<extra a='1' a='2'/>"},
      {"a malformed entity in the text between children", document(package(1) + "&#x12g;")},
      {"a duplicate attribute", document(package(1) + "<a b='1' b='2'/>" + package(2))},
      {"a duplicate attribute, then elements too deep",
       document("<a b='1' b='2'/>" + nest(300))},
      {"a broken element, then elements too deep", document("<a b='1/>" + nest(300))},
      {"elements too deep", document(package(1) + nest(256) + package(2))},
      {"elements too deep after the root", good + nest(257)},
      {"a child of too many attributes", document(package(1) + "<a" + attributes(65) + "/>" + package(2))},
      {"a grandchild of too many attributes", document("<a><b" + attributes(70) + "></b></a>")},
      {"a root of too many attributes", "<metadata" + attributes(65) + "><x/></metadata>"},
      {"a child of as many attributes as allowed", document("<a" + attributes(64) + "/>" + package(1))},
      {"a duplicate attribute on the root", "<metadata a='1' a='2'><x/></metadata>"},
      {"a broken root start tag", "<metadata a><x/></metadata>"},
      {"a declaration that fails inside the root", document("<a/><?xml version></a>")},
      {"no root: an empty text", ""},
      {"no root: white space", " \n\t "},
      {"no root: a comment", "<?xml version='1.0'?><!-- only -->"},
      {"no root: text", "junk <metadata/>"},
      {"no root: a declaration that fails", "<?xml version><metadata/>"},
      {"a wrong root name", good, "repomd"},
      {"a wrong root name, and a later parse error", document(package(1) + "<a></b>"),
       "repomd"},
  };
  return table;
}

// The parameter is true when white space is kept and false when it is condensed.
class XmlStreamEquivalence : public ::testing::TestWithParam<bool> {};

// Each text read whole, through a stdio stream, through reads of 1 to 7
// bytes into blocks of 7 bytes (every element boundary falls between
// reads), and through a pipe written 1 to 7 bytes at a time, under both
// white-space settings.
TEST_P(XmlStreamEquivalence, GivesWhatTheWholeLoadGives) {
  const bool keepWhiteSpace = GetParam();
  // Held by pointer so that it is made only for the kept run, yet lives to the end of the test.
  // The whole load and the streams compared with it must run under the same setting.
  std::unique_ptr<tinybind::WhiteSpaceKept> kept;
  if (keepWhiteSpace) kept.reset(new tinybind::WhiteSpaceKept);
  TempDir dir;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.label);
    // One path serves all cases, each overwriting the text of the one before.
    const std::string path = dir / "doc.xml";
    core_test::write_file(path, c.text);
    // Loaded once for each case, as the common yardstick for the four streams below.
    const Outcome whole = wholeLoad(path, c.root);
    {
      ElementStream stream(textReader(c.text, false));
      EXPECT_EQ(difference(whole, streamed(stream, c.root)), "") << "whole reads";
    }
    {
      // Blocks of 7 bytes are shorter than nearly any element, so tags, names and entities are
      // split between blocks.
      ElementStream stream(textReader(c.text, true), 7, tinybind::kXmlMaxFileBytes);
      EXPECT_EQ(difference(whole, streamed(stream, c.root)), "") << "reads of 1 to 7 bytes";
    }
    {
      // The deleter closes the file at the end of this scope. It is declared before the stream, so
      // it is still open while the stream exists.
      std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "r"), &std::fclose);
      ASSERT_NE(file, nullptr);
      ElementStream stream(tinybind::readStream(file.get()));
      EXPECT_EQ(difference(whole, streamed(stream, c.root)), "") << "a stdio stream";
    }
    {
      // Declared before the stream and so destroyed after it. When the stream stops at a failure
      // with text left over, this destructor is what releases the writer.
      TricklePipe pipe(c.text);
      ElementStream stream(tinybind::readDescriptor(pipe.fd()), 3, tinybind::kXmlMaxFileBytes);
      EXPECT_EQ(difference(whole, streamed(stream, c.root)), "") << "a pipe in tiny writes";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(WhiteSpace, XmlStreamEquivalence, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           // The returned word ends the test's name, so a failure shows which
                           // setting it ran under.
                           return info.param ? std::string("Kept") : std::string("Condensed");
                         });

// The checks above can fail: a position that is off shows.
TEST(XmlStream, PositionsAreThoseInTheWholeText) {
  // The expected numbers are written out here, not taken from the whole load, so an error shared
  // by both ways of reading would show too.
  const std::string text = "<r>\n  <a/>\t<b\tc='1'/></r>";
  ElementStream stream(textReader(text, false));
  stream.expectRoot("r");
  TiXmlDocument document;
  // Each child is checked before the next call, which is given the same document again.
  const TiXmlElement* a = stream.next(document);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(tinybind::positionText(a), " (line 2 column 3)");
  const TiXmlElement* b = stream.next(document);
  ASSERT_NE(b, nullptr);
  // "<a/>" ends at column 7; the tab moves to the stop at column 9.
  EXPECT_EQ(tinybind::positionText(b), " (line 2 column 9)");
  // "<b" fills columns 9 and 10, and the tab at column 11 moves to the stop at column 13. The
  // stops lie four columns apart.
  EXPECT_EQ(b->FirstAttribute()->Column(), 13);
  EXPECT_EQ(stream.next(document), nullptr);
}

// ---- Limits and reads.

// A node larger than the limit is refused as the whole load refuses a file
// larger than it; a document larger than the limit whose nodes are no
// larger is read.
TEST(XmlStream, RefusesOnlyANodeLargerThanTheLimit) {
  // With 40 file entries this package is much longer than the two around it, which have none, so
  // it alone decides whether the document passes.
  const std::string largest = package(2, 40);
  const std::string text = document(package(1, 0) + largest + package(3, 0));
  // The limit equals the node's own length, so the first read below checks that a node of exactly
  // the limit is still accepted.
  const std::uint64_t limit = largest.size() - 1;  // its final line end is not the node's
  ASSERT_GT(text.size(), limit);
  // Blocks of 64 bytes make the package span many reads, so the limit has to hold for the node as
  // a whole, not for one block.
  ElementStream read(textReader(text, false), 64, limit);
  EXPECT_EQ(streamed(read, "metadata").children.size(), 3u);

  // One byte less than the node needs.
  ElementStream refused(textReader(text, false), 64, limit - 1);
  const Outcome outcome = streamed(refused, "metadata");
  // The location is 0:0 because the refusal concerns size and not a place in the text.
  EXPECT_EQ(outcome.error,
            "parse_err 2 'XML file larger than " + std::to_string(limit - 1) + " bytes' 0:0");
  // Package 1 was complete before the refusal and has already been handed out.
  EXPECT_EQ(outcome.children.size(), 1u);
}

// The stream asks for whole blocks, and the memory it holds stays near one
// block and one package however long the document is.
TEST(XmlStream, ReadsInBlocksAndHoldsNoMoreThanABlockAndAPackage) {
  // The text must be far longer than the bound checked at the end, or a stream that kept all of it
  // could still pass.
  const std::string text = generated(20000);
  ASSERT_GT(text.size(), 16u << 20);
  std::vector<std::size_t> asked;
  std::size_t offset = 0;
  std::size_t peak = 0;
  // Taken after the text is built, so the text itself is not counted. Both fields are needed:
  // uordblks counts bytes in the heap, and hblkhd those of large blocks that are mapped
  // separately.
  const std::size_t before = mallinfo2().uordblks + mallinfo2().hblkhd;
  // The reader refers to the locals above, which must therefore outlive the stream.
  ElementStream stream([&](char* buf, std::size_t size) {
    asked.push_back(size);
    // Memory is sampled at each read, while the stream is at work, rather than once at the end
    // when it might already have been released.
    const struct mallinfo2 now = mallinfo2();
    peak = std::max(peak, now.uordblks + now.hblkhd);
    const std::size_t count = std::min(size, text.size() - offset);
    std::copy_n(text.data() + offset, count, buf);
    offset += count;
    return count;
  });
  stream.expectRoot("metadata");
  TiXmlDocument document;
  int children = 0;
  while (stream.next(document) != nullptr) ++children;
  EXPECT_EQ(children, 20000);
  ASSERT_FALSE(asked.empty());
  for (std::size_t size : asked) EXPECT_GE(size, ElementStream::kBlockSize);
  // The 2 allows for one partly filled read and one that returns 0. A text of 2.5 blocks may take
  // 2 + 2 = 4 calls: two full, one half full and one empty.
  EXPECT_LE(asked.size(), text.size() / ElementStream::kBlockSize + 2);
  // AddressSanitizer brings its own allocator, so the figures of mallinfo2 do not describe the
  // bytes held there.
  if (!core_test::kAddressSanitizer) {
    EXPECT_LT(peak - before, std::size_t(2) << 20) << "bytes held while reading";
  }
}

TEST(XmlStream, AReadErrorIsTheGuardedLoadsError) {
  TempDir dir;
  // A directory can be opened for reading, but read() on it fails, which gives a real read error
  // without any special device.
  const int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  ElementStream stream(tinybind::readDescriptor(fd));
  const Outcome outcome = streamed(stream, "metadata");
  ::close(fd);
  TiXmlDocument failed;
  // TinyXML supplies the expected wording through a document given the same error, so the test
  // does not repeat the text. Null data leaves the error without a location, hence 0:0 below.
  failed.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
  EXPECT_EQ(outcome.error, "parse_err 2 '" + std::string(failed.ErrorDesc()) + "' 0:0");
}

}  // namespace
