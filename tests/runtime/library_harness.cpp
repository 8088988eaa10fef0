// The run-time tests' harness: the real library installed with a backend that records what is
// presented and plays the pen and keys a test gives, and calls by operation.
#include "tests/runtime/library_harness.h"

#include "formats/resource_format.h"
#include "penlib/core/abi.h"
#include "penlib/ui/runtime.h"

namespace runtime_test {

using penlib::InputEvent;

void FakeBackend::Present(const uint8_t* panel, const penlib::PanelRect& changed) {
  ++presents;
  penlib::CopyPanelRect(panel, shown.data(), changed);
}

// The timeout is ignored: with no input left the call returns at once and the clock stands still.
// Each delivered input advances it by 10, so three inputs take `now` from 1000 to 1030.
bool FakeBackend::WaitInput(InputEvent& event, int) {
  if (inputs.empty()) return false;
  event = inputs.front();
  inputs.pop_front();
  now += 10;
  return true;
}

void FakeBackend::Down(int x, int y, int reach) {
  inputs.push_back({InputEvent::Type::kPenDown, x, y, 0, reach});
}
void FakeBackend::Move(int x, int y) {
  inputs.push_back({InputEvent::Type::kPenMove, x, y, 0});
}
void FakeBackend::Up(int x, int y) {
  inputs.push_back({InputEvent::Type::kPenUp, x, y, 0});
}
void FakeBackend::Cancel(int x, int y) {
  inputs.push_back({InputEvent::Type::kPenCancel, x, y, 0});
}
void FakeBackend::Tap(int x, int y, int reach) {
  Down(x, y, reach);
  Up(x, y);
}
void FakeBackend::Key(int key) {
  inputs.push_back({InputEvent::Type::kKey, 0, 0, key});
}

machine::FarResult CallOp(Op op, std::initializer_list<machine::FarArg> args, uint16_t cx) {
  machine::FarAddress target = machine::GetVector(kVector);
  // The frame only points at the arguments, so this copy has to live until FarCall returns.
  std::vector<machine::FarArg> list(args);
  machine::FarCallFrame frame{static_cast<uint8_t>(op), cx, list.data(), list.size()};
  // The call enters two bytes past the address held in the vector, in the same segment.
  return machine::FarCall({target.segment, static_cast<uint16_t>(target.offset + 2)}, frame);
}

uint16_t CallOpWord(Op op, std::initializer_list<machine::FarArg> args) {
  return CallOp(op, args).ax;
}

// Install must come before LibOpen, because CallOp finds the library through the vector. The
// backend is not reset here, so after Restart its unplayed inputs, counts and clock carry over.
void LibraryTest::SetUp() {
  machine::ResetMemory();
  penlib::Config config;
  config.backend = &backend;
  penlib::Install(kVector, config);
  CallOp(Op::LibOpen, {}, 2);
}

void LibraryTest::TearDown() {
  // Whatever a test drew, the backend that took only the changed rectangles holds the panel.
  if (penlib::RuntimeIsOpen()) {
    penlib::PresentIfChanged();
    EXPECT_EQ(backend.shown, PackedPanel()) << "a change of the panel was not presented";
  }
  CallOp(Op::LibClose, {});
  penlib::Uninstall();
}

std::vector<uint8_t> LibraryTest::Panel() const {
  return penlib::UnpackedPanel();
}

std::vector<uint8_t> LibraryTest::PackedPanel() {
  return std::vector<uint8_t>(penlib::PanelBits(), penlib::PanelBits() + penlib::kPanelBytes);
}

penlib::EventRecord LibraryTest::NextEvent() {
  penlib::EventRecord ev{};
  // Starts at a value other than 0, so the check below passes only if the call really wrote its
  // status.
  uint16_t status = 99;
  CallOp(Op::EvtGetEvent, {PointerArg(&ev), PointerArg(&status)});
  EXPECT_EQ(status, 0);
  return ev;
}

uint8_t LibraryTest::Handle(penlib::EventRecord& event) {
  uint16_t status = 99;
  return static_cast<uint8_t>(
      CallOp(Op::FrmHandleEvent, {PointerArg(&event), PointerArg(&status)}).ax & 0xFF);
}

// Stops at the first nil event. Ids are noted before Handle gets the event, in order of arrival:
// selecting control 7 and then deactivating form 5 gives {7, -5}.
std::vector<int> LibraryTest::Pump() {
  std::vector<int> out;
  for (;;) {
    penlib::EventRecord ev = NextEvent();
    if (ev.eType == penlib::kNilEvent) break;
    if (ev.eType == penlib::kControlSelectedEvent) out.push_back(ev.eData);
    if (ev.eType == penlib::kFormDeactivatedEvent) out.push_back(-static_cast<int>(ev.eData));
    Handle(ev);
  }
  return out;
}

uint16_t AddForm(penlib::Rect bounds, const std::function<void(penlib::Form&)>& build) {
  auto w = std::make_unique<penlib::Window>();
  w->bounds = bounds;
  w->form = std::make_unique<penlib::Form>();
  w->form->bounds = bounds;
  // Runs before registration and with the bounds already set, so `build` can rely on them.
  build(*w->form);
  return penlib::AddWindow(std::move(w));
}

penlib::FormControl Button(uint16_t id, penlib::Rect bounds, const std::string& caption,
                           uint16_t drawn) {
  penlib::FormControl c;
  c.id = id;
  c.bounds = bounds;
  c.caption = caption;
  c.drawn = drawn;
  return c;
}

penlib::FormControl CheckBox(uint16_t id, penlib::Rect bounds, const std::string& text,
                             uint16_t value) {
  penlib::FormControl c = Button(id, bounds, text);
  c.style = 1;
  c.group = 1;
  c.value = value;
  return c;
}

std::shared_ptr<const penlib::Bitmap> TestPicture(int width, int height) {
  auto b = std::make_shared<penlib::Bitmap>();
  b->width = width;
  b->height = height;
  b->pixels.assign(static_cast<size_t>(width) * height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Cross-multiplying keeps the diagonal exact without rounding: at 64 x 48 it marks (4, 3),
      // (8, 6) and so on. The chequers are 4 pixels square.
      bool black = x == 0 || y == 0 || x == width - 1 || y == height - 1 ||
                   x * height == y * width || (x < 24 && y < 24 && ((x / 4 + y / 4) % 2 == 0));
      b->pixels[static_cast<size_t>(y) * width + x] = black ? 1 : 0;
    }
  }
  return b;
}

std::vector<uint8_t> TestFont10x12() {
  using namespace rscfmt;
  constexpr int kHeight = 12, kFirst = 0x20, kLast = 0x7F, kCount = kLast - kFirst + 1;
  // The offset just past the last of the 97 entries (96 characters and one extra), where the glyph
  // data starts.
  const size_t bits = FontCharEntryAt(kCount + 1);
  std::vector<uint8_t> f(bits + static_cast<size_t>(kCount + 1) * 2 * kHeight, 0);
  FontHeader& h = *EditRecord<FontHeader>(f, 0);
  h.version = kFontVersion;
  h.size = static_cast<uint32_t>(f.size());
  h.pixelWidth = 10;
  h.pixelHeight = kHeight;
  h.avgWidth = 10;
  h.maxWidth = 10;
  h.firstChar = kFirst;
  h.lastChar = kLast;
  // Counted from firstChar: 0x7F - 0x20 = 95.
  h.defaultChar = kLast - kFirst;
  h.bitsOffset = static_cast<uint32_t>(bits);
  // Runs one past the last character; that extra entry gets a width and an offset, but its glyph
  // stays blank.
  for (int k = 0; k <= kCount; ++k) {
    size_t glyph = bits + static_cast<size_t>(k) * 2 * kHeight;
    FontCharEntry& e = *EditRecord<FontCharEntry>(f, FontCharEntryAt(k));
    e.width = 10;
    e.offset = static_cast<uint16_t>(glyph);
    int c = kFirst + k;
    if (k == kCount || c == ' ') continue;
    for (int row = 0; row < kHeight; ++row) {
      for (int x = 0; x < 10; ++x) {
        // A bar in column 1 plus the code's low seven bits in columns 3 to 9, on odd rows from 3
        // to 9. 'A' (0x41) has bits 0 and 6 set, hence columns 3 and 9.
        bool black = c == kLast || (row < 10 && (x == 1 || (x >= 3 && x < 10 && row >= 2 &&
                                                            ((c >> (x - 3)) & 1) && row % 2)));
        // Glyph bytes run down each 8-pixel strip before the next one starts: x = 9, row = 3 is
        // byte 12 + 3 = 15, mask 0x40.
        if (black) f[glyph + static_cast<size_t>(x / 8) * kHeight + row] |= 0x80 >> (x % 8);
      }
    }
  }
  return f;
}

}  // namespace runtime_test
