/*
 * Feeds small XML strings to Bootstrapper::parseActions and compares the resulting action list, or
 * the error raised, with expected text. The parse helper flattens both outcomes into strings, so
 * one table can hold good and malformed input. Other tests check the debug log line, what a copy
 * holds after its original is gone, and a null element. The last test runs parsed commands through
 * executeActions and reads a record file in a temporary directory to see which of them ran.
 */
#include <gtest/gtest.h>

#include <tinyxml.h>

#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "components/bootstrapper.h"
#include "core/tests/test_support.h"
#include "core/tinybind.h"

namespace {

// "sequence/stage/order/operation/command" of each action, in list order.
std::vector<std::string> described(const Bootstrapper::actions_t& actions) {
  std::vector<std::string> out;
  for (const Bootstrapper::Action* action : actions) {
    // The pointer form of the cast gives null for another kind of action, which then prints as "?"
    // in place of its command and does not end the test.
    const auto* command = dynamic_cast<const Bootstrapper::Action_ExecCmd*>(action);
    out.push_back(action->sequence + "/" + action->stage + "/" +
                  std::to_string(action->sequenceOrder) + "/" + action->operation + "/" +
                  (command ? command->execCmd : "?"));
  }
  return out;
}

// Parses a bootstrapper element; a failure gives its text instead.
struct Parsed {
  std::vector<std::string> actions;
  std::string failure;
};

Parsed parse(const std::string& xml) {
  TiXmlDocument document;
  document.Parse(xml.c_str());
  // A broken test string is reported here together with its text, so it is not mistaken for a
  // parseActions failure.
  EXPECT_FALSE(document.Error()) << xml;
  Bootstrapper bootstrapper;
  Parsed out;
  // The prefix written by each handler records which exception type arrived, so a case fails if
  // the right text comes with the wrong type.
  try {
    bootstrapper.parseActions(document.RootElement());
  } catch (const tinybind::err& e) {
    out.failure = "tinybind " + std::to_string(e.code) + ": " + e.text;
  } catch (const error& e) {
    out.failure = "error: " + e.getText();
  }
  // This runs after a caught failure too, so actions read before the malformed element are still
  // reported. The strings are built while bootstrapper is alive, because the list holds only
  // pointers.
  out.actions = described(bootstrapper.getActions());
  return out;
}

TEST(BootstrapperParseTest, ReadsActionElementsWithTheirDefaultsAndFailures) {
  struct Case {
    const char* what;
    std::string xml;
    std::vector<std::string> actions;
    std::string failure;
  };
  // Positions in the messages are those of the action element. "<bootstrapper>" takes 14 columns,
  // so an action right after it starts at column 15; a first action of 38 characters moves the
  // second to column 53. The order "010" gives 10, so a leading zero does not mean octal, and
  // 4294967296 is 2 to the power of 32.
  const Case cases[] = {
      {"only the required attributes",
       R"(<bootstrapper><action sequence="prep" exec-cmd="true"/></bootstrapper>)",
       {"prep/execute/0/install/true"}, ""},
      {"every attribute, signed orders, document order, other children passed over",
       "<bootstrapper><package name=\"boot\"/>"
       "<action sequence=\"post\" stage=\"commit\" sequence-order=\"+7\" operation=\"remove\""
       " exec-cmd=\"echo a &gt;&gt; /tmp/x\"/>"
       "<step/><action sequence=\"validate\" sequence-order=\"-5\" exec-cmd=\"b\"/>"
       "<action sequence=\"pkgs\" stage=\"rollback\" sequence-order=\"010\" exec-cmd=\"c\"/>"
       "</bootstrapper>",
       {"post/commit/7/remove/echo a >> /tmp/x", "validate/execute/-5/install/b",
        "pkgs/rollback/10/install/c"},
       ""},
      {"present but empty attributes are kept, an empty order is 0",
       R"(<bootstrapper><action sequence="" stage="" sequence-order="" operation="" exec-cmd=""/></bootstrapper>)",
       {"//0//"}, ""},
      {"no action at all", "<bootstrapper/>", {}, ""},
      {"missing exec-cmd",
       "<bootstrapper>\n  <action sequence=\"prep\"/></bootstrapper>",
       {}, "tinybind 1: There is no attribute 'exec-cmd' in element action (row:2 col:3)"},
      {"missing sequence",
       R"(<bootstrapper><action exec-cmd="true"/></bootstrapper>)",
       {}, "tinybind 1: There is no attribute 'sequence' in element action (row:1 col:15)"},
      {"an order that is not a number",
       R"(<bootstrapper><action sequence="prep" sequence-order="1x" exec-cmd="true"/></bootstrapper>)",
       {}, "error: Invalid number format.\n"},
      {"an order beyond 32 bits",
       R"(<bootstrapper><action sequence="prep" sequence-order="4294967296" exec-cmd="true"/></bootstrapper>)",
       {}, "error: Invalid number format.\n"},
      {"the actions before a malformed one are kept",
       R"(<bootstrapper><action sequence="prep" exec-cmd="a"/><action sequence="post"/></bootstrapper>)",
       {"prep/execute/0/install/a"},
       "tinybind 1: There is no attribute 'exec-cmd' in element action (row:1 col:53)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Parsed parsed = parse(c.xml);
    EXPECT_EQ(c.actions, parsed.actions);
    EXPECT_EQ(c.failure, parsed.failure);
  }
}

TEST(BootstrapperParseTest, LogsEachActionAtDebugLevel) {
  // The line must be missing at threshold 2 and present at 3, so both sides of the comparison
  // below are false in the first pass and true in the second.
  for (const int threshold : {2, 3}) {
    SCOPED_TRACE("file threshold " + std::to_string(threshold));
    const core_test::LogTail log;  // opens the scratch log first
    const core_test::FileThreshold saved(threshold);
    parse(R"(<bootstrapper><action sequence="prep" exec-cmd="true"/></bootstrapper>)");
    EXPECT_EQ(threshold >= 3,
              log.text().find(" add action sequence: prep, sequence_order:0, operation:install, "
                              "stage:execute, exec_cmd: true\n") != std::string::npos)
        << log.text();
  }
}

// Components are copied while the tree is built; the copies run the same
// actions, which outlive the bootstrapper they were read into.
TEST(BootstrapperParseTest, CopiesShareTheActions) {
  TiXmlDocument document;
  document.Parse(R"(<bootstrapper><action sequence="prep" exec-cmd="true"/></bootstrapper>)");
  Bootstrapper copy;
  Bootstrapper::actions_t before;
  {
    // The inner block destroys original before the checks, so the reads through copy below happen
    // when only the copy is left.
    Bootstrapper original;
    original.parseActions(document.RootElement());
    before = original.getActions();
    copy = original;
  }
  // A fatal check, because element 0 is read below.
  ASSERT_EQ(1u, before.size());
  // The lists hold pointers, so equality means the very same action objects, not actions with
  // equal contents.
  EXPECT_EQ(before, copy.getActions());
  EXPECT_EQ("prep", copy.getActions()[0]->sequence);
  Bootstrapper nothing;
  // A null element is accepted and adds nothing.
  nothing.parseActions(nullptr);
  EXPECT_TRUE(nothing.getActions().empty());
}

// Running a list: each command through the shell, in order, up to the first
// that fails.
TEST(BootstrapperRunTest, ExecuteActionsStopsAtTheFirstFailure) {
  struct Case {
    const char* what;
    std::vector<std::string> commands;  // "%" stands for the record file
    bool result;
    std::string recorded;
  };
  const Case cases[] = {
      {"all succeed", {"echo a >> %", "echo b >> %"}, true, "a\nb\n"},
      {"the second fails", {"echo a >> %", "echo b >> %; exit 3", "echo c >> %"}, false, "a\nb\n"},
      {"a command that is not found", {"no-such-command-zz", "echo c >> %"}, false, ""},
      {"an empty list", {}, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    core_test::TempDir dir;
    const std::string record = dir.path() + "/record";
    // Creating the file empty lets the cases in which no command writes compare with "".
    core_test::write_file(record, "");
    std::string xml = "<bootstrapper>";
    for (std::string command : c.commands) {
      // Each search starts again at the front, so the loop ends only if the record path itself
      // contains no "%".
      for (std::size_t at; (at = command.find('%')) != std::string::npos;) {
        command.replace(at, 1, record);
      }
      TiXmlElement action("action");
      action.SetAttribute("sequence", "prep");
      action.SetAttribute("exec-cmd", command.c_str());
      TiXmlPrinter printer;
      // Printing through TinyXML escapes the ">>" of the command, and the parse below turns it
      // back, so the shell gets the text as the table has it.
      action.Accept(&printer);
      xml += printer.CStr();
    }
    xml += "</bootstrapper>";
    TiXmlDocument document;
    document.Parse(xml.c_str());
    Bootstrapper bootstrapper;
    bootstrapper.parseActions(document.RootElement());
    ASSERT_EQ(c.commands.size(), bootstrapper.getActions().size());
    // In the second case "echo b" writes before "exit 3", so "b" is recorded although that command
    // fails; the missing "c" shows that the list stopped there.
    EXPECT_EQ(c.result, Bootstrapper::executeActions(bootstrapper.getActions()));
    EXPECT_EQ(c.recorded, core_test::read_file(record));
  }
}

}  // namespace
