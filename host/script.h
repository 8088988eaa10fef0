// Scripts of pen and key input: one command a line, parsed and checked as a whole before a run,
// then expanded into the steps a backend plays (input events, pauses, snapshots).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "penlib/backend.h"

namespace script {

// Time a player spends on each input event it delivers (virtual or real milliseconds).
constexpr int kEventStepMs = 10;
// The longest single wait a script may ask for (one day).
constexpr long kMaxWaitMs = 86'400'000;

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

struct Command {
  enum class Kind { kTap, kStroke, kDown, kMove, kUp, kType, kKey, kWait, kSnapshot };
  Kind kind = Kind::kTap;
  int line = 0;
  std::vector<Point> points;  // tap, down, move: one; stroke: two or more
  std::string text;           // type: the characters; snapshot: the name
  int key = 0;                // key: the key code
  long ms = 0;                // wait
};

struct Step {
  enum class Kind { kEvent, kWait, kSnapshot };
  Kind kind = Kind::kEvent;
  penlib::InputEvent event;
  long ms = 0;
  std::string name;
};

// Parses a whole script. On the first error returns nothing and sets `error` to
// "FILE:LINE: reason".
std::optional<std::vector<Command>> Parse(const std::string& text, const std::string& fileName,
                                          std::string& error);
// Reads and parses a file; an unreadable file is an error too.
std::optional<std::vector<Command>> Load(const std::string& path, std::string& error);

// The steps the commands stand for, in order.
std::vector<Step> Expand(const std::vector<Command>& commands);

// A key name as scripts write it ("Tab", "Backspace", "Enter", "Escape"), or null.
const char* KeyName(int key);

// Writes what happened in a window as a script: each input event with the time it arrived.
// Pauses longer than the player's own step become `wait` lines, moves to the point the pen is
// already at are dropped, a press and release without moves or pause becomes `tap`, a press,
// moves and release without pauses becomes `stroke`, keys in a row become `type` and `key`.
class Recorder {
 public:
  void Add(const penlib::InputEvent& event, uint32_t timeMs);
  // The script so far, complete up to the last event (a pen still down ends with `down`/`move`
  // lines and no `up`).
  std::string Text() const;

 private:
  struct Entry {
    penlib::InputEvent event;
    long pauseMs;  // wait before this event, 0 when within the step
  };
  std::vector<Entry> entries_;
  bool penDown_ = false;
  Point pen_;
  std::optional<uint32_t> lastTime_;
};

// Pauses shorter than this (after the player's own step) are not written.
constexpr long kMinRecordedWaitMs = 20;

}  // namespace script
