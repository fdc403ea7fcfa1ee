// Every reader of XML through the guarded parse: a document whose elements
// reach 256 levels is read, one of 257 fails where a malformed document
// fails, with the reader's own message and the guard's description in place
// of TinyXML's. The status server's requests are bounded far below these
// depths before any parse (a handful of tags), which its own tests hold.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "catalogue/build_inf_file.h"
#include "catalogue/build_manager.h"
#include "core/error.h"
#include "core/tests/test_support.h"
#include "core/tinybind.h"
#include "core/xml_guard.h"
#include "sources/file_fetcher.h"
#include "sources/source_url.h"
#include "tests/sandbox/in_sandbox.h"

#ifndef ZIRADIZI_FIXTURE_UPDATE_SOURCE
#error "ZIRADIZI_FIXTURE_UPDATE_SOURCE must name tests/fixtures/update-source"
#endif

namespace {

using core_test::LogTail;
using core_test::TempDir;

// `levels` nested elements <x> (inside a root: levels 2 to levels + 1).
std::string nest(int levels) {
  std::string text;
  for (int i = 0; i < levels; ++i) text += "<x>";
  for (int i = 0; i < levels; ++i) text += "</x>";
  return text;
}

std::string productFile(int extraLevels) {
  return "<?xml version=\"1.0\"?>\n<product id=\"tarvo\">"
         "<keypackages><keypackage>tarvo-core</keypackage></keypackages>"
         "<release id=\"TARVO_1\" name=\"Tarvo 1\" version=\"1.0\" upgrade_allowed_from=\"0.1\">"
         "<build os_name=\"Linux\" os_vendor=\"Debian\" os_version=\"12\" os_arch=\"x86_64\" "
         "config=\"1/d.build.inf3\"/></release>" +
         nest(extraLevels) + "</product>\n";
}

std::string addonFile(int extraLevels) {
  return "<?xml version=\"1.0\"?>\n<addon><release id=\"extra-1\" version=\"1\">"
         "<compatibility_info><compatible product_id=\"tarvo\" from_version=\"0.1\" "
         "to_version=\"9\"/></compatibility_info></release>" +
         nest(extraLevels) + "</addon>\n";
}

std::string catalogueFileText(int extraLevels) {
  return "<?xml version=\"1.0\"?>\n<vendors><vendor><products>"
         "<product id=\"tarvo\" name=\"Tarvo\" reference=\"tarvo.inf3\"/>"
         "<addon id=\"extra\" name=\"Extra\" reference=\"extra.inf3\"/>"
         "</products></vendor>" +
         nest(extraLevels) + "</vendors>\n";
}

// A local update source in `dir`: the catalogue file, the product file and
// the addon file, with `deepFile` nested `levels` deep (the others shallow).
// Loads the catalogue: "" when it holds the product's release (and, with
// `addon`, the addon), else the text of the error it failed with.
std::string loadSource(const TempDir& dir, const std::string& catalogueName,
                       const std::string& deepFile, int levels) {
  const auto extra = [&](const std::string& name) { return name == deepFile ? levels - 1 : 0; };
  core_test::write_file(dir / catalogueName, catalogueFileText(extra(catalogueName)));
  core_test::write_file(dir / "tarvo.inf3", productFile(extra("tarvo.inf3")));
  core_test::write_file(dir / "extra.inf3", addonFile(extra("extra.inf3")));
  const TempDir target;
  const SourceUrl url(dir.path());
  FileFetcher fetcher(url, target.path());
  try {
    BuildManager catalogue(fetcher, url.getFileName());
    if (catalogue.releases.size() != 1) return "no release";
    if (catalogue.addons.size() != 1) return "no addon";
  } catch (const error& e) {
    return e.getText();
  }
  return "";
}

// A reader: what it made of a document in `dir` whose deepest element is at
// `levels` ("" when it read the document, else its failure as it reports
// it), and its report of a document nested too deep.
struct Reader {
  const char* name;
  std::function<std::string(const TempDir& dir, int levels)> read;
  std::function<std::string(const TempDir& dir, const std::string& description)> refusal;
};

Reader catalogueFile(const char* name) {
  return {name,
          [name](const TempDir& dir, int levels) { return loadSource(dir, name, name, levels); },
          [name](const TempDir& dir, const std::string& description) {
            return "Can't parse " + dir / name + ": " + description + "\n";
          }};
}

TEST(XmlReaders, ReadTwoHundredFiftySixLevelsAndRefuseTwoHundredFiftySeven) {
  ASSERT_TRUE(sandbox::in_sandbox()) << "this test runs only inside tests/sandbox/run-in-sandbox";
  const std::string fixtureBuild = core_test::read_file(
      std::string(ZIRADIZI_FIXTURE_UPDATE_SOURCE) + "/tarvo/9.5.4/debian-12-x86_64.build.inf3");
  const std::string::size_type buildEnd = fixtureBuild.rfind("</build>");
  ASSERT_NE(buildEnd, std::string::npos);

  const Reader readers[] = {
      catalogueFile("products.inf3"),
      catalogueFile("versions.inf3"),
      {"product file",
       [](const TempDir& dir, int levels) {
         return loadSource(dir, "products.inf3", "tarvo.inf3", levels);
       },
       [](const TempDir& dir, const std::string& description) {
         return "Syntax error in file " + dir / "tarvo.inf3" + ":\n" + description + "\n";
       }},
      // A fault in an addon file is logged and the addon left out.
      {"addon file",
       [](const TempDir& dir, int levels) {
         LogTail log;
         const std::string failure = loadSource(dir, "products.inf3", "extra.inf3", levels);
         const std::string text = log.text();
         const std::string::size_type logged = text.find("Error in parse ");
         if (logged == std::string::npos) return failure;
         return text.substr(logged, text.find('\n', logged) + 1 - logged) + failure;
       },
       [](const TempDir& dir, const std::string& description) {
         return "Error in parse " + dir / "extra.inf3" + ": " + description + "\nno addon";
       }},
      {"build description",
       [&](const TempDir& dir, int levels) {
         core_test::write_file(
             dir / "d.build.inf3",
             fixtureBuild.substr(0, buildEnd) + nest(levels - 1) + fixtureBuild.substr(buildEnd));
         try {
           BuildInfFile build(dir / "d.build.inf3", "d.build.inf3");
           return build.release_id == "TARVO_9_5_4" ? std::string() : "release " + build.release_id;
         } catch (const error& e) {
           return e.getText();
         }
       },
       [](const TempDir& dir, const std::string& description) {
         return "Syntax error in file " + dir / "d.build.inf3" + ":\n" + description + "\n";
       }},
      {"tinybind::Document",
       [](const TempDir& dir, int levels) {
         core_test::write_file(dir / "d.xml", "<r>" + nest(levels - 1) + "</r>");
         try {
           tinybind::Document document(dir / "d.xml");
           return document.root("r") ? std::string() : std::string("no root");
         } catch (const tinybind::parse_err& e) {
           return std::to_string(e.code) + " " + e.text;
         }
       },
       [](const TempDir&, const std::string& description) {
         return std::to_string(TiXmlBase::TIXML_ERROR_PARSING_ELEMENT) + " " + description;
       }},
  };

  for (const Reader& reader : readers) {
    SCOPED_TRACE(reader.name);
    const TempDir shallow;
    EXPECT_EQ(reader.read(shallow, 256), "") << "256 levels are read";
    const TempDir deep;
    EXPECT_EQ(reader.read(deep, 257), reader.refusal(deep, tinybind::xmlTooDeepText()));
  }
}

}  // namespace
