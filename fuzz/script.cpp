// The script parser on any text, and the recorder's round trip. A script is taken whole or
// refused with "FILE:LINE: reason" of a readable length; what it plays, written down by the
// recorder as it arrives at the player's pace, reads back as a script that plays the same
// input, and writing that down again gives the same text.
#include "host/core/script.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using T = penlib::InputEvent::Type;

// Everything a script plays, with the time a player gives each item.
struct Timed {
  script::Player::Item item;
  uint64_t at;
};

std::vector<Timed> Play(script::Script script, uint64_t start) {
  std::vector<Timed> out;
  script::Player player(std::move(script));
  uint64_t clock = start;
  for (;;) {
    clock += static_cast<uint64_t>(player.PassWaits(-1));
    if (player.Ended()) break;
    const script::Player::Item item = player.Take();
    if (item.kind == script::Player::Item::Kind::kEvent) clock += script::kEventStepMs;
    out.push_back(Timed{item, clock});
  }
  return out;
}

// Plays the steps through a recorder with the times a player gives them.
std::string Record(const std::vector<Timed>& played) {
  script::Recorder recorder;
  for (const Timed& t : played) {
    switch (t.item.kind) {
      case script::Player::Item::Kind::kEvent:
        recorder.Add(t.item.event, t.at);
        break;
      case script::Player::Item::Kind::kSnapshot:
        recorder.AddSnapshot(t.item.name, t.at);
        break;
      case script::Player::Item::Kind::kView:
        recorder.AddView(t.item.quarters, t.at);
        break;
      case script::Player::Item::Kind::kClose:
        recorder.AddClose(t.at);
        break;
    }
  }
  return recorder.Text();
}

// The input events, less the moves to where the pen already is (the recorder drops them).
std::vector<penlib::InputEvent> Input(const std::vector<Timed>& played) {
  std::vector<penlib::InputEvent> out;
  bool down = false;
  int x = -1, y = -1;
  for (const Timed& t : played) {
    if (t.item.kind != script::Player::Item::Kind::kEvent) continue;
    const penlib::InputEvent& e = t.item.event;
    if (e.type == T::kPenMove && down && e.x == x && e.y == y) continue;
    if (e.type == T::kPenDown) down = true;
    if (e.type == T::kPenUp) down = false;
    if (e.type != T::kKey) x = e.x, y = e.y;
    out.push_back(e);
  }
  return out;
}

bool Same(const std::vector<penlib::InputEvent>& a, const std::vector<penlib::InputEvent>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].type != b[i].type || a[i].key != b[i].key) return false;
    if (a[i].type != T::kKey && (a[i].x != b[i].x || a[i].y != b[i].y)) return false;
  }
  return true;
}

bool IsLineError(const std::string& error) {
  const std::string prefix = "in:";
  if (error.compare(0, prefix.size(), prefix) != 0) return false;
  size_t i = prefix.size(), digits = 0;
  while (i < error.size() && error[i] >= '0' && error[i] <= '9') ++i, ++digits;
  return digits > 0 && error.compare(i, 2, ": ") == 0 && error.size() > i + 2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto commands = script::Parse(text, "in", error);
  if (!commands) {
    // Quoted input is cut to a readable length, however long the line.
    if (!IsLineError(error) || error.size() > 300) std::abort();
    return 0;
  }
  auto steps = script::Expand(*commands, "in", error);
  if (!steps) return 0;  // too large to play, and said so
  std::vector<Timed> played = Play(std::move(*steps), 0);
  std::string recorded = Record(played);
  auto again = script::Parse(recorded, "recorded", error);
  if (!again) std::abort();
  auto stepsAgain = script::Expand(*again, "recorded", error);
  if (!stepsAgain) std::abort();
  std::vector<Timed> replayed = Play(std::move(*stepsAgain), 0);
  if (!Same(Input(played), Input(replayed))) std::abort();
  if (Record(replayed) != recorded) std::abort();
  return 0;
}
