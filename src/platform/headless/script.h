// script.h: drives the headless platform.
//
// Owns the answer queue and the transcript. Tests queue the answers to the
// questions, file dialogs and dialogs a command will ask, run the command,
// then assert on the transcript. In strict mode (tests) a question or
// dialog with no queued answer is recorded as unexpected and answered
// No/Cancel; `UnexpectedCount` lets the test fail. In lenient mode (the
// command line) such a question takes the lenient default answer and the
// messages go to stderr as they are shown.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform::script {

enum class EventKind {
  Message,     // text, title
  Question,    // text, title, value = answer (1 Yes, 0 No; Save/Discard/Cancel: 2, 1, 0)
  Status,      // text
  Prompt,      // text
  Progress,    // value = step
  Title,       // text
  Dialog,      // title = resource name, value = 1 OK, 0 Cancel
  FileDialog,  // title, text = chosen path, value = 1 OK
  Help,        // value = topic
  Extent,      // text
  Attach,      // text
};

struct Event {
  EventKind kind;
  std::string text;
  std::string title;
  int value = 0;
};

// Back to the start-up state: no answers, empty transcript, strict mode,
// Escape not pressed.
void Reset();
void SetStrict(bool strict);
void SetLenientAnswer(bool yes);  // answer to unqueued questions when lenient
void SetEcho(bool echo);          // print messages to stderr as they occur

void QueueAnswer(bool yes);
// The answer to the next Save / Discard / Cancel question.
void QueueChoice(platform::Choice choice);
void QueueFileChoice(const std::string& path, int filterIndex = 1);
void QueueFileCancel();
// A dialog answer: `apply` receives the dialog's state record (cast to the
// record type the resource uses) and returns true for OK.
void QueueDialog(const std::string& resource, std::function<bool(void*)> apply);
template <class State>
void QueueDialogAs(const std::string& resource, std::function<bool(State&)> apply) {
  QueueDialog(resource, [apply](void* s) { return apply(*static_cast<State*>(s)); });
}
void PressEscape();  // latches one Escape press

const std::vector<Event>& Transcript();
void ClearTranscript();
std::vector<Event> EventsOf(EventKind kind);
int UnexpectedCount();
std::size_t PendingAnswers();  // answers queued but never asked for

// Hooks for the command line's progress display; called for every status
// line and progress step.
void SetStatusHook(std::function<void(const std::string&)> hook);
void SetProgressHook(std::function<void(int)> hook);

}  // namespace platform::script

// Drawing calls of the headless platform, recorded in order (the desktop
// seam of platform.h). `Values` holds the call's numbers in parameter
// order (colours as 0xRRGGBB); `Text` the text of DrawText.
namespace platform::script {

enum class DrawOp {
  Clip, ResetClip, Pen, Xor, Fill, Line, Rect, Ellipse, Arc, Polyline, FocusRect, Text,
  Blit, Present, ScrollBar, Cursor, MoveCursor
};
struct DrawCall {
  DrawOp Op;
  std::vector<double> Values;
  std::string Text;
};
const std::vector<DrawCall>& DrawLog();
void ClearDrawLog();
std::vector<DrawCall> DrawCallsOf(DrawOp op);
// The cursor position `CursorPosition` reports (false: outside).
void SetCursorPosition(bool inside, int32_t x = 0, int32_t y = 0);
// Answers the extent `TextExtent` gives: `width` points per character.
void SetTextCharWidth(int32_t width);
// Timers: the period of a running timer (0 when it is not running), and
// one tick of it delivered to the window events' `Timer` (false when the
// timer is not running or no events were set). `ClearTimers` stops them
// all and forgets the window events.
int TimerPeriod(int id);
bool FireTimer(int id);
void ClearTimers();

}  // namespace platform::script
