// A scripted container agent for the tests: it plays a scenario over the
// agent's two pipe ends (requests in, answers out) and records every request
// exactly. The unit tests run it on a thread of their own over the packet
// gate's two-descriptor seam; the stand-in agent of the system tests
// (tests/tools/zbagent/) runs one session per hand-over.
//
// Scenario format, a small XML file:
//
//   <scenario device="file" handover="0">
//     <greeting>&lt;packet&gt;&lt;data&gt;&lt;hello/&gt;&lt;/data&gt;&lt;/packet&gt;</greeting>
//     <answer op="get_version">...</answer>
//     <answer op="get_info" name="zf-a">...</answer>
//     <answer op="list-node">...</answer>
//     <answer op="list-container">...</answer>
//     <answer op="install" action="silent"/>
//   </scenario>
//
// `device` ("file", "absent", "directory") and `handover` ("0" or an errno
// name such as "EPERM") concern the stand-in only. Each request chooses its
// answers by its contents: "get_version", "get_info" (an answer with the
// request's package name first, else one without a name), "list-node",
// "list-container" (a list request with a "veid"), "install" (anything
// else under "pkgm"). A list of answers per op is used in order; the last
// one repeats. A request without an answer gets an agent error naming the
// op. The greeting and every answer take an `action`:
//   send (default)  the text, "{id}" replaced by the request's id, then NUL;
//   raw             the text's bytes with \xNN escapes, nothing appended;
//   split           the packet in pieces of `size` bytes, with short pauses;
//   with-next       the packet and the next answer element of the document
//                   (id + 1) in one write; that element is then spent;
//   oversize        `size` bytes of "x" without a NUL;
//   nest            `size` nested elements inside "data";
//   silent          no answer; requests are still read and recorded;
//   close-answer    closes the answer pipe;
//   close-request   closes the request pipe unread, then sends the text (if
//                   any): the next request cannot be written;
//   exit            ends the session (the stand-in process ends).

#ifndef ZIRADIZI_PACKAGE_TOOLS_TESTS_SCRIPTED_AGENT_H
#define ZIRADIZI_PACKAGE_TOOLS_TESTS_SCRIPTED_AGENT_H

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zbagent_test {

struct Action {
  std::string kind = "send";
  std::string text;
  std::size_t size = 0;
  std::string name;  // get_info: the package name it answers
  std::string op;
};

struct Scenario {
  std::string device = "file";
  std::string handover = "0";
  Action greeting;
  // Every answer element in document order.
  std::vector<Action> answers;

  // Reads the format above; a malformed scenario throws std::runtime_error.
  static Scenario parse(const std::string& xml);
};

// One request as it arrived: its text (without the NUL) and whether the NUL
// came before the end of the pipe.
struct Request {
  std::string text;
  bool terminated = false;
};

// The op a request asks for (see the format above), and for "get_info" the
// package name in `name`.
std::string requestOp(const std::string& request, std::string* name = nullptr);

// The bytes of a text with \xNN escapes decoded.
std::string unescape(const std::string& text);

class ScriptedAgent {
 public:
  explicit ScriptedAgent(Scenario scenario);
  // Stops the session (whatever it waits for) and closes its ends.
  ~ScriptedAgent();
  ScriptedAgent(const ScriptedAgent&) = delete;
  ScriptedAgent& operator=(const ScriptedAgent&) = delete;

  // Plays the scenario on a thread over the agent's ends, which it takes
  // over: requests come from `requestRead`, answers go to `answerWrite`.
  void start(int requestRead, int answerWrite);
  // Plays on the calling thread until the session ends.
  void run(int requestRead, int answerWrite);
  // Called with each request as it is recorded (the stand-in writes it out).
  std::function<void(std::size_t index, const Request&)> onRequest;
  // Called once when the request pipe reached its end.
  std::function<void()> onEndOfFile;

  std::vector<Request> requests() const;
  bool sawEndOfFile() const;
  // Waits until `count` requests are recorded or the limit passes (the
  // limit of the plain build, multiplied by the build's time factor).
  bool waitForRequests(std::size_t count, std::chrono::milliseconds limit) const;
  // Waits until the request pipe reached its end or the limit passes (as
  // above).
  bool waitForEndOfFile(std::chrono::milliseconds limit) const;
  // Whether the session ended with the "exit" action.
  bool exited() const { return exited_; }

 private:
  void play(int requestRead, int answerWrite);
  // Returns false when the session must end.
  bool perform(const Action& action, int id, int& requestRead, int& answerWrite);
  const Action* choose(const std::string& request);

  Scenario scenario_;
  std::map<std::string, std::size_t> used_;  // answers used per op key
  std::vector<bool> spent_;
  int stopPipe_[2] = {-1, -1};
  std::thread thread_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Request> requests_;
  bool endOfFile_ = false;
  bool exited_ = false;
};

}  // namespace zbagent_test

#endif
