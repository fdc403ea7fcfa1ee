/*
 * Feeds small product texts through the page renderer and compares the page variables it fills
 * with expected markup and script. `render` renders the first product if `isOfferedProduct`
 * accepts it for the mode, so a refused product leaves the variables empty. `item` then cuts one
 * component's list item out of the products section, so a neighbour's markup cannot satisfy a
 * check. The two state tests skip rendering and pass bare elements to `componentState` and
 * `groupState`, whose numbers stand behind the classes and boxes that the later tests look for.
 */
#include "webserver/pages/component_tree.h"

#include <gtest/gtest.h>

#include "webserver/pages/tests/pages_test_support.h"

using pages_test::count;
using pages_test::has;

namespace {

// Renders the first product of a "products" text in `mode`.
PageVars render(const std::string& products, int mode) {
  // The document owns its nodes, so `product` is valid only until this function returns.
  TiXmlDocument doc;
  pages_test::parse(doc, products);
  PageVars vars;
  // The text needs a root element, because the result of `RootElement()` is dereferenced at once.
  const TiXmlElement* product = doc.RootElement()->FirstChildElement("product");
  if (isOfferedProduct(product, mode)) renderProduct(product, vars, mode);
  return vars;
}

// `attrs` is pasted into the tag as it is and must already be XML attribute syntax; an empty
// string is fine. The title becomes "T " plus the id, which is why the checks look for texts such
// as "T base".
std::string component(const std::string& id, const std::string& attrs) {
  return "<component id=\"" + id + "\" " + attrs + "><description>T " + id + "</description></component>";
}

// The markup of one component's list item.
std::string item(const PageVars& vars, const std::string& key) {
  // `at` throws when the section was never filled, so this helper suits only a product that was
  // really rendered.
  const std::string& s = vars.at("products_section");
  // A key is the product id, an underscore and the component id. The quote after "_marker" closes
  // the id, so the match covers the whole attribute value.
  std::size_t at = s.find("<li id=\"" + key + "_marker\"");
  // An empty result means that the component has no list item. A check that something is absent
  // from the item passes then too, so it does not prove by itself that the item exists.
  if (at == std::string::npos) return std::string();
  return s.substr(at, s.find("</li>", at) - at);
}

TEST(ComponentState, ActionAndModeGiveTheState) {
  // The mode matters as much as the action: "update" gives 1 on the select page but 2 on the add
  // page, where an item that is already present has nothing to add. "install", an empty action and
  // a missing one all give 0.
  struct Case {
    const char* action;
    int mode;
    int state;
  } cases[] = {
      {"update", kSelectMode, 1}, {"upgrade", kUpdateMode, 1}, {"update", kAddMode, 2},
      {"up2date", kSelectMode, 2}, {"up2date", kAddMode, 2},    {"error", kSelectMode, 4},
      {"install", kSelectMode, 0}, {"", kSelectMode, 0},        {nullptr, kAddMode, 0},
  };
  for (const Case& c : cases) {
    TiXmlElement e("component");
    // The null row leaves the attribute out altogether, which is a different input from the row
    // with an empty value.
    if (c.action != nullptr) e.SetAttribute("action", c.action);
    // A null `const char*` must not be streamed, hence the substitute text.
    EXPECT_EQ(c.state, componentState(&e, c.mode)) << (c.action ? c.action : "(none)") << " mode " << c.mode;
  }
}

TEST(GroupState, MembersDecideWhateverTheirOrder) {
  // With members in states 1 and 2 the group is 1 in either order, so an available update wins
  // over up to date. States 2 and 0 together give 3, also when the 2 comes from a nested group.
  // Members that all share state 2 or 4 pass it on, and an empty `alternative_components` has no
  // influence.
  struct Case {
    const char* members;
    int state;
  } cases[] = {
      {"", 0},
      {"<component action=\"update\"/><component action=\"up2date\"/>", 1},
      {"<component action=\"up2date\"/><component action=\"update\"/>", 1},
      {"<component action=\"up2date\"/><component action=\"up2date\"/>", 2},
      {"<component action=\"up2date\"/><component action=\"install\"/>", 3},
      {"<component action=\"install\"/><group><component action=\"up2date\"/></group>", 3},
      {"<group><component action=\"error\"/></group><component action=\"error\"/>", 4},
      {"<alternative_components/><component action=\"up2date\"/>", 2},
  };
  for (const Case& c : cases) {
    TiXmlDocument doc;
    // The wrapper makes the group itself the root element, and the row without members becomes a
    // group with no children.
    pages_test::parse(doc, std::string("<group>") + c.members + "</group>");
    EXPECT_EQ(c.state, groupState(doc.RootElement(), kSelectMode)) << c.members;
  }
}

TEST(ComponentTree, FreshInstallShowsNoStateClassesAndChecksOnlyPresentOnes) {
  PageVars vars = render("<products><product id=\"tarvo\" name=\"Tarvo\" action=\"install\"><components>" +
                             component("base", "") + component("old", "action=\"up2date\"") +
                             component("web", "action=\"update\"") + "</components></product></products>",
                         kSelectMode);
  // While the product itself is still to be installed, a missing component is nothing special, so
  // the class that marks it is not written.
  EXPECT_FALSE(has(vars["products_section"], "class=\"not-installed\""));
  EXPECT_FALSE(has(item(vars, "tarvo_base"), "checked"));
  EXPECT_TRUE(has(item(vars, "tarvo_old"), "checked=\"\" disabled=\"\""));
  EXPECT_FALSE(has(item(vars, "tarvo_web"), "checked"));
  // `old` is up to date and its box is disabled, so its id is left out of the submitted list. Each
  // id is followed by a blank, the last one too.
  EXPECT_EQ("        <input type=\"hidden\" name=\"tarvo_components\" value=\"base web \" />\n",
            vars["components_lists"]);
}

TEST(ComponentTree, InstalledProductMarksStatesOnTheSelectPage) {
  // The product is already there in this case, so its components show their states: `base` is 2,
  // `web` is 1 and `new` is 0.
  PageVars vars = render("<products><product id=\"tarvo\" name=\"Tarvo\" action=\"upgrade\"><components>" +
                             component("base", "action=\"up2date\"") + component("web", "action=\"update\"") +
                             component("new", "") + "</components></product></products>",
                         kSelectMode);
  EXPECT_TRUE(has(item(vars, "tarvo_base"), "disabled=\"\""));
  // Differs from the fresh install above, where an up-to-date component is both checked and
  // disabled; here it is disabled only.
  EXPECT_FALSE(has(item(vars, "tarvo_base"), "checked"));
  EXPECT_TRUE(has(item(vars, "tarvo_base"), "<span class=\"installed\">T base"));
  // The available update is checked in advance, and the `onclick` right after it shows that the
  // box is not disabled.
  EXPECT_TRUE(has(item(vars, "tarvo_web"), " checked=\"\" onclick"));
  EXPECT_TRUE(has(item(vars, "tarvo_web"), "<span class=\"updates_available\">"));
  EXPECT_TRUE(has(item(vars, "tarvo_new"), "<span class=\"not-installed\">"));
  // An up-to-date component puts a script comment where others have a statement, so it has no say
  // in whether the user can continue.
  EXPECT_TRUE(has(vars["recheck_continue"], "\t// ignore tarvo_base since it has up-to-date status\n\n"));
}

TEST(ComponentTree, RequiredComponentIsCheckedDisabledAndCountedButNeverToggled) {
  PageVars vars = render("<products><product id=\"p\" name=\"P\" action=\"install\"><components>"
                         "<group name=\"db\" description=\"Databases\">" +
                             component("must", "required=\"true\"") + component("may", "") +
                             "</group></components></product></products>",
                         kSelectMode);
  EXPECT_TRUE(has(item(vars, "p_must"), "checked=\"\" disabled=\"\""));
  const std::string& counting = vars["components_counting"];
  // Both members count towards the total, but only `may` can be switched by the user, so the group
  // ends with a total of 2 and a possible count of 1.
  EXPECT_EQ(2u, count(counting, "totalVal++;"));
  EXPECT_EQ(1u, count(counting, "possibleVal++;"));
  // Selecting or clearing the whole group must leave the required box alone, so the script holds
  // an assignment for `p_may` and none for `p_must`.
  EXPECT_FALSE(has(counting, "getElementById('p_must').checked = newState"));
  EXPECT_TRUE(has(counting, "getElementById('p_may').checked = newState"));
  EXPECT_FALSE(has(vars["mass_checking"], "p_must"));
  // The assignment stands without a condition: a required component is enough to continue,
  // whatever else is chosen.
  EXPECT_TRUE(has(vars["recheck_continue"], "\t// p_must will be always checked\n\tcontDisabledState = false;\n\n"));
  // The required id is not in this list, just as the disabled one in the fresh install is not.
  EXPECT_EQ("        <input type=\"hidden\" name=\"p_components\" value=\"may \" />\n", vars["components_lists"]);
}

TEST(ComponentTree, NestedGroupsCountTheirWholeSubtreeInnerFirst) {
  PageVars vars = render("<products><product id=\"p\" name=\"P\"><components>"
                         "<group name=\"outer\" description=\"O\"><group name=\"inner\" description=\"I\">" +
                             component("a", "") + "</group>" + component("b", "") +
                             "</group></components></product></products>",
                         kSelectMode);
  // The recount of all groups runs from the inside out, so `inner` comes before `outer`.
  EXPECT_EQ("\trenumberGroup_p_inner(excCtl);\n\trenumberGroup_p_outer(excCtl);\n", vars["mass_counting"]);
  // A click on a nested component recounts each enclosing group, here in the opposite order,
  // outermost first. The two blanks before `recheckContinue` belong to the expected text.
  EXPECT_TRUE(has(item(vars, "p_a"), "onclick=\"renumberGroup_p_outer(true); renumberGroup_p_inner(true);  recheckContinue();\""));
  const std::string& counting = vars["components_counting"];
  const std::size_t outer = counting.find("function renumberGroup_p_outer");
  // Must stop the test on failure, because `substr` below throws when given `npos`.
  ASSERT_NE(std::string::npos, outer);
  // The text is cut at the next function, so that the recount of `inner` is not included. The 2 is
  // made of `a`, reached through the inner group, and `b`.
  EXPECT_EQ(2u, count(counting.substr(outer, counting.find("function selectGroup_p_outer") - outer), "totalVal++;"));
  // The outer condition covers a group in which nothing can be selected. Both conditions stand on
  // one line of the script, so the tabs must match exactly.
  EXPECT_TRUE(has(counting, "\t\tif (0 != possibleVal)\t\t\tif (selectedVal == totalVal)\n"));
}

TEST(ComponentTree, UpdatePageOffersOnlyUpdatesAndSkipsProductsWithout) {
  PageVars vars = render("<products><product id=\"p\" name=\"P\"><components>" + component("a", "action=\"up2date\"") +
                             component("b", "action=\"upgrade\"") + "</components></product></products>",
                         kUpdateMode);
  EXPECT_TRUE(item(vars, "p_a").empty());
  // An update is offered unchecked on this page, while the select page checks it in advance.
  EXPECT_FALSE(has(item(vars, "p_b"), "checked"));
  EXPECT_FALSE(has(vars["products_section"], " class=\"updates_available\""));
  // With nothing but an up-to-date component the product is not offered in this mode, so `render`
  // returns before anything is filled.
  PageVars none = render("<products><product id=\"p\" name=\"P\"><components>" +
                             component("a", "action=\"up2date\"") + "</components></product></products>",
                         kUpdateMode);
  EXPECT_TRUE(none.empty());
}

TEST(ComponentTree, AddPageHidesPresentItemsThroughTheSwitch) {
  // `a` has state 2 on the add page and is the sole member of `full`, so the group counts as
  // present as well. `b` can still be added.
  PageVars vars = render("<products><product id=\"p\" name=\"P\"><components>"
                         "<group name=\"full\" description=\"F\">" + component("a", "action=\"up2date\"") +
                             "</group>" + component("b", "") + "</components></product></products>",
                         kAddMode);
  EXPECT_TRUE(has(vars["products_section"], "onclick=\"p_toggleICV(this)\""));
  // The switch shows and hides the group's marker as well as that of its member; `b` has no line
  // in the script and stays visible.
  EXPECT_TRUE(has(vars["icv_toggling"], "getElementById('p_full_marker').style.display = vsb;"));
  EXPECT_TRUE(has(vars["icv_toggling"], "getElementById('p_a_marker').style.display = vsb;"));
  EXPECT_FALSE(has(vars["icv_toggling"], "p_b_marker"));
  // A group that is completely present has its own box checked and locked.
  EXPECT_TRUE(has(vars["products_section"], "onclick=\"selectGroup_p_full(this)\" disabled=\"\" checked=\"\""));
  EXPECT_TRUE(has(item(vars, "p_a"), "checked=\"\" disabled=\"\""));
}

TEST(ComponentTree, ComponentWithoutTitleIsNeitherShownListedNorCounted) {
  // The empty description leaves `x` without a title. It must vanish from the markup, the counting
  // and the list alike, or the script would refer to a box that is not on the page.
  PageVars vars = render("<products><product id=\"p\" name=\"P\"><components><group name=\"g\" description=\"G\">"
                         "<component id=\"x\"><description/></component>" + component("y", "") +
                             "</group></components></product></products>",
                         kSelectMode);
  EXPECT_TRUE(item(vars, "p_x").empty());
  EXPECT_EQ(1u, count(vars["components_counting"], "totalVal++;"));
  EXPECT_FALSE(has(vars["components_lists"], "x "));
}

TEST(AlternativeGroup, SelectPageChecksFirstPresentMemberButNotTheChecker) {
  // The three members have states 0, 2 and 4, so one group shows a free, a present and a failed
  // alternative.
  PageVars vars = render("<products><product id=\"p\" name=\"P\"><components>"
                         "<alternative_components name=\"db\" description=\"DB\">" +
                             component("small", "") + component("full", "action=\"up2date\"") +
                             component("bad", "action=\"error\"") +
                             "</alternative_components></components></product></products>",
                         kSelectMode);
  const std::string& s = vars["products_section"];
  // The `onclick` follows the id directly, which shows that the group's checker is not checked
  // although one of its members is.
  EXPECT_TRUE(has(s, "id=\"p_db_checker\" onclick=\"checkAltGroup_p_db(this); recheckContinue();\" /><span class=\"installed\">DB"));
  EXPECT_TRUE(has(s, "value=\"full\" id=\"p_full\" checked=\"\" disabled=\"\""));
  EXPECT_TRUE(has(s, "T full (currently installed)</span>"));
  // A member in error is disabled, and its label carries no state class.
  EXPECT_TRUE(has(s, "value=\"bad\" id=\"p_bad\" disabled=\"\" onclick=\"recheckContinue();\" /><span>T bad</span>"));
  // This list takes the name of the group, not the ids of its members.
  EXPECT_EQ("        <input type=\"hidden\" name=\"p_altcomponents\" value=\"db \" />\n",
            vars["alternative_components"]);
  // The checker's script switches the `disabled` state of the member that can still be chosen.
  EXPECT_TRUE(has(vars["alternative_components_checking"], "getElementById('p_small').disabled = newState;"));
}

TEST(AlternativeGroup, AddPageWithInstalledMemberTakesNoPartInScripts) {
  PageVars vars = render("<products><product id=\"p\" name=\"P\"><components><group name=\"g\" description=\"G\">"
                         "<alternative_components name=\"db\" description=\"DB\">" +
                             component("small", "") + component("full", "action=\"up2date\"") +
                             "</alternative_components></group></components></product></products>",
                         kAddMode);
  // The tag ends right after `disabled`, so the locked checker has no click handler.
  EXPECT_TRUE(has(vars["products_section"], "id=\"p_db_checker\" checked=\"\" disabled=\"\" /><span"));
  EXPECT_FALSE(has(vars["mass_checking"], "p_db_checker"));
  // The surrounding group `g` would normally count this checker; an installed alternative takes it
  // out of the totals.
  EXPECT_FALSE(has(vars["components_counting"], "p_db_checker"));
  // The other alternative has neither `checked` nor `disabled` between its id and its handler.
  EXPECT_TRUE(has(vars["products_section"], "value=\"small\" id=\"p_small\" onclick"));
}

TEST(AlternativeGroup, UpdatePageShowsOneBoxForTheUpdatedMember) {
  PageVars vars = render("<products><product id=\"p\" name=\"P\"><components>"
                         "<alternative_components name=\"db\" description=\"DB\">" +
                             component("small", "action=\"up2date\"") + component("full", "action=\"update\"") +
                             "</alternative_components></components></product></products>",
                         kUpdateMode);
  // With one member to update there is no choice left to make. The box carries that member's name,
  // and the label joins the group's description with the member's title.
  EXPECT_TRUE(has(vars["products_section"],
                  "id=\"p_full_checker\" name=\"p_full\" onclick=\"recheckContinue();\" /><span>DB: T full</span>"));
  // The id goes to the ordinary component list, because a single component is updated and no
  // alternative is chosen.
  EXPECT_EQ("        <input type=\"hidden\" name=\"p_components\" value=\"full \" />\n", vars["components_lists"]);
  EXPECT_FALSE(has(vars["products_section"], "type=\"radio\""));
}

TEST(ComponentTree, HostileIdsStayInsideTheirContexts) {
  PageVars vars = render("<products><product id=\"p-1\" name=\"&lt;b&gt;P\"><components>"
                         "<group name=\"g.'x\" description=\"G\">"
                         "<component id=\"a b\"><description>&lt;img src=x onerror=alert(1)&gt;</description></component>"
                         "</group></components></product></products>",
                         kSelectMode);
  const std::string& s = vars["products_section"];
  EXPECT_TRUE(has(s, "<h3 onclick=\"switchBox(this)\">&lt;b&gt;P</h3>"));
  // In a function name a character that is not allowed becomes "$" and its hexadecimal code: "-"
  // is 2d, "." is 2e and the apostrophe is 27.
  EXPECT_TRUE(has(s, "massCheck_p$2d1(true)"));
  EXPECT_TRUE(has(s, "selectGroup_p$2d1_g$2e$27x(this)"));
  // Here the id stands in a script string inside an attribute and needs both escapes: the
  // apostrophe first becomes \' and then \&#39;.
  EXPECT_TRUE(has(s, "collapseGroup('" + jsAttributeEscape("p-1_g.'x") + "_marker', '" +
                         jsAttributeEscape("p-1_g.'x") + "_block')"));
  // The same id as a plain attribute value gets the HTML escape alone.
  EXPECT_TRUE(has(s, "id=\"p-1_g.&#39;x\""));
  EXPECT_TRUE(has(s, ">&lt;img src=x onerror=alert(1)&gt;</span>"));
  EXPECT_FALSE(has(s, "<img"));
  EXPECT_TRUE(has(vars["components_counting"], "function renumberGroup_p$2d1_g$2e$27x(excCtl)"));
  EXPECT_TRUE(has(vars["components_counting"], "getElementById('p-1_a b').checked = newState"));
  // An id with a blank is put in quotes so that splitting the list at blanks keeps it whole; the
  // quotes are then escaped for the attribute.
  EXPECT_EQ("        <input type=\"hidden\" name=\"p-1_components\" value=\"&quot;a b&quot; \" />\n",
            vars["components_lists"]);
}

}  // namespace
