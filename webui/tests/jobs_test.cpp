// The installation job and the self-upgrade job in-process, through the
// command loop: the job's start, its end and outcome, its console and log
// readers, cancel, error reports, what the loop refuses while a job exists,
// the restore of the configurator before each drop, and the self-upgrade's
// answers, restart and teardown.

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/error.h"
#include "components/component_manager.h"
#include "components/param_manager.h"
#include "core/exec_cmd.h"
#include "core/progress.h"
#include "core/start_report.h"
#include "core/tests/test_support.h"
#include "core/tests/time_factor.h"
#include "core/utils.h"
#include "core/xml_guard.h"
#include "error_reports/error_report.h"
#include "error_reports/feedback_allowed.h"
#include "installers/installer.h"
#include "loader/build_loader.h"
#include "loader/source_manager.h"
#include "log/log.h"
#include "messages/messages.h"
#include "micro_updates/micro_update_manager.h"
#include "packages/deb_package.h"
#include "packages/pkg_manager.h"
#include "packages/system_specific_configurator.h"
#include "services/factories.h"
#include "services/settings_file.h"
#include "sources/downloader.h"
#include "sources/source_url.h"
#include "webui/installation_job.h"
#include "webui/tests/backend_harness.h"
#include "webui/web_server.h"

namespace {

using backend_test::Answer;
using backend_test::Attributes;
using backend_test::BackendHarness;
using backend_test::settingState;
using core_test::LogTail;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What the scripted installer does, and what it saw.
struct Script {
  // The resolved package list (empty: nothing to install).
  cpkgs_t resolved;
  // Runs as the installation; returns or throws.
  std::function<void(Installer&)> install;
  std::atomic<int> installs{0};
  // Set once the installation has begun.
  std::atomic<bool> installing{false};
  std::atomic<int> configures{0};
  std::atomic<int> restores{0};
  std::atomic<int> deletions{0};
};

// Blocks until `release` is set, obeying cancellation when `cancellable`.
void waitFor(const std::atomic<bool>& release, bool cancellable) {
  while (!release.load()) {
    if (cancellable) Progress::checkCancel();
    std::this_thread::sleep_for(2ms);
  }
}

class ScriptedInstaller : public Installer {
 public:
  ScriptedInstaller(ComponentManager* components, std::shared_ptr<Script> script)
      : Installer(nullptr, components, nullptr, RunSettings()), script_(std::move(script)) {}
  const cpkgs_t& resolveAll() override {
    resolvedList = script_->resolved;
    return resolvedList;
  }
  void checkPackageSet(const std::vector<std::string>&) override {}
  void install(bool systemOnly) override {
    EXPECT_FALSE(systemOnly);
    ++script_->installs;
    script_->installing = true;
    if (script_->install) script_->install(*this);
  }

 private:
  std::shared_ptr<Script> script_;
};

// The configurator of the runs: records its configure and restore calls
// and makes the scripted installer.
class ScriptedConfigurator : public SystemSpecificConfigurator {
 public:
  explicit ScriptedConfigurator(std::shared_ptr<Script> script) : script_(std::move(script)) {}
  ~ScriptedConfigurator() override { ++script_->deletions; }
  void doReconfigure() override {}
  InstallerPtr createInstaller(ComponentManager* components) override {
    return makeInstaller<ScriptedInstaller>(components, script_);
  }

 protected:
  Package* findPackage(const std::string&) override { return nullptr; }
  void doConfigureSystem() override { ++script_->configures; }
  void doRestoreSystem() override { ++script_->restores; }

 private:
  std::shared_ptr<Script> script_;
};

class Jobs : public BackendHarness {
 protected:
  void SetUp() override {
    BackendHarness::SetUp();
    // The fixture's build asks for 200 MB in /opt: not this machine's
    // business.
    options_ = {"--no-space-check"};
    error_report_testing::setToolImage(
        "#!/bin/sh\n[ \"$1\" = install ] || exit 2\ncat >\"$REPORT_OUT.part\" && mv "
        "\"$REPORT_OUT.part\" \"$REPORT_OUT\"\n");
    error_report_testing::setConsentDirectory(consent_.path());
    core_test::write_file(consent_ / "feedback-enabled", "");
    setFeedbackAllowed(true);
    takeErrorReportText();
  }
  void TearDown() override {
    release_ = true;
    BackendHarness::TearDown();
    error_report_testing::setToolImage("");
    error_report_testing::setConsentDirectory("");
    setFeedbackAllowed(false);
    takeErrorReportText();
  }

  // Prepares, on the back end's thread, what a job needs, as the product
  // and component pages would: tarvo 9.3.0 of the fixture loaded (its
  // "base" selected), the parameters in the test's home, the scripted
  // configurator configured; then asks for the job's start, which the next
  // pass carries out before this call returns.
  Answer startJob() {
    const std::string settingsHome = home();
    std::shared_ptr<Script> script = script_;
    return probe([settingsHome, script](WebBackend& backend) {
      WebBackendState& state = backend.state();
      LogStream(1) << "a line before the job" << std::endl;
      state.catalogue->selectRelease("tarvo", "TARVO_9_3_0");
      state.components.reset(new ComponentManager);
      state.sources.reset(new SourceManager(&*state.repository, true));
      state.params.reset(new ParamManager(settingsHome));
      state.microUpdates.reset(
          new MicroUpdateManager(&*state.fetcher, &*state.components, state.settings));
      {
        BuildLoader loader(&*state.repository, &*state.components, &*state.fetcher, &*state.sources,
                           &*state.params, &state.buildDescriptions);
        state.catalogue->accept(loader);
        loader.commit();
        state.microUpdates->parseBuildUrls(loader.releaseBuilds);
      }
      // The fixture's builds do not ask for feedback; these runs do.
      setFeedbackAllowed(true);
      state.configurator.reset(new ScriptedConfigurator(script));
      state.configurator->configure();
      ComponentManager::CheckInstalled check(&*state.repository, state.configurator.get());
      state.components->accept(check);
      const ComponentManager::nodes_t& nodes = state.components->getTopNodes();
      state.components->selectAll(nodes.begin(), nodes.end(), true, "tarvo");
      state.startInstallation = true;
    });
  }

  // Until `done` (at most 20 s in the plain build).
  static bool within20s(const std::function<bool()>& done) {
    const auto limit = Clock::now() + core_test::time_bound(20s);
    while (!done()) {
      if (Clock::now() > limit) return false;
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }

  void awaitInstalling() {
    ASSERT_TRUE(within20s([this] { return script_->installing.load(); }))
        << "the installation did not begin";
  }

  // Starts the back end and a job whose installation waits for `release_`;
  // returns once it is installing.
  void startWaitingJob() {
    script_->resolved = {&package_};
    script_->install = [this](Installer&) { waitFor(release_, false); };
    start();
    ASSERT_FALSE(HasFatalFailure());
    startJob();
    awaitInstalling();
  }

  bool jobFinished() {
    bool finished = false;
    probe([&finished](WebBackend& backend) {
      finished = backend.state().installationJob && backend.state().installationJob->finished();
    });
    return finished;
  }
  void awaitJobEnd() {
    ASSERT_TRUE(within20s([this] { return jobFinished(); })) << "the job did not end";
  }

  // The console text of a progress answer.
  static std::string console(const Answer& answer) {
    TiXmlDocument document;
    tinybind::guardedParse(document, answer.text);
    const TiXmlElement* root = document.RootElement();
    const TiXmlElement* text = root ? root->FirstChildElement("console") : nullptr;
    return text != nullptr && text->GetText() != nullptr ? text->GetText() : "";
  }
  static bool hasChild(const Answer& answer, const char* name) {
    TiXmlDocument document;
    tinybind::guardedParse(document, answer.text);
    return document.RootElement() != nullptr &&
           document.RootElement()->FirstChildElement(name) != nullptr;
  }

  // A fresh back end whose job's installation does `failure`, run to the
  // job's end.
  void runFailingJob(const std::function<void()>& failure) {
    Options::resetInstance();
    script_ = std::make_shared<Script>();
    script_->resolved = {&package_};
    script_->install = [failure](Installer&) { failure(); };
    start();
    ASSERT_FALSE(HasFatalFailure());
    startJob();
    awaitJobEnd();
  }

  std::string reportPath() const { return consent_ / "report.txt"; }
  // Whether the error-report tool got a report within `limit`.
  bool reportSent(std::chrono::milliseconds limit) {
    const auto end = Clock::now() + core_test::time_bound(limit);
    while (Clock::now() < end) {
      if (core_test::lexists(reportPath())) return true;
      std::this_thread::sleep_for(10ms);
    }
    return core_test::lexists(reportPath());
  }

  core_test::TempDir consent_;
  core_test::ScopedEnv reportOut_{"REPORT_OUT", consent_ / "report.txt"};
  std::shared_ptr<Script> script_ = std::make_shared<Script>();
  std::atomic<bool> release_{false};
  const DebPackage package_{"zf-base", "1.0-2"};
};

TEST_F(Jobs, ASucceedingJobReportsItsEndOnceAndFreesTheLoop) {
  script_->resolved = {&package_};
  script_->install = [](Installer&) { LogStream(0) << "installing zf-base" << std::endl; };
  start();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(send("get_progress").attributes, (Attributes{{"status", "bad_page"}}));
  EXPECT_EQ(startJob().attributes, (Attributes{{"status", "ok"}}));
  EXPECT_EQ(send("get_current_page").page, "installation");
  awaitJobEnd();
  ASSERT_FALSE(HasFatalFailure());

  bool succeeded = false;
  bool asked = true;
  probe([&](WebBackend& backend) {
    succeeded = backend.state().installationJob->succeeded();
    asked = backend.state().installationJob->final_status_asked;
  });
  EXPECT_TRUE(succeeded);
  EXPECT_FALSE(asked);
  const Answer progress = send("get_progress");
  EXPECT_EQ(progress.attributes, (Attributes{{"status", "ok"}}));
  // No figures (the scripted installer reports none): the selected
  // release, by the job's outcome.
  EXPECT_NE(progress.text.find("<products finished=\"true\"><product id=\"tarvo\" name=\"Tarvo\" "
                               "action=\"install\" "
                               "version=\"9.3.0\"><progress percentage=\"0\" "
                               "status=\"completed\" /></product></products>"),
            std::string::npos)
      << progress.text;
  EXPECT_EQ(console(progress),
            "Installation started in background<br />\ninstalling zf-base<br />\n");
  probe([&](WebBackend& backend) { asked = backend.state().installationJob->final_status_asked; });
  EXPECT_TRUE(asked);
  EXPECT_EQ(script_->installs, 1);
  EXPECT_FALSE(reportSent(0ms));
  // The job stays until get_releases_list cleans up: clear refuses.
  EXPECT_EQ(send("clear").attributes, (Attributes{{"status", "bad_page"}}));
  EXPECT_EQ(send("clear").page, "installation");
  EXPECT_EQ(send("exit").attributes, (Attributes{{"status", "ok"}}));
  EXPECT_EQ(finish(), nullptr);
}

// Once the job has ended, its progress answer says so, and the forms of the
// pages before the installation (a browser gone Back to one of them) lead to
// the installation's page and its result instead of a refusal that calls
// the installation running. While it runs they are refused as before.
TEST_F(Jobs, AfterTheJobsEndTheFormsOfEarlierPagesLeadToItsResult) {
  startWaitingJob();
  ASSERT_FALSE(HasFatalFailure());
  const struct {
    const char* command;
    const char* children;
  } forms[] = {
      {"product_selection",
       "<products><product id=\"tarvo\" release_id=\"TARVO_9_3_0\"/></products>"},
      {"component_selection", "<products><product id=\"tarvo\"><components/></product></products>"},
      {"set_component_params", "<products><product id=\"tarvo\"><settings/></product></products>"},
      {"set_preferences", "<preferences/>"},
      {"set_locale", "<locale name=\"de_DE\"/>"},
  };
  const auto post = [this](const char* command, const char* children) {
    return sendDocument(std::string("<request><command value=\"") + command + "\"/>" + children +
                        "</request>");
  };
  const std::string locale = Messages::getLocale();
  EXPECT_EQ(send("get_progress").text.find("finished="), std::string::npos);
  for (const auto& form : forms) {
    SCOPED_TRACE(form.command);
    const Answer running = post(form.command, form.children);
    EXPECT_EQ(running.attribute("status"), "error");
    EXPECT_EQ(running.attribute("error_message"), "background installation task in progress\n");
  }
  release_ = true;
  awaitJobEnd();
  ASSERT_FALSE(HasFatalFailure());
  const Answer progress = send("get_progress");
  EXPECT_NE(progress.text.find("<products finished=\"true\">"), std::string::npos) << progress.text;
  for (const auto& form : forms) {
    SCOPED_TRACE(form.command);
    const Answer ended = post(form.command, form.children);
    EXPECT_EQ(ended.attributes, (Attributes{{"status", "bad_page"}}));
    EXPECT_EQ(ended.page, "installation");
  }
  EXPECT_EQ(Messages::getLocale(), locale);
  EXPECT_EQ(send("exit").attributes, (Attributes{{"status", "ok"}}));
  EXPECT_EQ(finish(), nullptr);
}

// The three readers of the console and the log.
TEST_F(Jobs, ConsoleAndLogReaders) {
  script_->resolved = {&package_};
  script_->install = [this](Installer&) {
    LogStream(0) << "first" << std::endl;
    waitFor(release_, false);
    LogStream(0) << std::string(300000, 'x');
  };
  start();
  ASSERT_FALSE(HasFatalFailure());
  startJob();
  // Delta twice: the second holds nothing new (wait for the job's first
  // line before the first read).
  const auto limit = Clock::now() + core_test::time_bound(10s);
  while (console(send("get_progress")).find("first") == std::string::npos) {
    ASSERT_LT(Clock::now(), limit);
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(console(send("get_progress_delta")), "\"\"");
  EXPECT_EQ(console(send("get_progress_delta")), "\"\"");
  const Answer whole = send("get_progress");
  EXPECT_EQ(console(whole), "Installation started in background<br />\nfirst<br />\n");
  EXPECT_EQ(send("get_progress_delta").attributes, (Attributes{{"status", "ok"}}));

  // The log since the job's start (read while it is short: the debug copies
  // of the large answers below would take it past the size asked for).
  const Answer log = send("get_log", {{"size", "1000000"}});
  TiXmlDocument document;
  tinybind::guardedParse(document, log.text);
  const TiXmlElement* text = document.RootElement()->FirstChildElement("log");
  ASSERT_NE(text, nullptr);
  const std::string logged = text->GetText();
  EXPECT_EQ(logged.find("a line before the job"), std::string::npos);
  EXPECT_EQ(logged.rfind("Installation started in background\n", 0), 0u) << logged.substr(0, 80);
  EXPECT_NE(logged.find("first\n"), std::string::npos);

  release_ = true;
  awaitJobEnd();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(console(send("get_progress_delta")), json_html_string(std::string(262144, 'x')));
  const std::string capture =
      "Installation started in background\nfirst\n" + std::string(300000, 'x');
  EXPECT_EQ(console(send("get_progress")), text_to_html(capture.substr(0, 262144)));

  const Answer bad = send("get_log", {{"size", "12x"}});
  EXPECT_EQ(bad.attribute("status"), "error");
}

// A failed job: its last console line is "Error: " and the report, and an
// error report goes out unless the failure is the empty selection (tag 1)
// or a cancellation; an RPM failure (tag 0) writes no "Error: " line.
TEST_F(Jobs, AFailedJobReportsItsErrorAsItsKindSays) {
  struct Row {
    const char* what;
    std::function<void()> failure;
    bool errorLine;
    bool report;
    std::string inReport;
  };
  const std::vector<Row> rows = {
      {"an error", [] { throw error(6, 1, 1, 2) << "package stage failed"; }, true, true,
       "package stage failed"},
      {"an RPM failure",
       [] {
         error failure(6, 1, 1, 2);
         failure.addTag(0) << "rpm failed";
         throw failure;
       },
       false, true, "rpm failed"},
      {"the default server's 404",
       [] {
         throw http_error(std::string(kDefaultUpdateSource) + "zf.rpm", 404) << "missing file";
       },
       true, true, Messages::getMessage("error_supp_need")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ::unlink(reportPath().c_str());
    runFailingJob(row.failure);
    ASSERT_FALSE(HasFatalFailure());
    const std::string text = console(send("get_progress"));
    const std::size_t errorAt = text.rfind("Error: ");
    EXPECT_EQ(errorAt != std::string::npos, row.errorLine) << text;
    EXPECT_EQ(reportSent(row.report ? 10000ms : 300ms), row.report);
    if (row.report) {
      EXPECT_NE(core_test::read_file(reportPath()).find(row.inReport), std::string::npos);
    }
    send("exit");
    EXPECT_EQ(finish(), nullptr);
  }
}

// The values typed on the parameters page outlive the installation they
// were typed for. After an installation that failed, with or without a
// kernel among its packages (which the web job installs like any other
// package, "--allow-kernel-install" being the command line's rule), a new
// choice of the product over the script-package source offers them again:
// the plain ones as values, the secrets as stored (never in the answer); a
// form that leaves the secrets empty starts the next installation with them.
TEST_F(Jobs, TypedParameterValuesOutliveAFailedInstallation) {
  const DebPackage kernel("kernel", "2.6.18-1");
  struct Row {
    const char* what;
    cpkgs_t resolved;
    int installs;  // after both jobs
  };
  const std::vector<Row> rows = {
      {"failed in the package stage, a kernel among the packages", {&package_, &kernel}, 2},
      {"failed in the package stage", {&package_}, 2},
  };
  const std::string choice =
      "<products><product id=\"tarvo\" release_id=\"TARVO_1_0\" installation_type=\"Typical\" "
      "customize=\"false\"/></products>";
  const auto values = [](const std::string& password, const std::string& key) {
    return "<products><product id=\"tarvo\"><settings>"
           "<setting id=\"webroot\" value=\"/srv/typed\"/>"
           "<setting id=\"admin_email\" value=\"typed@web.test\"/>"
           "<setting id=\"admin_password\" value=\"" +
           password + "\"/><setting id=\"api_key\" value=\"" + key +
           "\"/><setting id=\"use_ssl\" value=\"\"/></settings></product></products>";
  };
  const auto post = [this](const char* command, const std::string& children) {
    return sendDocument(std::string("<request><command value=\"") + command + "\"/>" + children +
                        "</request>");
  };
  // A copy of the source whose product's parameter file lies in the test's
  // home: the jobs export the parameters before they install.
  const std::string copy = home() + "/script-source";
  ASSERT_EQ(std::system(("cp -r " + std::string(ZIRADIZI_SCRIPT_SOURCE) + " " + copy +
                         " && sed -i 's|/usr/local/zf/etc/params|" + home() + "/zf/params|' " +
                         copy + "/tarvo/1.0/debian-i386.build.inf3")
                            .c_str()),
            0);
  source_ = copy + "/products.inf3";
  options_ = {"--no-space-check", "--override-os-arch", "i686"};
  installComponentSettingsSource();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Options::resetInstance();
    script_ = std::make_shared<Script>();
    script_->resolved = row.resolved;
    script_->install = [](Installer&) { throw error(6, 1, 1, 2) << "package stage failed"; };
    std::shared_ptr<Script> script = script_;
    const ConfiguratorMaker previous =
        setConfiguratorMaker([script] { return new ScriptedConfigurator(script); });
    start();
    ASSERT_FALSE(HasFatalFailure());
    const std::string settingsHome = home();
    probe([settingsHome](WebBackend& backend) { backend.state().settingsHome = settingsHome; });

    EXPECT_EQ(post("product_selection", choice).attribute("status"), "ok");
    EXPECT_EQ(send("get_current_page").page, "params");
    EXPECT_EQ(post("set_component_params", values("Typed-Pw-123", "TypedKey9")).attribute("status"),
              "ok");
    awaitJobEnd();
    ASSERT_FALSE(HasFatalFailure());
    // The browser sees the end, then goes back to the summary, which
    // clears the ended run away, and chooses the product again.
    EXPECT_NE(send("get_progress").text.find("<products finished=\"true\">"), std::string::npos);
    EXPECT_EQ(send("get_releases_list").attribute("status"), "ok");
    EXPECT_EQ(post("product_selection", choice).attribute("status"), "ok");
    EXPECT_EQ(send("get_current_page").page, "params");
    const Answer offered = send("get_components_settings");
    EXPECT_EQ(settingState(offered.text, "webroot"), "/srv/typed||");
    EXPECT_EQ(settingState(offered.text, "admin_email"), "typed@web.test||");
    EXPECT_EQ(settingState(offered.text, "use_ssl"), "false||");
    EXPECT_EQ(settingState(offered.text, "admin_password"), "|true|");
    EXPECT_EQ(settingState(offered.text, "api_key"), "|true|");
    for (const char* secret : {"Typed-Pw-123", "TypedKey9"}) {
      EXPECT_EQ(offered.text.find(secret), std::string::npos) << secret;
    }
    const Answer again = post("set_component_params", values("", ""));
    EXPECT_EQ(again.attribute("status"), "ok") << again.text;
    EXPECT_EQ(send("get_current_page").page, "installation");
    awaitJobEnd();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(script_->installs, row.installs);
    EXPECT_EQ(send("exit").attributes, (Attributes{{"status", "ok"}}));
    EXPECT_EQ(finish(), nullptr);
    setConfiguratorMaker(previous);
  }
  // The secure key was kept in memory only.
  EXPECT_EQ(core_test::read_file(home() + "/.ziradizi/options.ini").find("TypedKey9"),
            std::string::npos);
}

TEST_F(Jobs, NothingLeftToInstallFailsWithoutAReport) {
  start();
  ASSERT_FALSE(HasFatalFailure());
  startJob();
  awaitJobEnd();
  ASSERT_FALSE(HasFatalFailure());
  const std::string text = console(send("get_progress"));
  EXPECT_NE(
      text.find(text_to_html("Error: " + Messages::getMessage("components_allready_installed"))),
      std::string::npos)
      << text;
  bool succeeded = true;
  probe([&](WebBackend& backend) { succeeded = backend.state().installationJob->succeeded(); });
  EXPECT_FALSE(succeeded);
  EXPECT_EQ(script_->installs, 0);
  EXPECT_FALSE(reportSent(300ms));
}

TEST_F(Jobs, AnythingElseThrownStillEndsTheJob) {
  struct Row {
    const char* what;
    std::function<void()> failure;
    std::string line;
  };
  const std::vector<Row> rows = {
      {"std::exception", [] { throw std::runtime_error("thread trouble"); },
       "Unexpected exception caught\n"},
      {"unhappy", [] { throw PkgManager::unhappy(); }, "Unexpected 'unhappy' exception caught\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    LogTail log;
    runFailingJob(row.failure);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_NE(log.text().find(row.line), std::string::npos);
    send("exit");
    EXPECT_EQ(finish(), nullptr);
  }
}

// The job's end reaches the shared status record and the loop in one step:
// a monitor that finds the record finished finds the job ended, and one
// that finds the job ended finds the record finished, however long the
// step takes (the hook holds the job inside it).
TEST_F(Jobs, TheStatusRecordAndTheLoopLearnTheJobsEndAtOnce) {
  struct Row {
    const char* what;
    std::function<void()> install;
    std::uint8_t failed;
  };
  const std::vector<Row> rows = {
      {"a job that succeeds", [] {}, 0},
      {"a job that fails", [] { throw error(4, 1, 1, 2) << "it broke"; }, 1},
  };
  installation_job_seam::setEndHook([] { std::this_thread::sleep_for(300ms); });
  struct HookReset {
    ~HookReset() { installation_job_seam::setEndHook(nullptr); }
  } hookReset;
  const auto record = [] {
    StatusShm shm;
    return shm.record();
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Options::resetInstance();
    script_ = std::make_shared<Script>();
    script_->resolved = {&package_};
    script_->install = [&row](Installer&) { row.install(); };
    start();
    ASSERT_FALSE(HasFatalFailure());
    startJob();
    awaitInstalling();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(within20s([&] {
      const bool jobEnded = jobFinished();
      if (jobEnded) {
        EXPECT_EQ(record().finished, 1) << "the loop saw the job's end before the record did";
        return true;
      }
      const StatusRecord before = record();
      if (before.finished != 0) {
        EXPECT_TRUE(jobFinished()) << "the record said finished while the job ran";
        return true;
      }
      return false;
    })) << "the job did not end";
    awaitJobEnd();
    EXPECT_EQ(record().failed, row.failed);
    send("exit");
    EXPECT_EQ(finish(), nullptr);
  }
}

// cancel answers as soon as the job has ended; a job that does not end is
// answered "not_canceled_yet" once the wait is over.
TEST_F(Jobs, CancelAnswersOnTheJobsEnd) {
  EXPECT_EQ(script_->installs, 0);
  script_->resolved = {&package_};
  script_->install = [this](Installer&) { waitFor(release_, true); };
  start();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(send("cancel").attributes, (Attributes{{"status", "bad_page"}}));
  startJob();
  awaitInstalling();
  const auto begin = Clock::now();
  EXPECT_EQ(send("cancel").attributes, (Attributes{{"status", "ok"}}));
  EXPECT_LT(Clock::now() - begin, core_test::time_bound(1s));
  EXPECT_TRUE(Progress::isCancelled());
  const std::string text = console(send("get_progress"));
  EXPECT_NE(text.find("Error: "), std::string::npos) << text;
  EXPECT_EQ(Progress::cancelState(), Progress::kCancelNone);
  EXPECT_FALSE(reportSent(300ms));
}

TEST_F(Jobs, ACancelThatTheJobIgnoresIsAnsweredAfterTheWait) {
  startWaitingJob();
  ASSERT_FALSE(HasFatalFailure());
  const auto begin = Clock::now();
  const Answer answer = send("cancel");
  const auto waited = Clock::now() - begin;
  EXPECT_EQ(answer.attributes,
            (Attributes{{"status", "error"},
                        {"error_message", Messages::getMessage("not_canceled_yet")},
                        {"error_class", "user"}}));
  EXPECT_GE(waited, 2s);
  EXPECT_LT(waited, 2s + core_test::time_bound(2s));
  // The job runs on; exit is refused meanwhile.
  EXPECT_EQ(send("exit").attributes,
            (Attributes{{"status", "error"},
                        {"error_message", "Unable to exit now. Background job is active"},
                        {"error_class", "user"}}));
  release_ = true;
  awaitJobEnd();
}

// While the job runs the inactivity time-out is ignored; once it has
// ended the next time-out ends the back end.
TEST_F(Jobs, TheTimeOutWaitsForAnUnfinishedJob) {
  script_->resolved = {&package_};
  script_->install = [this](Installer&) { waitFor(release_, false); };
  WebBackendSettings settings = this->settings();
  settings.transport.waitTimeout = 2s;
  start(settings);
  ASSERT_FALSE(HasFatalFailure());
  startJob();
  std::this_thread::sleep_for(3s);
  EXPECT_TRUE(running());
  EXPECT_EQ(send("get_current_page").page, "installation");
  release_ = true;
  const std::exception_ptr failure = finish(20s);
  ASSERT_NE(failure, nullptr);
  EXPECT_THROW(std::rethrow_exception(failure), WebUiTransport::timeout);
  EXPECT_EQ(calls_->serverStops, 1);
  EXPECT_FALSE(core_test::lexists(socketPath()));
}

// A job that cannot start is recorded and answered; the request to start
// is consumed.
TEST_F(Jobs, AJobThatCannotStartIsRecordedAndAnswered) {
  start();
  ASSERT_FALSE(HasFatalFailure());
  // No installer: the configurator makes none and the tree is empty.
  const Answer answer = probe([](WebBackend& backend) {
    WebBackendState& state = backend.state();
    state.components.reset(new ComponentManager);
    state.startInstallation = true;
  });
  EXPECT_EQ(answer.attribute("status"), "error");
  EXPECT_EQ(answer.attribute("error_message"), Messages::getMessage("err_binf3_nocomps2") + "\n");
  bool job = true;
  bool startRequested = true;
  std::string failure;
  probe([&](WebBackend& backend) {
    job = static_cast<bool>(backend.state().installationJob);
    startRequested = backend.state().startInstallation;
    failure = backend.state().failure.getText();
  });
  EXPECT_FALSE(job);
  EXPECT_FALSE(startRequested);
  EXPECT_EQ(failure, answer.attribute("error_message"));
  EXPECT_EQ(send("get_current_page").page, "releases");
}

// Each configurator is restored before it is dropped, and the one held at
// the end is restored then; with "--skip-cleanup" none ever is.
TEST_F(Jobs, TheConfiguratorIsRestoredBeforeEachDrop) {
  for (const bool skipCleanup : {false, true}) {
    SCOPED_TRACE(skipCleanup ? "skip-cleanup" : "restore");
    Options::resetInstance();
    buildOptions(skipCleanup ? std::vector<std::string>{"--skip-cleanup"}
                             : std::vector<std::string>{});
    auto first = std::make_shared<Script>();
    auto second = std::make_shared<Script>();
    start();
    ASSERT_FALSE(HasFatalFailure());
    const auto hold = [this](std::shared_ptr<Script> script) {
      probe([script](WebBackend& backend) {
        backend.state().configurator.reset(new ScriptedConfigurator(script));
        backend.state().configurator->configure();
      });
    };
    hold(first);
    send("clear");
    EXPECT_EQ(first->restores, skipCleanup ? 0 : 1);
    EXPECT_EQ(first->deletions, 1);
    hold(second);
    EXPECT_EQ(second->restores, 0);
    send("exit");
    EXPECT_EQ(finish(), nullptr);
    EXPECT_EQ(second->configures, 1);
    EXPECT_EQ(second->restores, skipCleanup ? 0 : 1);
    EXPECT_EQ(second->deletions, 1);
  }
}

// A termination signal during the job whose request the job's command takes
// before the back end's wait has looked at it (the wait's thread was slow to
// run after the handler). The wait still ends the run; the job, stopping
// already, runs its roll-back command in the cancelled run to its end, and
// the back end ends once it has.
class SignalledJobs : public Jobs {
 protected:
  void SetUp() override {
    Jobs::SetUp();
    struct sigaction action {};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &oldAction_), 0);
  }
  void TearDown() override {
    Jobs::TearDown();
    ::sigaction(SIGUSR1, &oldAction_, nullptr);
    Progress::resetCancel();
  }

  // Starts the back end and the job, whose installation is `install`, and
  // makes the signal's request once the installation has begun.
  void startSignalledJob(std::function<void(Installer&)> install) {
    script_->resolved = {&package_};
    script_->install = std::move(install);
    start();
    ASSERT_FALSE(HasFatalFailure());
    probe([this](WebBackend&) { backendThread_ = ::pthread_self(); });
    startJob();
    awaitInstalling();
    ASSERT_FALSE(HasFatalFailure());
    Progress::requestCancel(SIGTERM);
  }
  // The back end's wait wakes (EINTR), late.
  void wakeTheWait() { ASSERT_EQ(::pthread_kill(backendThread_, SIGUSR1), 0); }


  struct sigaction oldAction_ {};
  pthread_t backendThread_{};
  core_test::TempDir marks_;
};

TEST_F(SignalledJobs, TheRollBackOfAJobThatTookTheRequestRunsToItsEnd) {
  const std::string rolledBack = marks_ / "rolled-back";
  std::atomic<bool> taken{false};
  std::atomic<bool> rollbackStopped{false};
  startSignalledJob([&](Installer&) {
    // The installation's command takes the request and stops.
    EXPECT_TRUE(within20s([] { return Progress::cancelState() == Progress::kCancelRequested; }));
    taken = Progress::takeCancelRequest();
    // The back end's wait stops the run meanwhile.
    EXPECT_TRUE(within20s([] { return Progress::cancelState() != Progress::kCancelTaken; }));
    // The roll-back runs as a command of the cancelled run.
    try {
      executeCommand(("sleep 0.5 && touch " + rolledBack).c_str(), false, true, nullptr);
    } catch (const error&) {
      rollbackStopped = true;
    }
    throw error(4, 2, 0, 2) << "the installation's command was stopped";
  });
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(within20s([&taken] { return taken.load(); }));
  wakeTheWait();
  expectUserCancel(finish(20s));
  EXPECT_FALSE(rollbackStopped);
  EXPECT_TRUE(core_test::lexists(rolledBack));
  EXPECT_TRUE(Progress::isCancelled());
}

// The job's command took the request and the job's checkpoint stopped the
// run before the back end's wait woke: the signal ends the back end all the
// same, instead of leaving it serving.
TEST_F(SignalledJobs, TheBackEndEndsWhenTheJobStoppedTheRunFirst) {
  std::atomic<bool> stopped{false};
  startSignalledJob([&](Installer&) {
    EXPECT_TRUE(within20s([] { return Progress::cancelState() == Progress::kCancelRequested; }));
    Progress::takeCancelRequest();
    stopped = true;
    Progress::checkCancel();
  });
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(within20s([&stopped] { return stopped.load(); }));
  ASSERT_TRUE(within20s([] { return Progress::isCancelled(); }));
  wakeTheWait();
  expectUserCancel(finish(5s));
}

// ---- The self-upgrade job

class SelfUpgradeJobs : public BackendHarness {
 protected:
  // A copy of the fixture source whose catalogue demands version 3.10.2.
  void SetUp() override {
    BackendHarness::SetUp();
    std::filesystem::copy(ZIRADIZI_FIXTURE_SOURCE, newer_.path(),
                          std::filesystem::copy_options::recursive);
    const std::string catalogue = newer_ / "products.inf3";
    std::string text = core_test::read_file(catalogue);
    text.replace(text.find("<vendors>"), 9, "<vendors><required_ziradizi version=\"3.10.2\"/>");
    core_test::write_file(catalogue, text);
    source_ = newer_.path() + "/";
  }
  void TearDown() override {
    release_ = true;
    BackendHarness::TearDown();
  }

  // Settings whose download waits for `release_`, then does `outcome`.
  WebBackendSettings downloading(std::function<void()> outcome) {
    WebBackendSettings settings = this->settings();
    settings.downloadNewVersion = [this, outcome](const SourceUrl& source) {
      downloadedFrom_ = source.str();
      while (!release_.load()) std::this_thread::sleep_for(2ms);
      outcome();
    };
    return settings;
  }

  core_test::TempDir newer_;
  std::atomic<bool> release_{false};
  std::string downloadedFrom_;
};

TEST_F(SelfUpgradeJobs, CommandsWaitForTheDownloadThenTheInstallerRestarts) {
  core_test::ScopedEnv secret("WEB_SECRET", "abcdefghijabcdefghij");
  WebBackendSettings settings = downloading([] {});
  // The restart function returns here, so the back end goes on; the
  // time-out ends it.
  settings.transport.waitTimeout = 3s;
  // The product's web-server start, with a child that waits for its end.
  settings.startWebServer = [this](int& pid) {
    startWebServer(
        pid,
        [](int startReport) {
          start_report::reportListening(startReport, ::getpid());
          for (;;) ::pause();
          return 0;
        },
        core_test::time_bound(10s));
    std::lock_guard<std::mutex> lock(calls_->mutex);
    ++calls_->serverStarts;
  };
  settings.stopWebServer = [this](const int& pid) {
    stopWebServer(pid);
    std::lock_guard<std::mutex> lock(calls_->mutex);
    if (pid > 0) ++calls_->serverStops;
  };
  start(settings);
  ASSERT_FALSE(HasFatalFailure());

  EXPECT_EQ(send("get_current_page").attributes, (Attributes{{"status", "prepare_self_upgrade"}}));
  // The web server started before the first pass.
  EXPECT_EQ(std::getenv("WEB_SECRET"), nullptr) << "the secret left the back end's environment";
  EXPECT_EQ(send("set_locale").attributes, (Attributes{{"status", "ok"}}));
  EXPECT_EQ(send("exit").attributes, (Attributes{{"status", "prepare_self_upgrade"}}));
  EXPECT_EQ(send("get_releases_list", {{"session_id", "s7"}}).attributes,
            (Attributes{{"status", "prepare_self_upgrade"}}));
  EXPECT_EQ(std::getenv("RK_WEB_UI_SESSION_ID"), nullptr) << "not while the download runs";
  release_ = true;
  // The download ends; the next command gets start_self_upgrade.
  const auto limit = Clock::now() + core_test::time_bound(10s);
  Answer answer;
  do {
    answer = send("get_current_page");
    ASSERT_LT(Clock::now(), limit);
  } while (answer.attribute("status") == "prepare_self_upgrade");
  EXPECT_EQ(answer.attributes, (Attributes{{"status", "start_self_upgrade"}}));
  // The restart follows the answer; the time-out then ends the back end.
  const std::exception_ptr end = finish(20s);
  ASSERT_NE(end, nullptr);
  EXPECT_THROW(std::rethrow_exception(end), WebUiTransport::timeout);

  std::lock_guard<std::mutex> lock(calls_->mutex);
  ASSERT_EQ(calls_->restarts.size(), 1u);
  const std::vector<std::string>& argv = calls_->restarts[0];
  const auto at = [&argv](const std::string& word) {
    return std::find(argv.begin(), argv.end(), word) - argv.begin();
  };
  const long size = static_cast<long>(argv.size());
  ASSERT_LT(at("--source") + 1, size);
  EXPECT_EQ(argv[at("--source") + 1], source_);
  ASSERT_LT(at("--target") + 1, size);
  EXPECT_EQ(argv[at("--target") + 1], target_.path());
  EXPECT_LT(at("--disable-browser"), size);
  ASSERT_LT(at("--set-user-interaction-mode") + 1, size);
  EXPECT_EQ(argv[at("--set-user-interaction-mode") + 1], "webUI");
  EXPECT_EQ(calls_->restartSession, "s7");
  EXPECT_EQ(calls_->restartSecret, "abcdefghijabcdefghij");
  EXPECT_EQ(calls_->serverStops, 1) << "the web server was stopped before the restart, once";
  EXPECT_EQ(downloadedFrom_, source_);
}

// A failed download answers every command but set_locale with its error,
// for good; the failure's kind gives the class.
TEST_F(SelfUpgradeJobs, AFailedDownloadIsFinal) {
  const std::string failed = Messages::getMessage("err_self_upgrade_failed");
  struct Row {
    const char* what;
    std::function<void()> outcome;
    std::string message;
    std::string errorClass;
  };
  const std::vector<Row> rows = {
      {"an error", [] { throw error(1, 2, 1, 2) << "no such file"; }, "no such file\n",
       "repository"},
      {"std::exception", [] { throw std::runtime_error("bad alloc"); }, "bad alloc", "system"},
      {"anything else", [] { throw 3; }, "Unexpected exception caught", "internal"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Options::resetInstance();
    release_ = true;
    WebBackendSettings settings = downloading(row.outcome);
    settings.transport.waitTimeout = 3s;
    start(settings);
    ASSERT_FALSE(HasFatalFailure());
    const auto limit = Clock::now() + core_test::time_bound(10s);
    Answer answer;
    do {
      answer = send("get_current_page");
      ASSERT_LT(Clock::now(), limit);
    } while (answer.attribute("status") == "prepare_self_upgrade");
    const Attributes expected = {{"status", "error"},
                                 {"error_message", failed + row.message},
                                 {"error_class", row.errorClass}};
    EXPECT_EQ(answer.attributes, expected);
    EXPECT_EQ(send("exit").attributes, expected);
    EXPECT_EQ(send("set_locale").attributes, (Attributes{{"status", "ok"}}));
    // Only the time-out ends it.
    const std::exception_ptr end = finish(10s);
    EXPECT_NE(end, nullptr);
  }
}

// A teardown while the download runs stops it and joins its thread.
TEST_F(SelfUpgradeJobs, TheTeardownJoinsARunningDownload) {
  std::atomic<bool> stopped{false};
  WebBackendSettings settings = this->settings();
  settings.transport.waitTimeout = 1s;
  settings.downloadNewVersion = [&stopped](const SourceUrl&) {
    while (Progress::cancelState() == Progress::kCancelNone) std::this_thread::sleep_for(2ms);
    std::this_thread::sleep_for(50ms);
    stopped = true;
    Progress::checkCancel();
  };
  start(settings);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(send("get_current_page").attribute("status"), "prepare_self_upgrade");
  const std::exception_ptr end = finish(10s);
  EXPECT_NE(end, nullptr);
  EXPECT_TRUE(stopped);
  EXPECT_EQ(Progress::cancelState(), Progress::kCancelNone);
}

}  // namespace
