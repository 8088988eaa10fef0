// A stand-in tablet on top of the recording library: it keeps the few platform states the
// demonstration reads back (active and draw windows, orientation, inking, the font, check box
// values, field texts, window bounds) and keeps a copy of every text drawn or put in a field,
// so that tests can look at the screen the program would have produced.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/api.h"
#include "tests/support/fake_library.h"

namespace testing_support {

struct DrawnText {
  std::string text;
  int16_t x = 0;
  int16_t y = 0;
  bool operator==(const DrawnText&) const = default;
};

inline void PrintTo(const DrawnText& d, std::ostream* os) {
  *os << '"' << d.text << "\" at (" << d.x << ", " << d.y << ")";
}

struct FieldSet {
  uint16_t form = 0;
  uint16_t index = 0;
  std::string text;
};

class FakeTablet {
 public:
  // A fresh machine with the library announced and attached, and the console captured.
  FakeTablet();
  ~FakeTablet();
  FakeTablet(const FakeTablet&) = delete;
  FakeTablet& operator=(const FakeTablet&) = delete;

  Console console;
  std::unique_ptr<FakeLibrary> lib;

  uint16_t activeWindow = 0;
  uint16_t drawWindow = 0;
  uint16_t displayWindow = 1;
  uint8_t orientation = 0;
  uint8_t penOrientation = 0;
  uint8_t inking = 0;
  int16_t lineHeight = 16;
  int16_t charWidth = 8;
  const void* currentFont = nullptr;
  // When this form loses the active state, a deactivation event for it comes next.
  uint16_t popUpForm = 0xFFFF;
  // What CtlHandleEvent answers, and the statuses of window creation and screen saving.
  uint8_t controlHandles = 0;
  uint16_t createStatus = 0;
  uint16_t saveStatus = 0;

  // Object indexes are the ids themselves: (form, id) keys both tables.
  std::map<std::pair<uint16_t, uint16_t>, uint16_t> controlValues;
  std::map<std::pair<uint16_t, uint16_t>, std::string> fieldTexts;
  std::map<uint16_t, Rect> windowBounds;

  std::vector<DrawnText> drawn;
  std::vector<FieldSet> fieldSets;

  void Tick(uint16_t form, uint16_t id) { controlValues[{form, id}] = 1; }
  void Select(uint16_t id) { lib->events.push_back({9, id}); }
  void Deactivate(uint16_t form) { lib->events.push_back({6, form}); }
  // Forgets the calls, the drawn texts and the field settings recorded so far.
  void ClearRecords();
};

}  // namespace testing_support
