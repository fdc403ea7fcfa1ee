// The component tree and parameters documents over trees and settings built
// in code, and the readers of the component selection and the parameter
// values.

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/build.h"
#include "catalogue/product.h"
#include "catalogue/release.h"
#include "core/error.h"
#include "components/component_manager.h"
#include "components/param_manager.h"
#include "components/param_types.h"
#include "components/rk_group.h"
#include "components/tests/param_fixture.h"
#include "core/tests/test_support.h"
#include "core/xml_guard.h"
#include "webui/backend_protocol.h"
#include "webui/tests/document_support.h"

namespace {

using document_test::printed;

// Releases of products and components of their builds, with computed
// statuses, not yet placed in the tree.
struct Tree {
  ComponentManager manager;
  // Keeps the releases alive. A build refers to its release weakly, so without this list
  // release.lock() would return null once build() had returned.
  std::vector<boost::shared_ptr<Release> > releases;

  // Makes a new product and release for each call, so two calls give two products even with the
  // same id. The mode decides the product's action in the answer: MODE_INSTALL shows as "install",
  // MODE_UPDATE as "upgrade".
  boost::shared_ptr<Build> build(const std::string& productId, const std::string& name,
                                 Release::UpdateMode mode = Release::MODE_INSTALL) {
    auto product = boost::make_shared<Product>(productId, name);
    auto release = boost::make_shared<Release>(product, productId + "-1", name, "1.0", "0");
    release->update_mode = mode;
    releases.push_back(release);
    auto made = boost::make_shared<Build>(release, "Linux", "Debian", "", "i386", "", "", "b", "");
    release->addBuild(made);
    return made;
  }
  // The status is set by hand instead of being computed. The tests below expect 1 to be written as
  // "install", 2 as "upgrade", 3 as "up2date" and 4 as "error"; 0 means no status yet and makes
  // sendComponents() fail. The manager also lists the component, but a test has to put it into
  // `nodes` or a group itself.
  boost::shared_ptr<RkComponent> component(const boost::shared_ptr<Build>& of,
                                           const std::string& name, unsigned status,
                                           bool selected = false) {
    boost::shared_ptr<RkComponent> made =
        manager.createComponent(of, name, "About " + name, "", {});
    made->status = status;
    made->selected = selected;
    return made;
  }
  boost::shared_ptr<RkSubGroup> subgroup(const boost::shared_ptr<Build>& of,
                                         const std::string& name) {
    // The title differs from the name, so a mix-up of the group's `name` and `description`
    // attributes would show in the comparison.
    return boost::make_shared<RkSubGroup>(name, "Title " + name, of->release.lock());
  }
};

// A group's description: its own title, not the console's display title with
// its English count of the selected members.
std::string titleOf(const RkSubGroup& group) {
  // If both titles were equal, the expected text could not tell which of them had been written.
  EXPECT_NE(group.getTitle(), group.title);
  return group.title;
}

// `leftOut` holds the ids of products whose components are not to be written. Each call starts a
// new answer, so one tree can be written several times with different lists.
std::string componentsAnswer(const ComponentManager& manager,
                             const std::vector<std::string>& leftOut = {}) {
  BackendProtocol protocol;
  protocol.startAnswer();
  protocol.sendComponents(&manager, leftOut);
  return printed(protocol.rootElement().require());
}

// The expected text for a component without versions or build times: zeros and empty strings.
// `extra` goes behind the last attribute and needs its own leading space. Nothing is escaped here,
// so names must be free of XML's special characters.
std::string componentElement(const std::string& name, const std::string& action,
                             const std::string& selected, const std::string& extra = "") {
  return "<component id=\"" + name + "\" action=\"" + action +
         "\" serverbuildtime=\"0\" localbuildtime=\"0\" serverversion=\"\" localversion=\"\" "
         "kernelupdate=\"false\" selected=\"" +
         selected + "\"" + extra + "><description>About " + name + "</description></component>";
}

TEST(ComponentsAnswerTest, ProductsGroupsAndRadioGroupsInWalkOrder) {
  Tree tree;
  const auto tarvo = tree.build("tarvo", "Tarvo", Release::MODE_UPDATE);
  const auto other = tree.build("other", "Other");
  const auto base = tree.component(tarvo, "base", 1, true);
  base->required = true;
  // Has the required flag like "base" but is not selected, and is expected without a `required`
  // attribute.
  const auto notRequiredNow = tree.component(tarvo, "kmod", 1);
  notRequiredNow->required = true;
  const auto webmail = tree.component(tarvo, "webmail", 3);
  // The two versions and the two times differ, so swapped sides would show: installed values
  // belong in the `local...` attributes and available ones in the `server...` attributes.
  webmail->installedVersion = "2.0";
  webmail->availableVersion = "1.0-2";
  webmail->installedTime = 100;
  webmail->availableTime = 200;
  auto db = boost::make_shared<RkRadioGroup>("db", "Database", tarvo->release.lock());
  // The group is given plain pointers, while the extras group below holds shared ones.
  db->addComponent(tree.component(tarvo, "dblite", 1, true).get());
  db->addComponent(tree.component(tarvo, "dbfull", 2).get());
  auto extras = tree.subgroup(tarvo, "extras");
  extras->children.push_back(tree.component(tarvo, "stats", 1));
  // The order here is the order in the answer. The last node belongs to the other product, so the
  // writer has to close Tarvo's element and open a new one.
  tree.manager.nodes = {base, notRequiredNow, webmail, db, extras, tree.component(other, "one", 4)};

  EXPECT_EQ(componentsAnswer(tree.manager),
            "<ziradizi status=\"ok\"><products>"
            "<product id=\"tarvo\" name=\"Tarvo\" action=\"upgrade\"><components>" +
                componentElement("base", "install", "true", " required=\"true\"") +
                componentElement("kmod", "install", "false") +
                "<component id=\"webmail\" action=\"up2date\" serverbuildtime=\"200\" "
                "localbuildtime=\"100\" serverversion=\"1.0-2\" localversion=\"2.0\" "
                "kernelupdate=\"false\" selected=\"false\"><description>About webmail"
                "</description></component>"
                "<alternative_components name=\"db\" description=\"Database\" selected=\"true\">" +
                componentElement("dblite", "install", "true") +
                componentElement("dbfull", "upgrade", "false") +
                "</alternative_components><group name=\"extras\" description=\"" +
                titleOf(*extras) + "\">" + componentElement("stats", "install", "false") +
                "</group></components></product>"
                "<product id=\"other\" name=\"Other\" action=\"install\"><components>" +
                componentElement("one", "error", "false") +
                "</components></product></products></ziradizi>");

  // A preset product keeps its groups but loses its components; a product
  // with nothing written has no element.
  EXPECT_EQ(componentsAnswer(tree.manager, {"tarvo"}),
            "<ziradizi status=\"ok\"><products>"
            "<product id=\"tarvo\" name=\"Tarvo\" action=\"upgrade\"><components>"
            "<alternative_components name=\"db\" description=\"Database\" selected=\"true\" />"
            "<group name=\"extras\" description=\"" +
                titleOf(*extras) +
                "\" /></components></product>"
                "<product id=\"other\" name=\"Other\" action=\"install\"><components>" +
                componentElement("one", "error", "false") +
                "</components></product></products></ziradizi>");
  // The other product had a single component and no group, so leaving it out removes its element
  // entirely. Tarvo stays because of its two groups, now empty.
  EXPECT_EQ(componentsAnswer(tree.manager, {"tarvo", "other"}),
            "<ziradizi status=\"ok\"><products>"
            "<product id=\"tarvo\" name=\"Tarvo\" action=\"upgrade\"><components>"
            "<alternative_components name=\"db\" description=\"Database\" selected=\"true\" />"
            "<group name=\"extras\" description=\"" +
                titleOf(*extras) + "\" /></components></product></products></ziradizi>");
}

// Two subgroups of one name in one container each keep their own members.
TEST(ComponentsAnswerTest, SameNamedSubgroupsKeepTheirOwnMembers) {
  Tree tree;
  const auto tarvo = tree.build("tarvo", "Tarvo");
  auto outer = tree.subgroup(tarvo, "outer");
  auto first = tree.subgroup(tarvo, "tools");
  first->children.push_back(tree.component(tarvo, "a", 1));
  auto second = tree.subgroup(tarvo, "tools");
  second->children.push_back(tree.component(tarvo, "b", 1));
  // The two groups share name, title and release, and differ only in their members. A writer that
  // looked up an open element by name would put "b" next to "a".
  outer->children = {first, second};
  tree.manager.nodes = {outer};

  const std::string answer = componentsAnswer(tree.manager);
  // Serves for both inner groups, since their titles are built from the same name.
  const std::string tools = "<group name=\"tools\" description=\"" + titleOf(*first) + "\">";
  EXPECT_EQ(answer,
            "<ziradizi status=\"ok\"><products><product id=\"tarvo\" name=\"Tarvo\" "
            "action=\"install\"><components><group name=\"outer\" description=\"" +
                titleOf(*outer) + "\">" + tools + componentElement("a", "install", "false") +
                "</group>" + tools + componentElement("b", "install", "false") +
                "</group></group></components></product></products></ziradizi>");
}

TEST(ComponentsAnswerTest, WithoutStatusOrManagerIsAnInternalError) {
  Tree tree;
  // Status 0 stands for a component whose status was not computed, which the writer must refuse
  // instead of inventing an action.
  tree.manager.nodes = {tree.component(tree.build("tarvo", "Tarvo"), "base", 0)};
  // The cast gives both list entries the same pointer type, without which the loop's list could
  // not be deduced.
  for (const ComponentManager* manager : {&tree.manager, static_cast<ComponentManager*>(nullptr)}) {
    BackendProtocol protocol;
    // The answer is started properly, so the failure comes from the tree or the null manager.
    protocol.startAnswer();
    const auto failure = core_test::thrown_error([&] { protocol.sendComponents(manager, {}); });
    ASSERT_TRUE(failure);
    EXPECT_STREQ(failure->getClassName(), "internal");
  }
}

// ---- Parameters.

class ParamsAnswerTest : public ::testing::Test {
 protected:
  // `home` is declared before `params` and so exists by the time its path is read here. `tree`
  // likewise has to stay ahead of `tarvo`, which is built from it.
  ParamsAnswerTest() : params(home.path()) {}

  // Writes into a new protocol each time, so a test can compare the answers before and after it
  // changes values.
  std::string answer() {
    BackendProtocol protocol;
    protocol.startAnswer();
    protocol.sendComponentParams(&params);
    return printed(protocol.rootElement().require());
  }

  // The description is replaced so that the expected texts show which field is written: "Component
  // base" and not the "About base" the tree gives. Unselected owners serve to show that their
  // settings are left out.
  boost::shared_ptr<RkComponent> owner(const std::string& name, bool selected = true) {
    const auto made = tree.component(tarvo, name, 1, selected);
    made->description = "Component " + name;
    return made;
  }

  core_test::TempDir home;
  param_test::FakeSource settingsSource;
  Tree tree;
  boost::shared_ptr<Build> tarvo = tree.build("tarvo", "Tarvo");
  ParamManager params;
};

// The expected text for a setting without description and error message, whose elements are
// written even when empty. `inner` takes nested settings or choices, and `extra` further
// attributes behind `value`, with a leading space. Values are inserted unescaped.
std::string settingElement(const std::string& id, const std::string& type, const std::string& value,
                           const std::string& name, const std::string& inner = "",
                           const std::string& extra = "") {
  return "<setting id=\"" + id + "\" type=\"" + type + "\" value=\"" + value + "\"" + extra +
         "><name>" + name + "</name><description></description><error-message></error-message>" +
         inner + "</setting>";
}

TEST_F(ParamsAnswerTest, PlacesEachSettingAndItsBranches) {
  const auto base = owner("base");
  const auto mail = owner("mail");
  // Must stay the last component created here, because its setting is declared further down
  // through components.back().
  owner("off", false);
  // Covers the places a setting can have: directly under the component, as a branch of a boolean,
  // as a branch of one enum choice, and in a group. No value is set, so the answer shows the
  // defaults, or an empty value where none is declared.
  param_test::declare(params, base.get(), R"(<settings>
      <setting id="webroot" type="string" default-value="/var/www"><name>Root</name></setting>
      <setting id="use_ssl" type="boolean" default-value="true"><name>SSL</name>
        <setting id="cert_dir" type="string" default-value="/etc/ssl"><name>Certs</name></setting>
        <setting id="cert_key" type="string"><name>Key</name></setting>
      </setting>
      <setting id="db" type="enum" default-value="lite"><name>Db</name>
        <choice id="full"><name>Full</name><setting id="db_host" type="string"><name>Host</name></setting></choice>
        <choice id="lite"><name>Lite</name></choice>
      </setting>
      <group><description>Limits</description>
        <setting id="quota" type="integer"><name>Quota</name></setting>
      </group>
      <group><description>More</description>
        <setting id="mails" type="integer"><name>Mails</name></setting>
      </group>
    </settings>)");
  param_test::declare(params, mail.get(),
                      R"(<settings><setting id="shared" type="string"><name>Shared</name></setting>
                         </settings>)");
  // Has to follow the declaration directly, as back() means the setting just added. With two
  // owners, "shared" is expected in the product's own `settings` behind the components. "mail"
  // then has nothing left to show and gets no element.
  params.params.back()->addOwner(base.get());
  // The owner is not selected, so "hidden_off" must be missing from the answer below.
  param_test::declare(params, tree.manager.components.back().get(),
                      R"(<settings><setting id="hidden_off" type="string"/></settings>)");

  // A choice with branches wraps them in its own `settings`. "lite" has none and gets no such
  // element.
  const std::string choice = "<choice id=\"full\"><name>Full</name><settings>" +
                             settingElement("db_host", "string", "", "Host") +
                             "</settings></choice><choice id=\"lite\"><name>Lite</name></choice>";
  // The comparison covers the whole answer, so order counts too. Of these settings the enum alone
  // carries its default as an attribute. Boolean branches sit in a `settings` element inside their
  // parent, and the two groups stay separate, each with its own setting.
  EXPECT_EQ(
      answer(),
      "<ziradizi status=\"ok\"><products><product id=\"tarvo\" name=\"Tarvo\">"
      "<components><component id=\"base\"><description>Component base</description>"
      "<settings>" +
          settingElement("webroot", "string", "/var/www", "Root") +
          settingElement("use_ssl", "boolean", "true", "SSL",
                         "<settings>" + settingElement("cert_dir", "string", "/etc/ssl", "Certs") +
                             settingElement("cert_key", "string", "", "Key") + "</settings>") +
          settingElement("db", "enum", "lite", "Db", choice, " default=\"lite\"") +
          "<group><description>Limits</description>" +
          settingElement("quota", "integer", "", "Quota") +
          "</group><group><description>More</description>" +
          settingElement("mails", "integer", "", "Mails") +
          "</group></settings></component></components><settings>" +
          settingElement("shared", "string", "", "Shared") +
          "</settings></product></products></ziradizi>");
}

TEST_F(ParamsAnswerTest, SecretsAreNeverWrittenAndRejectedValuesAreShown) {
  const auto base = owner("base");
  param_test::declare(params, base.get(), R"(<settings>
      <setting id="admin_email" type="email"><name>Mail</name>
        <error-message>Bad mail</error-message></setting>
      <setting id="admin_password" type="password" min-length="8"><name>Password</name></setting>
      <setting id="api_key" type="string" behaviour="secure" default-value="dflt"><name>Key</name></setting>
    </settings>)");
  // The indexes follow the order of declaration above.
  ParamPtr email = params.params[0];
  ParamPtr password = params.params[1];
  ParamPtr key = params.params[2];

  // Before anything is set, both secrets show an empty value and value_set="false". For "api_key"
  // that holds although it has a default, and the check for "dflt" makes sure the default does not
  // appear elsewhere in the answer.
  const std::string before = answer();
  EXPECT_NE(before.find(settingElement("admin_password", "password", "", "Password", "",
                                       " value_set=\"false\"")),
            std::string::npos)
      << before;
  EXPECT_NE(before.find(settingElement("api_key", "string", "", "Key", "", " value_set=\"false\"")),
            std::string::npos)
      << before;
  EXPECT_EQ(before.find("dflt"), std::string::npos);

  // Eleven characters, above the declared minimum of 8, so the value is accepted.
  ASSERT_TRUE(password->setValue("s3cret-pass"));
  ASSERT_TRUE(key->setValue("Zk3yQ"));
  // Refused, but the setting keeps the text, so the answer can show what was entered.
  EXPECT_FALSE(email->setValue("x"));
  const std::string after = answer();
  // One refused value is enough to change the status of the whole answer, although the two secrets
  // were accepted.
  EXPECT_EQ(after.rfind("<ziradizi status=\"bad_values\">", 0), 0u) << after;
  EXPECT_NE(after.find(settingElement("admin_password", "password", "", "Password", "",
                                      " value_set=\"true\"")),
            std::string::npos)
      << after;
  EXPECT_NE(after.find(settingElement("api_key", "string", "", "Key", "", " value_set=\"true\"")),
            std::string::npos)
      << after;
  // Searches the whole text, so a secret would also be noticed in an attribute or message the
  // checks above do not look at.
  EXPECT_EQ(after.find("s3cret-pass"), std::string::npos);
  EXPECT_EQ(after.find("Zk3yQ"), std::string::npos);
  // The declared message comes first, followed by " - " and the setting's own reason when there is
  // one. The same text is expected in `error-message` and in `error`.
  const std::string message = "Bad mail" + (email->error.empty() ? "" : " - " + email->error);
  EXPECT_NE(after.find("<setting id=\"admin_email\" type=\"email\" value=\"x\"><name>Mail</name>"
                       "<description></description><error-message>" +
                       message + "</error-message><error>" + message + "</error></setting>"),
            std::string::npos)
      << after;
}

// Every refused value carries why in its "error", also without a declared
// message and for a blank value; an accepted one has only its declared
// message and no "error".
TEST_F(ParamsAnswerTest, ARefusedValueAlwaysSaysWhy) {
  const auto base = owner("base");
  param_test::declare(params, base.get(), R"(<settings>
      <setting id="mail" type="email"><name>Mail</name></setting>
      <setting id="blank" type="email"><name>Blank</name></setting>
      <setting id="ssl" type="boolean"><name>SSL</name></setting>
      <setting id="root" type="path" exists="false"><name>Root</name>
        <error-message>Root!</error-message></setting>
      <setting id="fine" type="path" exists="false"><name>Fine</name>
        <error-message>Fine!</error-message></setting>
    </settings>)");
  // The first four values are refused, each by its type: no mail address, a blank one, no boolean
  // word, and a path without its leading slash. The fifth is accepted and serves as the
  // counterpart.
  EXPECT_FALSE(params.params[0]->setValue("admin"));
  EXPECT_FALSE(params.params[1]->setValue(""));
  EXPECT_FALSE(params.params[2]->setValue("maybe"));
  EXPECT_FALSE(params.params[3]->setValue("var/www"));
  ASSERT_TRUE(params.params[4]->setValue("/srv/www"));
  const std::string text = answer();
  // Builds the expected text up to the end of `error`, without the closing tag of the setting.
  // That suffices because the text is searched for, not compared as a whole.
  const auto rejected = [](const std::string& id, const std::string& type,
                           const std::string& value, const std::string& name,
                           const std::string& why) {
    std::string text;
    // Escapes the reason as TinyXML does when printing, so quotes or other special characters in a
    // catalogue message do not upset the search.
    TiXmlBase::EncodeString(why, &text);
    return "<setting id=\"" + id + "\" type=\"" + type + "\" value=\"" + value + "\"><name>" +
           name + "</name><description></description><error-message>" + text +
           "</error-message><error>" + text + "</error>";
  };
  // Without a declared message the reason stands alone. With one, "Root!" is put in front: "Root!
  // - " and then the reason. The accepted setting ends right after its `error-message`, which
  // proves there is no `error`.
  const std::vector<std::string> expected = {
      rejected("mail", "email", "admin", "Mail", core_test::catalogue("err_not_email")),
      rejected("blank", "email", "", "Blank", core_test::catalogue("err_not_email")),
      rejected("ssl", "boolean", "maybe", "SSL",
               core_test::catalogue("err_bool_val", "maybe", "SSL")),
      rejected("root", "path", "var/www", "Root",
               "Root! - " + core_test::catalogue("param_path_not_full")),
      "<setting id=\"fine\" type=\"path\" value=\"/srv/www\"><name>Fine</name>"
      "<description></description><error-message>Fine!</error-message></setting>",
  };
  for (const std::string& element : expected) {
    EXPECT_NE(text.find(element), std::string::npos) << element << "\n" << text;
  }
}

TEST_F(ParamsAnswerTest, ABranchWithoutItsChoiceNamesTheTagStackStep) {
  const auto base = owner("base");
  param_test::declare(params, base.get(), R"(<settings>
      <setting id="db" type="enum"><name>Db</name>
        <choice id="full"><setting id="db_host" type="string"/></choice>
      </setting></settings>)");
  // The declared choices and the branches disagree.
  static_cast<ParamEnum*>(params.params[0].get())->choices = {{"lite", "Lite"}};
  BackendProtocol protocol;
  protocol.startAnswer();
  const auto failure = core_test::thrown_error([&] { protocol.sendComponentParams(&params); });
  ASSERT_TRUE(failure);
  // The text names the element and the id that were looked for, which leads a maintainer to the
  // faulty declaration.
  EXPECT_EQ(failure->getText(), "in iterate tag stack: can't find node <choice[id]='full'>\n");
  EXPECT_STREQ(failure->getClassName(), "internal");

  // Null settings give the same class of error, here on an answer that an earlier failure has
  // already left half written.
  const auto none = core_test::thrown_error([&] { protocol.sendComponentParams(nullptr); });
  ASSERT_TRUE(none);
  EXPECT_STREQ(none->getClassName(), "internal");
}

// ---- Readers.

using document_test::Request;

TEST(ComponentRequestsTest, SelectionInDocumentOrder) {
  // The second product has neither an id nor components. It is still returned, with an empty id
  // and an empty list, so the reader does not drop or refuse it. "stats" comes before "db" as in
  // the document, which shows that the names are not sorted.
  Request request(
      "<request><command value=\"component_selection\"/><products>"
      "<product id=\"tarvo\"><components><component id=\"stats\"/><component id=\"db\"/>"
      "</components></product><product><components/></product></products></request>");
  const auto selection = BackendProtocol::parseComponentSelection(request.root());
  ASSERT_EQ(selection.size(), 2u);
  EXPECT_EQ(selection[0].productId, "tarvo");
  EXPECT_EQ(selection[0].components, (std::vector<std::string>{"stats", "db"}));
  EXPECT_EQ(selection[1].productId, "");
  EXPECT_TRUE(selection[1].components.empty());

  // An empty `components` element is a valid empty selection, but a missing one is an error, as is
  // a missing `products`.
  Request noComponents("<request><products><product id=\"tarvo\"/></products></request>");
  EXPECT_THROW(BackendProtocol::parseComponentSelection(noComponents.root()), tinybind::notfound);
  Request noProducts("<request/>");
  EXPECT_THROW(BackendProtocol::parseComponentSelection(noProducts.root()), tinybind::notfound);
}

TEST(ComponentRequestsTest, ParameterValuesTheLaterOfTwoWins) {
  // Setting "a" occurs twice and ends as "2". "b" has no value and is read as an empty string. The
  // product with an empty `settings` element leaves no entry in the result.
  Request request(
      "<request><command value=\"set_component_params\"/><products>"
      "<product id=\"tarvo\"><settings><setting id=\"a\" value=\"1\"/><setting id=\"a\" "
      "value=\"2\"/>"
      "<setting id=\"b\"/></settings></product><product id=\"other\"><settings/></product>"
      "</products></request>");
  const BackendProtocol::ComponentParams values =
      BackendProtocol::parseComponentParams(request.root());
  EXPECT_EQ(values, (BackendProtocol::ComponentParams{{"tarvo", {{"a", "2"}, {"b", ""}}}}));

  // A request without `products`, or a product without `settings`, ends in an internal error,
  // whereas the component selection above lets tinybind::notfound through.
  for (const char* xml :
       {"<request/>", "<request><products><product id=\"t\"/></products></request>"}) {
    SCOPED_TRACE(xml);
    Request bad(xml);
    const auto failure =
        core_test::thrown_error([&] { BackendProtocol::parseComponentParams(bad.root()); });
    ASSERT_TRUE(failure);
    EXPECT_STREQ(failure->getClassName(), "internal");
  }
}

}  // namespace
