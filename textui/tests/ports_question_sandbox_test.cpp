// The FreeBSD ports configurator's question once the wizard has started:
// the wizard points the confirmation hook at its console, so the question
// about an undated ports tree is asked on the console and its answer typed
// there. Runs in the sandbox over the FreeBSD tool stand-ins and the
// generated FreeBSD update source.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "package_tools/freebsd_ports/freebsd_settings.h"
#include "package_tools/tests/bsd_ports_test_support.h"
#include "core/tests/test_support.h"
#include "messages/messages.h"
#include "services/options.h"
#include "textui/tests/console_fixture.h"
#include "textui/text_dialogs.h"
#include "textui/wizard_flow.h"

namespace {

using bsd_test::PortsSandbox;
using textui_test::FakeConsole;

class PortsQuestion : public PortsSandbox {
 protected:
  PortsQuestion() {
    Options::resetInstance();
    static char program[] = "zedeviduv_ozozirovi";
    static char* argv[] = {program, nullptr};
    Options::saveArguments(1, argv);
    Options::instance(home.path());
    runSettings.freeBsd.runMode = FreeBsdSettings::kTextUi;
  }
  ~PortsQuestion() override {
    setConfirmationHook(nullptr);
    Options::resetInstance();
    Options::saveArguments(0, nullptr);
  }

  core_test::TempDir home;
};

TEST_F(PortsQuestion, AnsweredOnTheConsoleOnceTheWizardRuns) {
  systemTree("/usr/ports", "");
  const std::string archive = manager.portsArchiveUrl;
  struct Row {
    const char* answer;
    std::string tarball;
  };
  const std::vector<Row> rows = {{"Yes", ""}, {"", archive}, {"yes\nNo", archive}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.answer);
    // "q" ends the wizard on its welcome page; the question reads on.
    FakeConsole console(std::string("q\n") + row.answer + "\n");
    textui::TextDlgMaker maker;
    textui::runWizard(maker);
    EXPECT_EQ(row.tarball, make()->ports_tarball());
    const std::string question = "\n" + Messages::getMessage("ports_dont_touch") + "\n";
    const std::string text = console.text();
    ASSERT_NE(text.find(question), std::string::npos) << text;
    EXPECT_NE(text.find("Type either Yes or No: \n [N]: ", text.find(question)), std::string::npos)
        << text;
    EXPECT_EQ(console.rest(), "");
  }
}

}  // namespace
