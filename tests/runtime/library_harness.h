// Calls into the installed library the way the program does (through the far-call gateway,
// arguments in listed order), a scripted backend, and forms built in code.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "formats/operations.h"
#include "machine/machine.h"
#include "penlib/backend.h"
#include "penlib/penlib.h"
#include "penlib/ui/windows.h"

namespace runtime_test {

using machine::PointerArg;
using machine::WordArg;

// Feeds the inputs it is given; when they are used up, WaitInput reports a timeout.
class FakeBackend : public penlib::Backend {
 public:
  std::deque<penlib::InputEvent> inputs;
  int presents = 0;
  // The panel as the presents gave it: each one's changed rectangle taken, packed.
  std::vector<uint8_t> shown = std::vector<uint8_t>(penlib::kPanelBytes, 0);
  uint32_t now = 1000;
  std::vector<int> orientations;  // as the library told them

  void Present(const uint8_t* panel, const penlib::PanelRect& changed) override;
  bool WaitInput(penlib::InputEvent& event, int timeoutMs) override;
  uint32_t NowMs() override { return now; }
  void OrientationSet(int orientation) override { orientations.push_back(orientation); }

  // Digitiser points, as delivered on the panel; `reach` above 0 for a finger's.
  void Tap(int x, int y, int reach = 0);
  void Down(int x, int y, int reach = 0);
  void Move(int x, int y);
  void Up(int x, int y);
  void Cancel(int x, int y);
  void Key(int key);
};

constexpr uint8_t kVector = 0x60;
using ops::Op;

// Performs operation `op` with the arguments in listed order.
machine::FarResult CallOp(Op op, std::initializer_list<machine::FarArg> args, uint16_t cx = 0);
uint16_t CallOpWord(Op op, std::initializer_list<machine::FarArg> args);

// A fresh machine with the library installed and opened on the fake backend.
class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A fresh library again, within one test.
  void Restart() {
    TearDown();
    SetUp();
  }

  // The panel as it stands now, one byte a pixel, and packed.
  std::vector<uint8_t> Panel() const;
  static std::vector<uint8_t> PackedPanel();

  // Next event from EvtGetEvent.
  penlib::EventRecord NextEvent();
  // FrmHandleEvent on an event; returns its result.
  uint8_t Handle(penlib::EventRecord& event);
  // Fetches and lets the active form handle every event until the input and the queue are
  // used up; returns the ids of the controls selected meanwhile, and the forms deactivated (as
  // negative numbers).
  std::vector<int> Pump();

  FakeBackend backend;
};

// A form with the given bounds, filled by `build`, registered as a window.
uint16_t AddForm(penlib::Rect bounds, const std::function<void(penlib::Form&)>& build);

penlib::FormControl Button(uint16_t id, penlib::Rect bounds, const std::string& caption,
                           uint16_t drawn = 1);
penlib::FormControl CheckBox(uint16_t id, penlib::Rect bounds, const std::string& text,
                             uint16_t value);

// A picture of the given size with a recognisable pattern: a frame, a diagonal and a
// chequered corner.
std::shared_ptr<const penlib::Bitmap> TestPicture(int width, int height);

// A version 0x0200 raster font of 10 x 12 cells, characters 0x20 to 0x7F, default 0x7F (a
// solid block); glyphs differ per character.
std::vector<uint8_t> TestFont10x12();

}  // namespace runtime_test
