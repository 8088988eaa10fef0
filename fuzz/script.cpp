// The script parser on any text, and the recorder's round trip. A script is taken whole or
// refused with "FILE:LINE: reason"; what it plays, written down by the recorder as it arrives
// at the player's pace, reads back as a script that plays the same input, and writing that
// down again gives the same text.
#include "host/script.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using T = penlib::InputEvent::Type;

// Plays the steps through a recorder with the times a player gives them.
std::string Record(const std::vector<script::Step>& steps, uint32_t start) {
  script::Recorder recorder;
  uint32_t clock = start;
  for (const script::Step& s : steps) {
    if (s.kind == script::Step::Kind::kWait) clock += static_cast<uint32_t>(s.ms);
    if (s.kind != script::Step::Kind::kEvent) continue;
    clock += script::kEventStepMs;
    recorder.Add(s.event, clock);
  }
  return recorder.Text();
}

// The input events, less the moves to where the pen already is (the recorder drops them).
std::vector<penlib::InputEvent> Input(const std::vector<script::Step>& steps) {
  std::vector<penlib::InputEvent> out;
  bool down = false;
  int x = -1, y = -1;
  for (const script::Step& s : steps) {
    if (s.kind != script::Step::Kind::kEvent) continue;
    const penlib::InputEvent& e = s.event;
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
    if (!IsLineError(error)) std::abort();
    return 0;
  }
  std::vector<script::Step> steps = script::Expand(*commands);
  std::string recorded = Record(steps, 0);
  auto again = script::Parse(recorded, "recorded", error);
  if (!again) std::abort();
  std::vector<script::Step> replayed = script::Expand(*again);
  if (!Same(Input(steps), Input(replayed))) std::abort();
  if (Record(replayed, 0) != recorded) std::abort();
  return 0;
}
