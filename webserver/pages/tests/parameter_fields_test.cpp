/*
 * Checks the HTML and script text that renderProductSettings and renderSetting build from XML
 * settings and collect in a PageVars. A test passes either a whole answer fixture through
 * renderAnswer or one inline setting through renderOne, then looks for pieces of text under keys
 * such as components_settings, parameter_lists and checking_code. Expected pieces hold exact
 * spaces, tabs and newlines, so a change of the markup's layout fails here even where a browser
 * would show the same page.
 */
#include "webserver/pages/parameter_fields.h"

#include <gtest/gtest.h>

#include "webserver/pages/tests/pages_test_support.h"

using pages_test::count;
using pages_test::has;

namespace {

// Renders every product of an answer fixture.
PageVars renderAnswer(const std::string& text) {
  TiXmlDocument doc;
  pages_test::parse(doc, text);
  PageVars vars;
  const TiXmlElement* products = doc.RootElement()->FirstChildElement("products");
  // All products write into the same vars, so the second product's output follows the first's, as
  // in the product_list "tarvo other ".
  for (const TiXmlElement* p = products->FirstChildElement("product"); p != nullptr;
       p = p->NextSiblingElement("product")) {
    renderProductSettings(p, vars);
  }
  return vars;
}

// Renders one setting of product "p".
PageVars renderOne(const std::string& setting) {
  TiXmlDocument doc;
  pages_test::parse(doc, setting);
  PageVars vars;
  // The product id is the prefix of the field names: id "n" under product "p" gives name and id
  // "p_n".
  renderSetting(doc.RootElement(), vars, "p");
  return vars;
}

// Types and boolean values are matched with exact case: "Integer" renders nothing, and "True"
// leaves the box unchecked. Markup and listing are separate results. A static-text is shown but
// not listed, while an enum whose choices lack a name or an id shows nothing and is still listed.
TEST(ParameterFields, EveryTypeRendersItsFieldAndListing) {
  struct Case {
    const char* setting;
    const char* field;  // a piece of components_settings; "" for nothing at all
    // Whether parameter_lists must hold the id and one space, here "n ", and nothing else.
    bool listed;
  } cases[] = {
      {"<setting id=\"n\" type=\"integer\" value=\"5\"/>",
       "<input class=\"input-text\" type=\"text\" name=\"p_n\" id=\"p_n\" value=\"5\" /></span>\n        </div>\n", true},
      {"<setting id=\"n\" type=\"url\"/>", "type=\"text\" name=\"p_n\" id=\"p_n\" value=\"\" />", true},
      {"<setting id=\"n\" type=\"password\" value=\"\" value_set=\"false\"/>",
       "<input class=\"input-text\" type=\"password\" name=\"p_n\" id=\"p_n\" /></span>", true},
      {"<setting id=\"n\" type=\"boolean\" value=\"true\"/>",
       "<input class=\"chbox\" type=\"checkbox\" name=\"p_n\" id=\"p_n\"  value=\"true\" checked=\"\" /></span>", true},
      {"<setting id=\"n\" type=\"boolean\" value=\"True\"/>", "id=\"p_n\"  value=\"true\" /></span>", true},
      {"<setting id=\"n\" type=\"enum\"><choice id=\"a\"><name>A</name></choice></setting>",
       "            <select  name=\"p_n\" id=\"p_n\" onclick=\"handleClick_p_n()\">\n"
       "              <option value=\"a\">A</option>\n            </select>\n", true},
      {"<setting id=\"n\" type=\"hidden\" value=\"v\"/>", "        <input type=\"hidden\" name=\"p_n\" value=\"v\" />\n", true},
      {"<setting id=\"n\" type=\"static-text\" value=\"v\"><name>N</name></setting>",
       "        <div class=\"label\">\n          <span class=\"field-name\">N</span>\n"
       "          <span class=\"field-value\"><span class=\"param\">v</span></span>\n        </div>\n", false},
      {"<setting id=\"n\" type=\"hidden param\" value=\"v\"/>", "", false},
      {"<setting id=\"n\" type=\"Integer\" value=\"v\"/>", "", false},
      {"<setting type=\"string\" value=\"v\"/>", "", false},
      {"<setting id=\"n\" value=\"v\"/>", "", false},
      {"<setting id=\"n\" type=\"enum\"><choice id=\"a\"/><choice><name>B</name></choice></setting>", "", true},
  };
  for (const Case& c : cases) {
    PageVars vars = renderOne(c.setting);
    // has() finds an empty piece in every text, so a row that expects no output needs the exact
    // comparison instead.
    if (*c.field == '\0') {
      EXPECT_EQ("", vars["components_settings"]) << c.setting;
    } else {
      EXPECT_TRUE(has(vars["components_settings"], c.field)) << c.setting << "\n" << vars["components_settings"];
    }
    // renderSetting adds only bare ids; the hidden input around them is seen only where
    // renderProductSettings has run.
    EXPECT_EQ(c.listed ? "n " : "", vars["parameter_lists"]) << c.setting;
  }
}

// The product "other" lists no parameter at all, yet it keeps its heading and a hidden list with
// an empty value.
TEST(ParameterFields, ProductsGetHeadingAndClosedHiddenListEvenWhenEmpty) {
  PageVars vars = renderAnswer(pages_test::answerFile("pages_settings.xml"));
  EXPECT_EQ("tarvo other ", vars["product_list"]);
  // The order is part of the check: the sub-settings ssl_port and ssl_cert come right after
  // use_ssl, the setting that switches them.
  EXPECT_EQ("        <input type=\"hidden\" name=\"tarvo_parameters\" value=\"webroot use_ssl ssl_port ssl_cert "
            "admin_password api_key admin_email db db_host stats_on \" />\n"
            "        <input type=\"hidden\" name=\"other_parameters\" value=\"\" />\n",
            vars["parameter_lists"]);
  const std::string& s = vars["components_settings"];
  EXPECT_TRUE(has(s, "      <h3>Other</h3>\n"));
  EXPECT_TRUE(has(s, "      <fieldset class=\"no-legend\">\n"));
  EXPECT_TRUE(has(s, "        <legend>Administration</legend>\n"));
  EXPECT_TRUE(has(s, "        <legend>stats</legend>\n"));
  EXPECT_FALSE(has(s, "Security"));
  EXPECT_FALSE(has(s, "keep"));
}

// A boolean with sub-settings gets a handler that disables their fields while the box is
// unchecked. One without them, such as stats_on, gets no handler.
TEST(ParameterFields, BooleanSwitchesItsDirectSubSettings) {
  PageVars vars = renderAnswer(pages_test::answerFile("pages_settings.xml"));
  EXPECT_TRUE(has(vars["components_settings"], "id=\"tarvo_use_ssl\"  value=\"true\" onclick=\"handleClick_tarvo_use_ssl(this)\" />"));
  EXPECT_TRUE(has(vars["checking_code"],
                  "function handleClick_tarvo_use_ssl(ctl)\n{\n\tif(ctl.checked) { dstatus = false; } else { dstatus = true }\n\n"
                  "\tdocument.getElementById('tarvo_ssl_port').disabled = dstatus;\n"
                  "\tdocument.getElementById('tarvo_ssl_cert').disabled = dstatus;\n}\n"));
  EXPECT_FALSE(has(vars["components_settings"], "handleClick_tarvo_stats_on"));
  // One start call for each handler. The boolean's handler takes the checkbox as its argument and
  // the enum's takes none, so the calls must match the two function signatures.
  EXPECT_EQ("\thandleClick_tarvo_use_ssl(document.getElementById('tarvo_use_ssl'));\n\thandleClick_tarvo_db();\n",
            vars["initial_recheck_code"]);
  const std::string& s = vars["components_settings"];
  EXPECT_LT(s.find("tarvo_use_ssl"), s.find("tarvo_ssl_port"));
}

// A choice with settings of its own gets a block named after product, enum and choice, such as
// tarvo_db_mysql. The sqlite choice has an option but no block.
TEST(ParameterFields, EnumShowsOnlyTheSelectedChoiceBlock) {
  PageVars vars = renderAnswer(pages_test::answerFile("pages_settings.xml"));
  const std::string& s = vars["components_settings"];
  EXPECT_TRUE(has(s, "<option value=\"mysql\" selected=\"true\">MySQL</option>"));
  EXPECT_TRUE(has(s, "<option value=\"sqlite\">SQLite</option>"));
  // The block is rendered hidden although mysql is the selected choice, so its display is left to
  // the handler, which first hides it again and works from the select's current value.
  EXPECT_TRUE(has(s, "        <div style=\"display: none\" id=\"tarvo_db_mysql\">\n"));
  EXPECT_FALSE(has(s, "tarvo_db_sqlite"));
  const std::string& code = vars["checking_code"];
  EXPECT_TRUE(has(code, "function handleClick_tarvo_db()\n{\n\tvar ctlval = document.getElementById('tarvo_db').value;\n"
                        "\tdocument.getElementById('tarvo_db_mysql').style.display='none';\n"));
  // An enum without any block still gets its handler, with an empty body. The select of such an
  // enum carries onclick="handleClick_p_n()" in the type table above, so leaving the function out
  // would make that click call an undefined name.
  PageVars plain = renderOne("<setting id=\"e\" type=\"enum\"><choice id=\"a\"/></setting>");
  EXPECT_EQ("function handleClick_p_e()\n{\n}\n", plain["checking_code"]);
}

// The presence of value_set, whether true or false, keeps the value out of the field; "true" adds
// the starred placeholder to visible fields. A password drops its value even without value_set.
// For example, a string with value "hunter2" and value_set "false" gives value="" and no
// placeholder.
TEST(ParameterFields, SecretsNeverReachThePage) {
  struct Case {
    const char* setting;
    const char* field;
  } cases[] = {
      {"<setting id=\"s\" type=\"password\" value=\"\" value_set=\"true\"/>",
       "type=\"password\" name=\"p_s\" id=\"p_s\" placeholder=\"********\" />"},
      {"<setting id=\"s\" type=\"password\" value=\"\" value_set=\"false\"/>", "type=\"password\" name=\"p_s\" id=\"p_s\" />"},
      {"<setting id=\"s\" type=\"password\" value=\"hunter2\" value_set=\"true\"/>",
       "type=\"password\" name=\"p_s\" id=\"p_s\" placeholder=\"********\" />"},
      {"<setting id=\"s\" type=\"password\" value=\"hunter2\"/>", "type=\"password\" name=\"p_s\" id=\"p_s\" />"},
      {"<setting id=\"s\" type=\"string\" value=\"\" value_set=\"true\"/>",
       "type=\"text\" name=\"p_s\" id=\"p_s\" value=\"\" placeholder=\"********\" />"},
      {"<setting id=\"s\" type=\"string\" value=\"hunter2\" value_set=\"false\"/>",
       "type=\"text\" name=\"p_s\" id=\"p_s\" value=\"\" />"},
      {"<setting id=\"s\" type=\"hidden\" value=\"hunter2\" value_set=\"true\"/>",
       "<input type=\"hidden\" name=\"p_s\" value=\"\" />"},
  };
  for (const Case& c : cases) {
    PageVars vars = renderOne(c.setting);
    // Most pieces run from the name to the closing "/>", so an added value or placeholder
    // attribute would break the match.
    EXPECT_TRUE(has(vars["components_settings"], c.field)) << c.setting << "\n" << vars["components_settings"];
    EXPECT_FALSE(has(vars["components_settings"], "hunter2")) << c.setting;
  }
}

TEST(ParameterFields, RejectedValuesShowTheirErrorButNoSecret) {
  PageVars vars = renderAnswer(pages_test::answerFile("pages_settings_bad_values.xml"));
  const std::string& s = vars["components_settings"];
  // The closing quote and bracket in the piece keep the description divs, whose class also begins
  // with form-error, out of the count.
  EXPECT_EQ(2u, count(s, "<div class=\"label form-error\">"));
  EXPECT_TRUE(has(s, "        <div class=\"form-error-description\">Password is too short.</div>\n"));
  // The error text comes from the answer and is escaped like any other value, so its angle
  // brackets show as text.
  EXPECT_TRUE(has(s, "<div class=\"form-error-description\">Not an e-mail &lt;address&gt;.</div>"));
  EXPECT_TRUE(has(s, "name=\"tarvo_admin_password\" id=\"tarvo_admin_password\" />"));
  EXPECT_TRUE(has(s, "name=\"tarvo_api_key\" id=\"tarvo_api_key\" value=\"\" placeholder=\"********\" />"));
  EXPECT_FALSE(has(s, "typed-secret"));
  EXPECT_FALSE(has(s, "stored-key"));
}

// An "error" child marks its field whether or not it holds a text; only a
// text gets the description under the field.
TEST(ParameterFields, ARejectedValueIsMarkedEvenWithoutText) {
  const struct {
    const char* setting;
    bool described;
  } cases[] = {
      {"<setting id=\"n\" type=\"email\" value=\"\"><error>Why</error></setting>", true},
      {"<setting id=\"n\" type=\"email\" value=\"\"><error/></setting>", false},
      {"<setting id=\"n\" type=\"boolean\" value=\"\"><error></error></setting>", false},
      {"<setting id=\"n\" type=\"enum\" value=\"\"><error/><choice id=\"a\"/></setting>", false},
  };
  for (const auto& c : cases) {
    // s must be a copy: the PageVars that renderOne returns is a temporary and dies at the end of
    // this statement, so a reference into it would dangle.
    const std::string s = renderOne(c.setting)["components_settings"];
    EXPECT_EQ(1u, count(s, "<div class=\"label form-error\">")) << c.setting << "\n" << s;
    EXPECT_EQ(c.described ? 1u : 0u, count(s, "<div class=\"form-error-description\">")) << c.setting;
  }
  // The shorter piece "form-error" covers both the marked label and the description, so zero
  // proves that neither is there.
  EXPECT_EQ(0u, count(renderOne("<setting id=\"n\" type=\"email\" value=\"\"/>")["components_settings"],
                      "form-error"));
}

// The parser turns the entities back into raw characters, so the renderer gets the id x'-" and has
// to escape it anew for each place it writes it to.
TEST(ParameterFields, HostileValuesAreEscapedForEveryContext) {
  PageVars vars = renderOne(
      "<setting id=\"x'-&quot;\" type=\"boolean\" value=\"true\"><name>&lt;script&gt;</name>"
      "<settings><setting id=\"y\" type=\"string\" value=\"&quot;&gt;&lt;img src=x onerror=alert(1)&gt;\"/></settings>"
      "</setting>");
  const std::string& s = vars["components_settings"];
  EXPECT_FALSE(has(s, "<img"));
  EXPECT_FALSE(has(s, "<script"));
  EXPECT_TRUE(has(s, "name=\"p_x&#39;-&quot;\" id=\"p_x&#39;-&quot;\""));
  // A function name can't hold these characters, so each becomes $ and its hex code: ' is $27, -
  // is $2d and " is $22. The definition and every call need the same encoding to meet.
  EXPECT_TRUE(has(s, "onclick=\"handleClick_p_x$27$2d$22(this)\""));
  EXPECT_TRUE(has(vars["initial_recheck_code"], "getElementById('" + jsEscape("p_x'-\"") + "')"));
  // An id that isn't plain is put in double quotes with its inner quote backslashed, giving
  // "x'-\"", and the result is then escaped for HTML. The plain id y stays bare.
  EXPECT_TRUE(has(vars["parameter_lists"], "&quot;x&#39;-\\&quot;&quot; y "));
}

}  // namespace
