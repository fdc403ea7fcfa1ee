// The settings declarations: the exact error of each faulty declaration,
// the localized texts, and the expansion of macros and references in
// defaults.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "components/param_types.h"
#include "components/tests/param_fixture.h"
#include "core/tests/test_support.h"
#include "core/tinybind.h"
#include "messages/messages.h"

namespace {

using param_test::componentOf;
using param_test::declare;

// The text of what declaring `xml` throws ("" when nothing).
std::string declarationError(const std::string& xml) {
  // The order of these locals matters: they are destroyed in reverse, and the manager's destructor
  // may still save into the home directory and use the owner's settings, so both must outlive it.
  core_test::TempDir home;
  const std::unique_ptr<RkComponent> owner = componentOf("p");
  ParamManager manager(home.path());
  try {
    declare(manager, owner.get(), xml);
  } catch (const error& e) {
    // An error can carry several messages; the rows compare the last one. The XML layer throws its
    // own type, whose text is taken as it is.
    return e.getMessages().back();
  } catch (const tinybind::err& e) {
    return e.text;
  }
  return "";
}

TEST(SettingsDeclarations, EachFaultyDeclarationHasItsText) {
  // Each declaration stands on line 2, column 3.
  const std::string head = "<settings>\n  ";
  // Ids may hold a hyphen, an underscore and digits (db-name_2 gets as far as the type check) but
  // no dot, and type, behaviour and boolean values are case-sensitive. In the row with two names,
  // the setting tag starts at column 3 and is 31 characters long, so the empty name element stands
  // at column 34. The row with the id ok passes because a string setting has no branches: its
  // nested setting is skipped without a check of its id or type.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"<choice id=\"a\"/>", "Unsupported tag <choice> in config."},
      {"<setting id=\"db.name\" type=\"string\"/>",
       "ERROR: invalid '<setting id=' in config: 'db.name'"},
      {"<setting id=\"\" type=\"string\"/>", "ERROR: invalid '<setting id=' in config: ''"},
      {"<setting id=\"db-name_2\" type=\"Boolean\"/>",
       "Unsupported 'setting type' in config: Boolean"},
      {"<setting id=\"s\" type=\"string\" behaviour=\"Secure\"/>",
       "Unsupported attribute 'behaviour' value Secure"},
      {"<setting id=\"p\" type=\"path\"/>",
       "There is no attribute 'exists' in element setting (row:2 col:3)"},
      {"<setting id=\"p\" type=\"path\" exists=\"TRUE\"/>",
       "There is incorrect boolean attribute 'exists' in element setting (row:2 col:3). Must be "
       "'true' or 'false'."},
      {"<setting id=\"d\" type=\"string\" behaviour=\"detectable\"/>",
       "There is no child element 'read-setting-value' in tag 'setting'"},
      // The texts are read before the type is looked at.
      {"<setting id=\"n\" type=\"Boolean\"><name/><name lang=\"en_US\">N</name></setting>",
       "Text node not found in element 'name' (row:2 col:34)"},
      {"<setting id=\"ok\" type=\"string\"><setting id=\"ignored.id\" type=\"x\"/></setting>", ""},
      {"<!-- only a comment -->", ""},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.second, declarationError(head + row.first + "\n</settings>")) << row.first;
  }
}

TEST(SettingsDeclarations, NestedDeclarationsHangInTheirBranches) {
  core_test::TempDir home;
  const std::unique_ptr<RkComponent> owner = componentOf("p");
  ParamManager manager(home.path());
  declare(manager, owner.get(), R"(<settings>
      <setting id="ssl" type="boolean">
        <group><description>Files</description>
          <setting id="cert" type="string"/><setting id="key" type="string"/>
        </group>
      </setting>
      <setting id="plain" type="string"><setting id="lost" type="string"/></setting>
    </settings>)");
  // Just ssl and plain are top-level. The settings inside ssl are reached through its branch, not
  // through params.
  ASSERT_EQ(2u, manager.params.size());
  // Two levels of branches: a boolean keeps its nested settings under the value true, while a
  // group is itself a parameter, with the fixed id __SUBGROUP, and keeps its members under the
  // empty value. The reference casts throw if a parameter has no branches, which fails the test.
  const ParamList groupList = dynamic_cast<SubParams&>(*manager.params[0]).getBranch("true");
  ASSERT_EQ(1u, groupList.size());
  EXPECT_EQ("__SUBGROUP", groupList[0]->id);
  EXPECT_EQ("Files", groupList[0]->description);
  const ParamList inner = dynamic_cast<SubParams&>(*groupList[0]).getBranch("");
  ASSERT_EQ(2u, inner.size());
  EXPECT_EQ("cert", inner[0]->id);
  EXPECT_EQ("key", inner[1]->id);
  // A string parameter is no SubParams, so there is nowhere for the nested setting lost to go: it
  // is dropped without an error.
  EXPECT_EQ(nullptr, dynamic_cast<SubParams*>(manager.params[1].get()));
}

// Every parameter a walk reaches, as "<id>:<type>" with "~" and the
// branch value before the nested ones.
class Outline : public ParamManager::Visitor {
 public:
  // The end of a branch leaves no entry. In the list expected below, mail:email follows g1:string
  // although it is back at the top level; the check of manager.params is what pins the levels.
  void visit(const ParamPtr& p) override { items.push_back(p->id + ":" + p->getType()); }
  void beginBranch(const ParamPtr&, const std::string& value) override {
    items.push_back("~" + value);
  }
  std::vector<std::string> items;
};

// A setting id may repeat: every declaration becomes a parameter of its own
// component (nested ones in their branches), a reference to the id takes
// the first top-level one, and a repetition within one product is named
// at level 2 only, with the build description it came from.
TEST(SettingsDeclarations, ARepeatedIdIsAParameterOfEachDeclaration) {
  core_test::TempDir home;
  const std::unique_ptr<RkComponent> first = componentOf("p");
  const std::unique_ptr<RkComponent> second = componentOf("p");
  const std::unique_ptr<RkComponent> other = componentOf("q");
  ParamManager manager(home.path());
  core_test::LogTail log;
  declare(manager, first.get(), R"(<settings>
      <setting id="mail" type="string"/>
      <setting id="ssl" type="boolean"><setting id="port" type="integer"/></setting>
      <group><description>G</description><setting id="g1" type="string"/></group>
      <setting id="mail" type="email"/>
    </settings>)");
  declare(manager, second.get(), R"(<settings>
      <setting id="port" type="string"/>
      <setting id="ssl" type="boolean"><setting id="inner" type="string"/></setting>
      <setting id="extra" type="boolean">
        <setting id="g1" type="string"/><setting id="fresh" type="string"/>
      </setting>
      <group><description>H</description><setting id="h1" type="string"/></group>
      <setting id="copy" type="string" default-value="[mail]"/>
    </settings>)");
  declare(manager, other.get(), R"(<settings><setting id="mail" type="url"/></settings>)");
  Outline outline;
  // With these arguments the walk covers the parameters of all three components and enters the
  // true branch of booleans that nobody has set.
  manager.accept(outline, nullptr, false);
  EXPECT_EQ((std::vector<std::string>{
                "mail:string", "ssl:boolean", "~true", "port:integer", "__SUBGROUP:group param",
                "~", "g1:string", "mail:email", "port:string", "ssl:boolean", "~true",
                "inner:string", "extra:boolean", "~true", "g1:string", "fresh:string",
                "__SUBGROUP:group param", "~", "h1:string", "copy:string", "mail:url"}),
            outline.items);
  const std::vector<const RkComponent*> owners = {first.get(),  first.get(),  first.get(),
                                                  first.get(),  second.get(), second.get(),
                                                  second.get(), second.get(), second.get(),
                                                  other.get()};
  ASSERT_EQ(owners.size(), manager.params.size());
  for (std::size_t i = 0; i < owners.size(); ++i) {
    // The first component gives four top-level parameters, the second five and the third one, in
    // the order of the declare calls. Groups count as parameters here, nested settings do not.
    EXPECT_EQ(owners[i], manager.params[i]->getOwners().front().get()) << i;
  }
  ASSERT_TRUE(manager.params[0]->setValue("first@example.com"));
  ASSERT_TRUE(manager.params[3]->setValue("second@example.com"));
  // Parameter 8 is copy, whose default is [mail]. Both mail settings of the product p have a value
  // by now, and the one declared first wins over the later one at index 3.
  EXPECT_EQ("first@example.com", manager.params[8]->getValue());

  const std::string text = log.text();
  // Nesting does not hide a repetition: port is inside ssl in the first component and top-level in
  // the second, and g1 sits in a group in one and under a boolean in the other. The id mail
  // repeats within a single component.
  for (const char* id : {"mail", "port", "ssl", "g1"}) {
    const std::string line = std::string("The setting ") + id +
                             " of the product p is declared once more in x.build.inf3\n";
    EXPECT_NE(std::string::npos, text.find(line)) << line << text;
  }
  // The setting of q shares its id with settings of p, but repetitions are counted per product.
  EXPECT_EQ(std::string::npos, text.find("The setting mail of the product q"));
  // Nothing of it on the console.
  core_test::FileThreshold consoleOnly(1);
  core_test::LogTail console;
  ParamManager again(home.path());
  declare(again, first.get(), R"(<settings><setting id="mail" type="string"/></settings>)");
  declare(again, second.get(), R"(<settings><setting id="mail" type="string"/></settings>)");
  EXPECT_EQ(2u, again.params.size());
  // The two parameters show that the repetition did happen, so an empty log means the message was
  // held back by its level.
  EXPECT_EQ("", console.text());
}

// Restores the English catalogue.
struct LocaleScope {
  explicit LocaleScope(const std::string& name) { Messages::setLocale(name); }
  // Goes to en_US whatever the locale was before, so an inner scope would not give an outer one
  // its locale back. As a destructor it also runs when a failed ASSERT leaves the test early.
  ~LocaleScope() { Messages::setLocale("en_US"); }
};

TEST(SettingsDeclarations, LocalizedTexts) {
  struct Row {
    std::string locale;
    std::string names;
    std::string expected;
  };
  // The last name whose lang fits the locale wins (G2 over G1), and the .UTF-8 suffix does not
  // count. Without a match the first name in the document is taken, even if it is marked for
  // another language: en_US gets Groesse when that stands before the unmarked Size. With no name
  // at all the text is empty.
  const std::vector<Row> rows = {
      {"de_DE.UTF-8", "<name>Size</name><name lang=\"de_DE\">Groesse</name>", "Groesse"},
      {"fr_FR", "<name>Size</name><name lang=\"de_DE\">Groesse</name>", "Size"},
      {"en_US", "<name lang=\"de_DE\">Groesse</name><name>Size</name>", "Groesse"},
      {"de_DE.UTF-8", "<name lang=\"de\">Gr</name>", "Gr"},
      {"de_DE.UTF-8",
       "<name>S</name><name lang=\"de_DE\">G1</name><name lang=\"de_DE\">G2</name>", "G2"},
      {"en_US", "", ""},
  };
  for (const Row& row : rows) {
    LocaleScope locale(row.locale);
    core_test::TempDir home;
    const std::unique_ptr<RkComponent> owner = componentOf("p");
    ParamManager manager(home.path());
    declare(manager, owner.get(),
            "<settings><setting id=\"s\" type=\"string\">" + row.names + "</setting></settings>");
    ASSERT_EQ(1u, manager.params.size());
    EXPECT_EQ(row.expected, manager.params[0]->name) << row.locale << " " << row.names;
    EXPECT_EQ("", manager.params[0]->errorMessage);
  }
}

TEST(SettingsDeclarations, DefaultsExpandMacrosAndReferences) {
  LocaleScope locale("de_DE.UTF-8");
  core_test::TempDir home;
  const std::unique_ptr<RkComponent> owner = componentOf("p");
  ParamManager manager(home.path());
  declare(manager, owner.get(), R"(<settings>
      <setting id="user" type="string"/>
      <setting id="home" type="string" default-value="/home/[user]"/>
      <setting id="lang" type="string" default-value="[LOCALE]/[LOCALE]"/>
      <setting id="missing" type="string" default-value="/x/[nobody]/[open"/>
      <setting id="a" type="string" default-value=""/>
      <setting id="b" type="string" default-value="x"/>
      <setting id="ab" type="string" default-value="[a][b]"/>
      <setting id="ssl" type="boolean"><setting id="inner" type="string" default-value="i"/></setting>
      <setting id="nested" type="string" default-value="[inner]"/>
      <setting id="self" type="string" default-value="s[self]"/>
      <setting id="ping" type="string" default-value="1[pong]"/>
      <setting id="pong" type="string" default-value="2[ping]"/>
    </settings>)");
  // Looks through the top-level parameters; the question mark for an unknown id differs from every
  // value expected below.
  auto value = [&](const std::string& id) {
    for (const ParamPtr& p : manager.params) {
      if (p->id == id) return p->getValue();
    }
    return std::string("?");
  };
  // The setting user exists but has neither value nor default, so its reference becomes empty
  // text. Once it is set to bob, the same default gives a new result: references are resolved when
  // the value is asked for, not at the declaration.
  EXPECT_EQ("/home/", value("home"));
  manager.params[0]->setValue("bob");
  EXPECT_EQ("/home/bob", value("home"));
  // The macro gives the locale with a hyphen and without its encoding, and is replaced at both
  // places.
  EXPECT_EQ("de-DE/de-DE", value("lang"));
  // An id that no setting has, and a bracket that is not closed, stay in the text as written.
  EXPECT_EQ("/x/[nobody]/[open", value("missing"));
  // A known setting with an empty default is replaced by nothing, unlike an unknown one: [a]
  // vanishes and [b] gives x.
  EXPECT_EQ("x", value("ab"));
  // References are looked up among top-level settings, and inner lives in the branch of ssl.
  EXPECT_EQ("[inner]", value("nested"));
  // A default that refers back to itself ends, the inner reference left.
  EXPECT_EQ("s[self]", value("self"));
  // ping gives 1 and then expands pong, which gives 2 and meets ping again; ping is already being
  // expanded, so its reference stays as text. Asking for pong afterwards starts afresh and gives
  // the mirror image.
  EXPECT_EQ("12[ping]", value("ping"));
  EXPECT_EQ("21[pong]", value("pong"));

  // Without a manager the default comes back as written.
  ParamString alone(owner.get(), "alone", "", "", "");
  alone.setDefault("[LOCALE]");
  ParamManager* saved = ParamManager::instance;
  // Expansion goes through this static pointer, so the test clears it for one call although the
  // manager is still alive. The check in between is an EXPECT, which carries on after a failure;
  // an ASSERT would return before the pointer is put back.
  ParamManager::instance = nullptr;
  EXPECT_EQ("[LOCALE]", alone.getDefault());
  ParamManager::instance = saved;
}

}  // namespace
