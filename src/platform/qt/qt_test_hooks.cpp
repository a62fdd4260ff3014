// qt_test_hooks.cpp: the test mode of the Qt platform (qt_internal.h):
// queued answers for questions, file dialogs and dialogs, and a record of
// the messages shown, so offscreen tests never block on a modal window.
#include <deque>
#include <variant>

#include "platform/qt/qt_internal.h"

namespace platform::qt::test {
namespace {

// Scripted answers of four kinds wait in one queue, in the order the test added them. A pop looks
// only at the front: a matching kind is taken and handed out, anything else stays put and the pop
// fails, which the platform code reports through `RecordUnexpected`. A test must therefore queue
// its answers in the order the program will ask.
struct FileAnswer {
  bool ok = false;
  std::string path;
  int filterIndex = 1;
};
struct DialogAnswer {
  std::string resource;
  std::function<bool(void*)> apply;
};
using Answer = std::variant<bool, FileAnswer, DialogAnswer, Choice>;

struct TestState {
  bool on = false;
  bool live = false;
  std::deque<Answer> answers;
  std::vector<std::string> messages;
  int unexpected = 0;
};
TestState& T() {
  static TestState t;
  return t;
}

}  // namespace

// Starts from a fresh state either way: answers, messages, the unexpected count and the live
// setting are dropped. `SetLiveDialogs` and the queue calls therefore come after it.
void SetTestMode(bool on) {
  T() = TestState{};
  T().on = on;
}
bool TestMode() { return T().on; }
void SetLiveDialogs(bool on) { T().live = on; }
bool LiveDialogs() { return T().live; }
void QueueAnswer(bool yes) { T().answers.emplace_back(yes); }
void QueueChoice(Choice choice) { T().answers.emplace_back(choice); }
void QueueFileChoice(const std::string& path, int filterIndex) {
  T().answers.emplace_back(FileAnswer{true, path, filterIndex});
}
// The defaults of `FileAnswer` are a cancelled dialog, with `ok` false.
void QueueFileCancel() { T().answers.emplace_back(FileAnswer{}); }
void QueueDialog(const std::string& resource, std::function<bool(void*)> apply) {
  T().answers.emplace_back(DialogAnswer{resource, std::move(apply)});
}
std::vector<std::string> Messages() { return T().messages; }
void ClearMessages() { T().messages.clear(); }
int Unexpected() { return T().unexpected; }
std::size_t Pending() { return T().answers.size(); }

bool PopAnswer(bool& yes) {
  auto& q = T().answers;
  if (q.empty() || !std::holds_alternative<bool>(q.front())) return false;
  yes = std::get<bool>(q.front());
  q.pop_front();
  return true;
}

bool PopChoice(Choice& choice) {
  auto& q = T().answers;
  if (q.empty() || !std::holds_alternative<Choice>(q.front())) return false;
  choice = std::get<Choice>(q.front());
  q.pop_front();
  return true;
}

bool PopFileChoice(std::string& path, int& filterIndex, bool& ok) {
  auto& q = T().answers;
  if (q.empty() || !std::holds_alternative<FileAnswer>(q.front())) return false;
  FileAnswer a = std::get<FileAnswer>(q.front());
  q.pop_front();
  ok = a.ok;
  path = a.path;
  filterIndex = a.filterIndex;
  return true;
}

// Besides the kind, the resource name must match. `state` is untyped, so the queued function has
// to cast it to the state type of that very dialog. What it returns in `ok` stands for the
// dialog's result.
bool PopDialog(const std::string& resource, void* state, bool& ok) {
  auto& q = T().answers;
  if (q.empty() || !std::holds_alternative<DialogAnswer>(q.front()) ||
      std::get<DialogAnswer>(q.front()).resource != resource)
    return false;
  // Copied and taken off the queue before it runs, so the function may itself queue more answers.
  DialogAnswer a = std::get<DialogAnswer>(q.front());
  q.pop_front();
  ok = a.apply(state);
  return true;
}

void RecordMessage(const std::string& title, const std::string& text) {
  // Title "Save" and text "Done" are stored as "Save|Done", the form tests compare with.
  T().messages.push_back(title + "|" + text);
}

void RecordUnexpected(const std::string& what) {
  ++T().unexpected;
  std::fprintf(stderr, "Qt platform (test mode): unexpected %s\n", what.c_str());
}

}  // namespace platform::qt::test
