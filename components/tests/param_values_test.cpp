// Parameter values: read-only refusal, secret texts, defaults, the set state
// of branching parameters, the walk and the loader.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "components/param_types.h"
#include "components/tests/param_fixture.h"
#include "core/tests/test_support.h"

namespace {

using param_test::componentOf;
using param_test::declare;

TEST(ParamValues, SetValueRefusesInstalledOwnersAndKeepsTheLastGoodValue) {
  // Statuses 2 and 3 make the params of a component read-only: setValue throws even for a text the
  // type would accept, and the param stays unset.
  for (unsigned status : {2u, 3u}) {
    const std::unique_ptr<RkComponent> owner = componentOf("p", status);
    ParamString param(owner.get(), "s", "", "", "");
    const auto failure = core_test::thrown_error([&] { param.setValue("x"); });
    ASSERT_TRUE(failure) << status;
    EXPECT_EQ("Param::setValue: try to change read-only param\n", failure->getText());
    EXPECT_FALSE(param.isSet());
  }
  const std::unique_ptr<RkComponent> owner = componentOf("p", 4);
  // A refusal changes text and valid but not the value. With the default 5, x leaves getValue at 5
  // while text holds x. Once 7 is accepted, y makes valid false, yet isSet stays true and getValue
  // still gives 7.
  ParamInteger number(owner.get(), "n", "", "");
  number.setDefault("5");
  EXPECT_FALSE(number.setValue("x"));
  EXPECT_EQ("5", number.getValue());  // a rejected text never becomes the value
  EXPECT_EQ("x", number.text);
  ASSERT_TRUE(number.setValue("7"));
  EXPECT_FALSE(number.setValue("y"));
  EXPECT_FALSE(number.valid);
  EXPECT_TRUE(number.isSet());
  EXPECT_EQ("7", number.getValue());

  // With status 0 setValue raises an internal error rather than the read-only one, so a component
  // needs its status before its params are set.
  const std::unique_ptr<RkComponent> unchecked = componentOf("p", 0);
  ParamString param(unchecked.get(), "s", "", "", "");
  const auto failure = core_test::thrown_error([&] { param.setValue("x"); });
  ASSERT_TRUE(failure);
  EXPECT_NE(std::string::npos, failure->getText().find("RkComponent, line 58."));
}

TEST(ParamValues, SecretTextsAreNeverKept) {
  const std::unique_ptr<RkComponent> owner = componentOf("p");
  ParamPassword password(owner.get(), "pw", "8", "", "", "");
  EXPECT_FALSE(password.setValue("short"));
  // Even a refused password is not kept in text; only the reason for the refusal remains, in
  // error.
  EXPECT_EQ("", password.text);
  EXPECT_FALSE(password.error.empty());
  ParamString key(owner.get(), "key", "", "", "");
  // The SECURE behaviour gives a plain string the same protection: text stays empty while value
  // keeps what the program needs. The mask has eight characters for a value of five, so it does
  // not show the length.
  key.behaviour = Param::SECURE;
  EXPECT_TRUE(key.setValue("Zk3yQ"));
  EXPECT_EQ("", key.text);
  EXPECT_EQ("Zk3yQ", key.value);
  EXPECT_EQ("********", key.loggable(key.value));
  ParamString plain(owner.get(), "plain", "", "", "");
  plain.setValue("v");
  EXPECT_EQ("v", plain.text);
}

TEST(ParamValues, DefaultsAndBranches) {
  const std::unique_ptr<RkComponent> owner = componentOf("p");
  ParamString none(owner.get(), "opt", "", "", "");
  EXPECT_EQ("", none.getValue());
  const auto failure = core_test::thrown_error([&] { none.getDefault(); });
  ASSERT_TRUE(failure);
  EXPECT_EQ("Param::getDefault - default value is not set for opton opt\n", failure->getText());

  core_test::TempDir home;
  ParamManager manager(home.path());
  // A setting nested in the boolean belongs to its branch for true, and one nested in a choice to
  // the branch for that choice. The choice a nests nothing and so gets no branch. The group adds
  // no level of its own: g1 lands beside ssl and mode, which makes three top-level params.
  declare(manager, owner.get(), R"(<settings>
      <setting id="ssl" type="boolean" default-value="false">
        <setting id="cert" type="string"/>
      </setting>
      <setting id="mode" type="enum">
        <choice id="b"><name>B</name><setting id="bx" type="string"/></choice>
        <choice id="a"><name>A</name></choice>
        <choice id="B"><name>Big</name><setting id="by" type="string"/></choice>
      </setting>
      <group><description>G</description><setting id="g1" type="string"/></group>
    </settings>)");
  ASSERT_EQ(3u, manager.params.size());
  SubParams& ssl = dynamic_cast<SubParams&>(*manager.params[0]);
  SubParams& mode = dynamic_cast<SubParams&>(*manager.params[1]);
  // Branch values come in byte order, not in the order declared: B (0x42) sorts before b (0x62).
  EXPECT_EQ((std::vector<std::string>{"B", "b"}), mode.getBranchValues());
  EXPECT_FALSE(ssl.isSet());
  ASSERT_TRUE(ssl.setValue("yes"));
  EXPECT_FALSE(ssl.isSet());             // "true" waits for its nested setting,
  EXPECT_EQ("true", ssl.getValue());     // which alone is missing: the value stands
  EXPECT_FALSE(ssl.getBranch("true").front()->isSet());
  ssl.getBranch("true").front()->setValue("/c");
  EXPECT_TRUE(ssl.isSet());
  EXPECT_EQ("true", ssl.getValue());
  ASSERT_TRUE(mode.setValue("a"));
  EXPECT_TRUE(mode.isSet());  // no branch for "a"
  EXPECT_FALSE(manager.params[2]->isSet());
  // Having no branch is fine for isSet, but asking for the missing one is an internal error, so
  // callers should go by getBranchValues first.
  const auto missing = core_test::thrown_error([&] { mode.getBranch("a"); });
  ASSERT_TRUE(missing);
  EXPECT_NE(std::string::npos, missing->getText().find("Param, line 191."));

  // The declaration has already made this component an owner of ssl, so adding it again is
  // refused.
  const auto twice = core_test::thrown_error([&] { ssl.addOwner(owner.get()); });
  ASSERT_TRUE(twice);
  EXPECT_EQ("Component base contains param ssl twice\n", twice->getText());
}

// Records the events of a walk.
class Recorder : public ParamManager::Visitor {
 public:
  void begin() override { events.push_back("begin"); }
  void visit(const ParamPtr& p) override { events.push_back(p->id); }
  // The opening bracket here and the closing one in endBranch make the nesting visible in the flat
  // list of events.
  void beginBranch(const ParamPtr& p, const std::string& v) override {
    events.push_back("(" + p->id + "=" + v);
  }
  void endBranch(const ParamPtr& p, const std::string& v) override {
    events.push_back(p->id + "=" + v + ")");
  }
  void end() override { events.push_back("end"); }
  std::vector<std::string> events;
};

TEST(ParamValues, WalkShowsTheChosenBranchAndResumesAtAStart) {
  const std::unique_ptr<RkComponent> owner = componentOf("p");
  core_test::TempDir home;
  ParamManager manager(home.path());
  declare(manager, owner.get(), R"(<settings>
      <setting id="top" type="string"/>
      <setting id="ssl" type="boolean"><setting id="cert" type="string"/></setting>
      <setting id="last" type="string"/>
    </settings>)");
  Recorder all;
  manager.accept(all);
  // ssl has neither a value nor a default yet, and its branch for true is walked all the same.
  EXPECT_EQ((std::vector<std::string>{"begin", "top", "ssl", "(ssl=true", "cert", "ssl=true)",
                                      "last", "end"}),
            all.events);

  const ParamPtr cert = dynamic_cast<SubParams&>(*manager.params[1]).getBranch("true").front();
  Recorder resumed;
  // A walk resumed inside a branch still sends begin, then goes on from cert and closes the
  // branch. The visitor therefore gets an endBranch for ssl with no beginBranch before it.
  manager.accept(resumed, cert.get());
  EXPECT_EQ((std::vector<std::string>{"begin", "cert", "ssl=true)", "last", "end"}),
            resumed.events);

  // No branch belongs to false, so cert drops out of the walk.
  manager.params[1]->setValue("no");
  Recorder chosen;
  manager.accept(chosen);
  EXPECT_EQ((std::vector<std::string>{"begin", "top", "ssl", "last", "end"}), chosen.events);

  owner->selected = false;
  Recorder skipped;
  // The last argument leaves out components that are not selected; begin and end are sent even
  // when nothing lies between them.
  manager.accept(skipped, nullptr, true);
  EXPECT_EQ((std::vector<std::string>{"begin", "end"}), skipped.events);
}

TEST(ParamValues, LoaderSetsSkipsAndWarnsAboutRejectedValues) {
  const std::unique_ptr<RkComponent> fresh = componentOf("p", 1);
  const std::unique_ptr<RkComponent> installed = componentOf("q", 3);
  param_test::FakeSource source;
  // One value for each outcome: c is not among the choices of mode and is rejected, n1 is stored,
  // the static text takes no value, and the setting of q is skipped because its component has
  // status 3.
  source.settings = {{"p", {{"mode", "c"}, {"name", "n1"}, {"info", "i"}}},
                     {"q", {{"other", "o"}}}};
  core_test::TempDir home;
  ParamManager manager(home.path());
  declare(manager, fresh.get(), R"(<settings>
      <setting id="mode" type="enum"><error-message>Pick a or b</error-message>
        <choice id="a"><name>A</name></choice><choice id="b"><name>B</name></choice></setting>
      <setting id="name" type="string"/>
      <setting id="info" type="static-text"/>
    </settings>)");
  declare(manager, installed.get(), R"(<settings><setting id="other" type="string"/></settings>)");

  core_test::LogTail log;
  manager.loadFromOptions();
  EXPECT_FALSE(manager.params[0]->isSet());
  EXPECT_EQ("n1", manager.params[1]->getValue());
  EXPECT_FALSE(manager.params[2]->isSet());
  EXPECT_FALSE(manager.params[3]->isSet());
  const std::string text = log.text();
  EXPECT_NE(std::string::npos,
            text.find("Warning: the value given for the setting p/mode was rejected. Pick a or b\n"))
      << text;
  // The enum gives no text of its own, so the declared message must not be followed by the
  // separator.
  EXPECT_EQ(std::string::npos, text.find("was rejected. Pick a or b - "));
  EXPECT_NE(std::string::npos,
            text.find("DEBUG: ParamLoader: skip of set read-only option: [q][other]=o"));

  // The web back end's own loader reads the count.
  ParamManager::ParamLoader loader(&source.settings);
  // Only the rejected mode counts as a failure. The static text and the skipped read-only setting
  // do not, and name is accepted on this second load too.
  manager.accept(loader);
  EXPECT_EQ(1, loader.failures);
}

TEST(ParamValues, CountsOfComponentsToConfigure) {
  const std::unique_ptr<RkComponent> fresh = componentOf("p", 1);
  const std::unique_ptr<RkComponent> installed = componentOf("q", 2);
  core_test::TempDir home;
  ParamManager manager(home.path());
  declare(manager, fresh.get(),
          R"(<settings><setting id="a" type="string"/><setting id="b" type="string"/></settings>)");
  declare(manager, installed.get(), R"(<settings><setting id="c" type="string"/></settings>)");
  // Only the component with status 1 is to be configured; the one with status 2 is left out. It
  // counts as configured once both a and b are set, not after the first.
  EXPECT_EQ(1, manager.countComponentsToConfigure());
  EXPECT_EQ(0, manager.countConfiguredComponents());
  manager.params[0]->setValue("x");
  EXPECT_EQ(0, manager.countConfiguredComponents());
  manager.params[1]->setValue("y");
  EXPECT_EQ(1, manager.countConfiguredComponents());

  // Both params of p go, and c, owned by q alone, stays. The count falls to 0 because q has status
  // 2.
  manager.dropParamsOf(fresh.get());
  ASSERT_EQ(1u, manager.params.size());
  EXPECT_EQ("c", manager.params[0]->id);
  EXPECT_EQ(0, manager.countComponentsToConfigure());
}

}  // namespace
