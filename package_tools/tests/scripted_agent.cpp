/*
 * Plays the agent's side of a packet conversation over two descriptors, following an XML scenario.
 * Scenario::parse yields a greeting and a list of answers; play performs the greeting, then cuts
 * the input into NUL-terminated requests, records each one, has choose pick an answer and has
 * perform carry it out. It goes on until an action ends it, the input ends or the agent is
 * stopped. start does this on a thread of its own, run on the caller's. The mutex covers the
 * record that other threads read, and a byte in the stop pipe ends every wait in poll.
 */
#include "package_tools/tests/scripted_agent.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include <tinyxml.h>

#include "core/sigpipe_block.h"
#include "core/tests/time_factor.h"
#include "core/xml_guard.h"

namespace zbagent_test {

namespace {

// The fallback stands in only for a missing attribute; one that is present but empty gives an
// empty string.
std::string attribute(const TiXmlElement& element, const char* name, const char* fallback = "") {
  const char* value = element.Attribute(name);
  return value != nullptr ? value : fallback;
}

Action readAction(const TiXmlElement& element) {
  Action action;
  action.kind = attribute(element, "action", "send");
  // Must agree with the branches of perform. An unknown kind throws while the scenario is parsed,
  // so a typing error does not turn into a silent agent.
  static const char* const kKinds[] = {"send",   "raw",  "split",  "with-next",     "oversize",
                                       "nest",   "silent", "close-answer", "close-request", "exit"};
  if (std::find(std::begin(kKinds), std::end(kKinds), action.kind) == std::end(kKinds)) {
    throw std::runtime_error("unknown action " + action.kind);
  }
  // GetText returns null for an element without text, and a std::string must not be built from
  // null.
  const char* text = element.GetText();
  action.text = text != nullptr ? text : "";
  // Its meaning depends on the kind: piece length for split, byte count for oversize, depth for
  // nest. A value that is no number gives 0.
  action.size = std::strtoul(attribute(element, "size", "0").c_str(), nullptr, 10);
  action.name = attribute(element, "name");
  action.op = attribute(element, "op");
  return action;
}

void replaceId(std::string& text, int id) {
  const std::string number = std::to_string(id);
  for (std::size_t at = text.find("{id}"); at != std::string::npos; at = text.find("{id}", at)) {
    text.replace(at, 4, number);
    // Goes on behind the inserted number, so text already replaced is not searched again.
    at += number.size();
  }
}

// Gives an empty string when either mark is missing. The closing mark is looked for only behind
// the opening one, since they can share characters: with id=" and " the text id="7" gives 7.
std::string between(const std::string& text, const std::string& open, const std::string& close) {
  const std::size_t from = text.find(open);
  if (from == std::string::npos) return std::string();
  const std::size_t start = from + open.size();
  const std::size_t end = text.find(close, start);
  return end == std::string::npos ? std::string() : text.substr(start, end - start);
}

// Setting the descriptor to -1 makes a second call do nothing, so play can close both at its end
// even if an action has closed one before. Closing the same number twice could hit a descriptor
// opened in between.
void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

Scenario Scenario::parse(const std::string& xml) {
  TiXmlDocument document;
  const tinybind::ParseResult parsed = tinybind::guardedParse(document, xml);
  if (!parsed.ok()) throw std::runtime_error("scenario: " + parsed.description);
  const TiXmlElement* root = document.RootElement();
  if (root == nullptr || root->ValueStr() != "scenario") {
    throw std::runtime_error("scenario: the root element must be 'scenario'");
  }
  Scenario scenario;
  scenario.device = attribute(*root, "device", "file");
  scenario.handover = attribute(*root, "handover", "0");
  if (const TiXmlElement* greeting = root->FirstChildElement("greeting")) {
    scenario.greeting = readAction(*greeting);
  } else {
    scenario.greeting.text = "<packet><data><hello /></data></packet>";
  }
  // Document order is kept; choose and the with-next action both depend on it.
  for (const TiXmlElement* answer = root->FirstChildElement("answer"); answer != nullptr;
       answer = answer->NextSiblingElement("answer")) {
    scenario.answers.push_back(readAction(*answer));
  }
  return scenario;
}

// Looks for marks in the text instead of parsing it, and whatever matches none of them counts as
// an install. The name is filled in for get_info alone, and the pointer may be null.
std::string requestOp(const std::string& request, std::string* name) {
  if (request.find("<get_version") != std::string::npos) return "get_version";
  if (request.find("<get_info>") != std::string::npos) {
    if (name != nullptr) *name = between(request, "<name>", "</name>");
    return "get_info";
  }
  if (request.find("<list>") != std::string::npos) {
    return request.find("<veid") != std::string::npos ? "list-container" : "list-node";
  }
  return "install";
}

std::string unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Needs the backslash, the x and two more characters; anything shorter is copied as it stands.
    // For "\x41" the two digits give 'A', and the loop's own step passes the last of the four
    // characters.
    if (text[i] == '\\' && i + 3 < text.size() + 0 && text[i + 1] == 'x') {
      out += static_cast<char>(std::strtoul(text.substr(i + 2, 2).c_str(), nullptr, 16));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

// spent_ takes its size from the member scenario_, since the parameter has been moved from by
// then; scenario_ must therefore be declared before spent_.
ScriptedAgent::ScriptedAgent(Scenario scenario)
    : scenario_(std::move(scenario)), spent_(scenario_.answers.size(), false) {
  if (::pipe2(stopPipe_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
}

ScriptedAgent::~ScriptedAgent() {
  if (stopPipe_[1] >= 0) {
    const char byte = 1;
    const ssize_t ignored = ::write(stopPipe_[1], &byte, 1);
    (void)ignored;
  }
  // The byte wakes a thread waiting in poll. The join has to come before the pipe is closed,
  // because that thread still polls its read end.
  if (thread_.joinable()) thread_.join();
  closeFd(stopPipe_[0]);
  closeFd(stopPipe_[1]);
}

// play closes both descriptors when it ends, so the caller must not close them too.
void ScriptedAgent::start(int requestRead, int answerWrite) {
  thread_ = std::thread([this, requestRead, answerWrite] { play(requestRead, answerWrite); });
}

void ScriptedAgent::run(int requestRead, int answerWrite) { play(requestRead, answerWrite); }

std::vector<Request> ScriptedAgent::requests() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

bool ScriptedAgent::sawEndOfFile() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return endOfFile_;
}

// True at once if enough requests are already recorded, false when the time runs out first.
bool ScriptedAgent::waitForRequests(std::size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, core_test::time_bound(limit), [&] { return requests_.size() >= count; });
}

bool ScriptedAgent::waitForEndOfFile(std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, core_test::time_bound(limit), [&] { return endOfFile_; });
}

namespace {

// Waits for `fd` to be ready for `events`; false when the agent is stopped.
bool ready(int fd, short events, int stop) {
  for (;;) {
    pollfd entries[2] = {{fd, events, 0}, {stop, POLLIN, 0}};
    const int n = ::poll(entries, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    // The stop byte is never read, so once written it ends every later wait too, and it wins over
    // data that is ready.
    if (n < 0 || entries[1].revents != 0) return false;
    // Also true for a hang-up or an error, which the read or write that follows then reports.
    if (entries[0].revents != 0) return true;
  }
}

// Writes everything unless the reader went away or the agent is stopped.
void writeAll(int fd, const std::string& bytes, int stop) {
  // An earlier action may have closed the answer side; later answers are then dropped.
  if (fd < 0) return;
  // Writing to a pipe without a reader raises SIGPIPE, which by default ends the whole process.
  const SigpipeBlock noSigpipe;
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (!ready(fd, POLLOUT, stop)) return;
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

// Answers for one key are used in order and the last one repeats: with two for list-node, the
// third request gets min(2, 1) = 1, the second answer again. Null means that nothing fits.
const Action* ScriptedAgent::choose(const std::string& request) {
  std::string name;
  const std::string op = requestOp(request, &name);
  std::vector<std::size_t> list;
  std::string key = op;
  if (op == "get_info") {
    for (std::size_t i = 0; i < scenario_.answers.size(); ++i) {
      if (!spent_[i] && scenario_.answers[i].op == op && scenario_.answers[i].name == name) {
        list.push_back(i);
      }
    }
    key += ":" + name;
  }
  if (list.empty()) {
    // No answer bears this name, so the unnamed get_info answers serve, with one count shared by
    // all such names.
    if (op == "get_info") key = op;
    for (std::size_t i = 0; i < scenario_.answers.size(); ++i) {
      const Action& a = scenario_.answers[i];
      if (!spent_[i] && a.op == op && (op != "get_info" || a.name.empty())) list.push_back(i);
    }
  }
  if (list.empty()) return nullptr;
  const std::size_t used = used_[key]++;
  return &scenario_.answers[list[std::min(used, list.size() - 1)]];
}

// Returns false when the conversation is over. The descriptors come by reference so that play sees
// when one has been closed.
bool ScriptedAgent::perform(const Action& action, int id, int& requestRead, int& answerWrite) {
  const int stop = stopPipe_[0];
  std::string text = action.text;
  replaceId(text, id);
  // A zero byte ends each packet. It is added as a one-character string because the literal "\0"
  // would append nothing.
  const std::string packet = text + std::string(1, '\0');
  if (action.kind == "send") {
    writeAll(answerWrite, packet, stop);
  } else if (action.kind == "raw") {
    writeAll(answerWrite, unescape(text), stop);
  } else if (action.kind == "split") {
    // At least 1, since a step of 0 would never end the loop. A packet of 10 bytes with size 4
    // goes out as 4, 4 and 2.
    const std::size_t piece = std::max<std::size_t>(action.size, 1);
    for (std::size_t at = 0; at < packet.size(); at += piece) {
      writeAll(answerWrite, packet.substr(at, piece), stop);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  } else if (action.kind == "with-next") {
    std::string both = packet;
    // The position comes from the address, so the action must be the greeting or an element of the
    // answers list itself, not a copy. The greeting is followed by answer 0, answer 2 by answer 3.
    const std::size_t from =
        &action == &scenario_.greeting ? 0 : static_cast<std::size_t>(&action - &scenario_.answers[0]) + 1;
    if (from < scenario_.answers.size()) {
      // Marked so that choose does not offer it again; it goes out before its request arrives,
      // hence with the next id.
      spent_[from] = true;
      std::string next = scenario_.answers[from].text;
      replaceId(next, id + 1);
      both += next + std::string(1, '\0');
    }
    writeAll(answerWrite, both, stop);
  } else if (action.kind == "oversize") {
    // No zero byte follows, so the reader never sees the end of this packet.
    writeAll(answerWrite, std::string(action.size, 'x'), stop);
  } else if (action.kind == "nest") {
    std::string nested = "<packet id=\"" + std::to_string(id) + "\"><data>";
    // Each level takes 7 bytes, 3 to open and 4 to close; the 32 leave room for the closing tags
    // and the zero byte.
    nested.reserve(nested.size() + action.size * 7 + 32);
    for (std::size_t i = 0; i < action.size; ++i) nested += "<n>";
    for (std::size_t i = 0; i < action.size; ++i) nested += "</n>";
    writeAll(answerWrite, nested + "</data></packet>" + std::string(1, '\0'), stop);
  } else if (action.kind == "close-answer") {
    // Play goes on reading and recording requests, though nothing can be answered any more.
    closeFd(answerWrite);
  } else if (action.kind == "close-request") {
    closeFd(requestRead);
    if (!action.text.empty()) writeAll(answerWrite, packet, stop);
    return false;
  } else if (action.kind == "exit") {
    exited_ = true;
    return false;
  }
  // "silent": nothing.
  return true;
}

void ScriptedAgent::play(int requestRead, int answerWrite) {
  for (const int fd : {requestRead, answerWrite}) {
    const int flags = ::fcntl(fd, F_GETFL);
    // Without this a large write could block in the kernel after poll, where the stop pipe cannot
    // reach it.
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  }
  const int stop = stopPipe_[0];
  bool going = perform(scenario_.greeting, 0, requestRead, answerWrite);
  std::string buffer;
  while (going && requestRead >= 0) {
    // One read may bring several requests, so what is left in the buffer is used up before reading
    // again.
    std::size_t nul = buffer.find('\0');
    while (nul == std::string::npos) {
      if (!ready(requestRead, POLLIN, stop)) {
        going = false;
        break;
      }
      char chunk[65536];
      const ssize_t n = ::read(requestRead, chunk, sizeof chunk);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Bytes without a closing zero byte are recorded as an incomplete request. A read error is
        // handled like the end of input.
        if (!buffer.empty()) requests_.push_back({buffer, false});
        endOfFile_ = true;
        changed_.notify_all();
        going = false;
        break;
      }
      buffer.append(chunk, static_cast<std::size_t>(n));
      nul = buffer.find('\0');
    }
    if (!going) break;
    const Request request{buffer.substr(0, nul), true};
    buffer.erase(0, nul + 1);
    std::size_t index;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(request);
      index = requests_.size() - 1;
      changed_.notify_all();
    }
    // Called after the lock is released, so the callback may itself call requests(), and before
    // the answer is chosen.
    if (onRequest) onRequest(index, request);
    const int id = std::atoi(between(request.text, "id=\"", "\"").c_str());
    const Action* action = choose(request.text);
    if (action == nullptr) {
      // An error packet naming the operation goes back, so the other side is not left waiting when
      // the scenario has no answer.
      Action missing;
      missing.text = "<packet id=\"{id}\"><data><pkgm><error><code>1</code><message>no answer in "
                     "the scenario for " + requestOp(request.text) +
                     "</message></error></pkgm></data></packet>";
      going = perform(missing, id, requestRead, answerWrite);
    } else {
      going = perform(*action, id, requestRead, answerWrite);
    }
  }
  if (endOfFile_ && onEndOfFile) onEndOfFile();
  closeFd(requestRead);
  closeFd(answerWrite);
}

}  // namespace zbagent_test
