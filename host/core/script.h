// Scripts of pen and key input: one command a line, parsed and checked as a whole before a run,
// then kept as compact steps (four bytes each) that a player hands to a backend: input events,
// pauses, snapshots, view turns and the window's close.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "penlib/backend.h"

namespace script {

// Time a player spends on each input event it delivers (virtual or real milliseconds).
constexpr int kEventStepMs = 10;
// The longest single wait a script may ask for (one day).
constexpr long kMaxWaitMs = 86'400'000;
// Input quoted in a message is cut to this many characters.
constexpr size_t kMaxQuotedChars = 40;

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

struct Command {
  enum class Kind {
    kTap,
    kStroke,
    kDown,
    kMove,
    kUp,
    kType,
    kKey,
    kWait,
    kSnapshot,
    kView,
    kClose
  };
  Kind kind = Kind::kTap;
  long line = 0;
  std::vector<Point> points;  // tap, down, move: one; stroke: two or more
  std::string text;           // type: the characters; snapshot: the name
  int key = 0;                // key: the key code
  long ms = 0;                // wait
  int quarters = 0;           // view: quarter turns clockwise, 0 to 3
};

// One played step in four bytes: a kind and its value (a point, a key, milliseconds, a turn,
// or where its text starts in the script's text pool).
class Step {
 public:
  enum class Kind : uint8_t {
    kPenDown,
    kPenMove,
    kPenUp,
    kKey,
    kType,
    kWait,
    kSnapshot,
    kView,
    kClose
  };

  static Step Pen(Kind kind, Point at) {
    return Step(kind, static_cast<uint32_t>(at.x) | static_cast<uint32_t>(at.y) << 10);
  }
  static Step Make(Kind kind, uint32_t value) { return Step(kind, value); }

  Kind kind() const { return static_cast<Kind>(bits_ >> kValueBits); }
  uint32_t value() const { return bits_ & kValueMask; }
  Point point() const {
    return Point{static_cast<int>(value() & 0x3FF), static_cast<int>(value() >> 10)};
  }

  static constexpr int kValueBits = 28;
  static constexpr uint32_t kValueMask = (1u << kValueBits) - 1;

 private:
  Step(Kind kind, uint32_t value) : bits_(static_cast<uint32_t>(kind) << kValueBits | value) {}
  uint32_t bits_;
};
static_assert(sizeof(Step) == 4);

// A script ready to play: its steps, and one pool for the typed text and snapshot names the
// steps point into (each piece ends with a zero byte).
class Script {
 public:
  // Appends the steps a command stands for; false when the script has grown past what a step
  // can point to (hundreds of megabytes of text).
  bool Add(const Command& command);
  void Reserve(size_t steps) { steps_.reserve(steps); }

  const std::vector<Step>& steps() const { return steps_; }
  // The text a type or snapshot step points to.
  std::string_view Text(const Step& step) const;
  // Character `i` of that text, '\0' just past its end: no walk along the text, so a long
  // `type` line is played in time linear in its length.
  char TextChar(const Step& step, size_t i) const { return pool_[step.value() + i]; }
  bool empty() const { return steps_.empty(); }

 private:
  bool AddText(Step::Kind kind, const std::string& text);
  std::vector<Step> steps_;
  std::string pool_;
  Point pen_;
};

// Parses a whole script. On the first error returns nothing and sets `error` to
// "FILE:LINE: reason".
std::optional<std::vector<Command>> Parse(const std::string& text, const std::string& fileName,
                                          std::string& error);
// Reads a file line by line into a script to play (its memory stays near the file's size); an
// unreadable file, a folder, or a read error is an error too.
std::optional<Script> Load(const std::string& path, std::string& error);
// The script of --script into `steps`: nothing to do for an empty path; false with `error` set
// when the file cannot be read or has an error.
bool LoadGiven(const std::string& path, Script& steps, std::string& error);

// The steps the commands stand for, in order; nothing, with "FILE:LINE: the script is too
// large to play" in `error` (as Load says it), when they grow past what a script can hold.
std::optional<Script> Expand(const std::vector<Command>& commands, const std::string& fileName,
                             std::string& error);

// The command words of the script format, in the order its guide lists them.
std::vector<std::string_view> CommandNames();

// A key name as scripts write it ("Tab", "Backspace", "Enter", "Escape"), or null.
const char* KeyName(int key);

// `text` quoted for a message: bytes outside 32..126 written as \xNN, and cut (with "..."
// after) so that at most kMaxQuotedChars characters of it are written, escapes counted as
// written.
std::string Quote(std::string_view text);

// Hands out a script's steps in order: the waits as time to let pass, the rest one at a time
// (a typed text one key at a time). The pacer plays through it on a clock.
class Player {
 public:
  struct Item {
    enum class Kind { kEvent, kSnapshot, kView, kClose };
    Kind kind = Kind::kEvent;
    penlib::InputEvent event;  // kEvent
    std::string name;          // kSnapshot
    int quarters = 0;          // kView
  };

  Player() = default;
  explicit Player(Script script) : script_(std::move(script)) {}

  bool Ended() const { return next_ >= script_.steps().size(); }
  // The next step is a wait; WaitLeftMs() is what is left of it.
  bool AtWait() const;
  long WaitLeftMs() const;
  // The time the next step takes before it is taken: what is left of a wait, kEventStepMs
  // before an input event, nothing before a snapshot, a view turn or a close, or at the end.
  long NextStepMs() const;
  // Lets up to `budgetMs` (negative: no limit) of the waits ahead pass, stopping at the next
  // step that is not a wait; returns the time that passed.
  long PassWaits(long budgetMs);
  // The next step that is not a wait (only when !Ended() && !AtWait()), and taking it; Take()
  // is both.
  Item Peek() const;
  void Pop();
  Item Take();

 private:
  Script script_;
  size_t next_ = 0;
  size_t charIndex_ = 0;  // within a type step
  long waitPassed_ = 0;   // of the current wait step
};

// Plays a script on a clock, the one place where a script's timing is worked out: for a
// reading of the clock it answers either the time to sleep until (the next step is not due
// yet) or the next step to act on. A step is due the time it takes (what is left of a wait,
// kEventStepMs before an input event; divided by the speed) after the step before it; the
// clock starts at the first reading unless Start sets it. Every backend plays its scripts
// through it by Drive below and keeps only its own sleep: the headless one on a virtual clock,
// the window and the web page in real time, the kiosk's attract loop on the backend's clock.
class Pacer {
 public:
  struct Answer {
    enum class Kind { kSleep, kItem, kEnded };
    Kind kind = Kind::kEnded;
    // kSleep: when to ask again (the next step is due then, or a paused script looks again).
    uint32_t untilMs = 0;
    // kSleep: the time is a wait of the script or a pause; otherwise it is the player's own
    // step before an input event (virtual time lets it pass with the event, whatever the
    // library's limit).
    bool wait = false;
    Player::Item item;  // kItem
  };

  Pacer() = default;
  explicit Pacer(Script script, double speed = 1) : player_(std::move(script)), speed_(speed) {}

  void Start(uint32_t nowMs);
  // What to do at `nowMs`: sleep until a time, act on the next step (it is taken), or nothing
  // more to play.
  Answer Next(uint32_t nowMs);
  bool Ended() const { return player_.Ended(); }
  // The next step is an input event, with no wait before it.
  bool EventNext() const {
    return !player_.Ended() && !player_.AtWait() &&
           player_.Peek().kind == Player::Item::Kind::kEvent;
  }

  // Nothing of the script is due while it is paused (the answer is a sleep of
  // kPausedLookMs); on resuming, it goes on where it stood.
  static constexpr uint32_t kPausedLookMs = 50;
  void Pause(uint32_t nowMs);
  void Resume(uint32_t nowMs);
  bool paused() const { return paused_; }

  // Nothing more is played (what is left of the script is dropped): a script's close that
  // ends only the play, not the run.
  void Stop() { player_ = Player(); }

 private:
  Player player_;
  double speed_ = 1;
  bool started_ = false;
  uint32_t clock_ = 0;  // when the last step was due
  bool paused_ = false;
  uint32_t pausedAt_ = 0;
};

// What a backend does with a script's steps as the pacer gives them out (Drive): its clock,
// its sleep, and its snapshot, view turn and close. The input events come back from Drive.
class Sink {
 public:
  virtual ~Sink() = default;

  // The clock the pacer plays on, in milliseconds.
  virtual uint32_t ClockMs() = 0;
  // How a sleep ended: the time it was told came (or the pacer is to be asked again), the
  // library's limit on its wait came first, or the backend stops the play here (a touch ends
  // the kiosk's attract loop).
  enum class Woke { kDue, kTimedOut, kStopped };
  // Lets time pass until `untilMs` on that clock, when the next step is due. `wait`: the time
  // is a wait of the script or a pause; otherwise it is the player's own step before an input
  // event.
  virtual Woke Sleep(uint32_t untilMs, bool wait) = 0;
  // A snapshot step: the panel as last presented, as NAME.png where the backend writes them.
  virtual void Snapshot(const std::string& name) = 0;
  // A view step: the shown picture turned to `quarters` quarter turns clockwise.
  virtual void View(int quarters) = 0;
  // A close step: the window is closed and the run ends (the call does not return), or the
  // play goes on with the next step (nothing is left after Pacer::Stop).
  virtual void Close() = 0;
};

// How a drive ended: with the next input event, the library's limit, the backend stopping the
// play, or the script played to its end.
enum class Played { kEvent, kTimedOut, kStopped, kEnded };

// Plays `pacer`'s answers into `sink` until the next input event (into `event`), the sink's
// sleep times out or stops, or nothing is left to play: the one loop over a pacer's answers.
Played Drive(Pacer& pacer, Sink& sink, penlib::InputEvent& event);

// How far a sleep of the pacer's takes a clock of the script's own time (the headless
// player's, a window's while it plays) from `nowMs` towards `untilMs`, within what is left of
// the library's limit on its wait (`budgetMs`, negative for none; what passes is taken off it):
// the limit comes first for a wait (that much of it passes, the rest stays), and an input
// event takes its step as it is given.
struct Passing {
  long ms = 0;
  bool timedOut = false;
};
Passing StepTowards(uint32_t untilMs, uint32_t nowMs, bool wait, long& budgetMs);

// Writes what happened in a window as a script: each input event, view turn and snapshot with
// the time it happened. Pauses longer than the player would take become `wait` lines, keeping
// the played time within kMinRecordedWaitMs of the recorded time (slow strokes keep their
// pace); moves to the point the pen is already at are dropped; a press and release without
// pause becomes `tap`, a press, moves and release without pauses `stroke`; keys in a row become
// `type` and `key`.
class Recorder {
 public:
  // Times are milliseconds on a clock that does not wrap (64 bits), so a pause of any length
  // is kept; an entry stamped a little before the one ahead of it (an event's own time against
  // the time it was handled) counts as no pause.
  void Add(const penlib::InputEvent& event, uint64_t timeMs);
  void AddView(int quarters, uint64_t timeMs);
  void AddSnapshot(const std::string& name, uint64_t timeMs);
  // The window was closed: the recording ends with `close`.
  void AddClose(uint64_t timeMs);
  // The script so far, complete up to the last entry (a pen still down ends with `down`/`move`
  // lines and no `up`).
  std::string Text() const;
  // The lines that no later entry can change, taken out of the recording (Text() then holds
  // only the rest): a file written as it goes appends them.
  std::string TakeSettled();

 private:
  struct Entry {
    enum class Kind { kEvent, kView, kSnapshot, kClose };
    Kind kind = Kind::kEvent;
    penlib::InputEvent event;
    int64_t pauseMs = 0;  // wait before this entry, 0 when within the player's pace
    int quarters = 0;
    std::string name;
  };
  void Push(Entry entry, uint64_t timeMs, long stepMs);
  std::string Render(size_t end) const;  // the lines of entries_[0, end)
  std::vector<Entry> entries_;
  bool penDown_ = false;
  Point pen_;
  std::optional<uint64_t> lastTime_;
  int64_t ahead_ = 0;  // how far the played time is ahead of the recorded time at the last entry
};

// Pauses shorter than this (after the player's own pace) are not written.
constexpr long kMinRecordedWaitMs = 20;

}  // namespace script
