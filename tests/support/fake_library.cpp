// A recording stand-in for the resident library: placed in a vector with its signature, it
// records every call with its arguments and answers with what the test set up.
#include "tests/support/fake_library.h"

#include <cstring>

#include "platform/link.h"

namespace testing_support {

// Hooks far calls at entry_ so that code under test reaches a recorder instead of a real library.
// Each call is copied into calls, EvtGetEvent then has its record filled, and the answer comes
// from respond or, when that is unset, from the default of a zero status. Status supports that
// default by walking back from the last argument to the nearest pointer, whatever that pointer is
// for.
uint16_t* RecordedCall::Status() const {
  for (size_t i = args.size(); i-- > 0;) {
    if (args[i].kind == machine::FarArg::Kind::kPointer)
      return static_cast<uint16_t*>(args[i].pointer);
  }
  return nullptr;
}

void PlaceSignature(uint8_t vector, machine::FarAddress at, uint8_t lengthByte) {
  const char* name = "Quillet API";
  machine::PokeByte(at.segment, static_cast<uint16_t>(at.offset + 4), lengthByte);
  // Eleven characters go to +5 through +15 without a terminating zero. They are the same whatever
  // lengthByte says, so a test can pair the right name with a wrong length.
  for (uint16_t i = 0; i < 11; ++i) {
    machine::PokeByte(at.segment, static_cast<uint16_t>(at.offset + 5 + i),
                      static_cast<uint8_t>(name[i]));
  }
  machine::SetVector(vector, at);
}

FakeLibrary::FakeLibrary(uint8_t vector, machine::FarAddress at)
    : entry_{at.segment, static_cast<uint16_t>(at.offset + 2)} {
  PlaceSignature(vector, at);
  machine::MapCode(entry_, [this](const machine::FarCallFrame& frame) {
    RecordedCall call;
    call.op = static_cast<Op>(frame.al);
    call.cx = frame.cx;
    call.args.assign(frame.args, frame.args + frame.count);
    // Recorded before respond runs, so respond can already find this call at the back of calls.
    calls.push_back(call);
    if (call.op == Op::EvtGetEvent && call.Pointer(0) != nullptr) NextEvent(call.Pointer(0));
    if (respond) return respond(call);
    // Status() would return the event record itself if that were the last pointer, and zeroing it
    // would wipe the event type, so the event operations are left out.
    if (uint16_t* status = call.Status();
        status && (call.op != Op::EvtGetEvent && call.op != Op::FrmHandleEvent)) {
      *status = 0;
    }
    return machine::FarResult{};
  });
}

void FakeLibrary::NextEvent(void* record) {
  Event e;
  if (!events.empty()) {
    e = events.front();
    events.pop_front();
  } else {
    static const uint16_t kDryTypes[3] = {9, 9, 6};
    int turn = dryEvents++ % 3;
    e.type = kDryTypes[turn];
    e.word = turn == 0 ? 10000 : turn == 1 ? 1 : dryForm;
  }
  auto* bytes = static_cast<uint8_t*>(record);
  // The caller's record must hold 30 bytes. Byte 17 is an odd offset, hence memcpy rather than a
  // uint16_t store.
  std::memset(bytes, 0, 30);
  std::memcpy(bytes, &e.type, 2);
  std::memcpy(bytes + 17, &e.word, 2);
}

FakeLibrary::~FakeLibrary() {
  // The mapped handler holds this, so it must go before the object does.
  machine::UnmapCode(entry_);
}

std::vector<Op> FakeLibrary::Ops() const {
  std::vector<Op> ops;
  for (const RecordedCall& c : calls) ops.push_back(c.op);
  return ops;
}

std::vector<RecordedCall> FakeLibrary::CallsOf(Op op) const {
  std::vector<RecordedCall> out;
  for (const RecordedCall& c : calls) {
    if (c.op == op) out.push_back(c);
  }
  return out;
}

void ResetMachine() {
  machine::ResetMemory();
  machine::ResetServices();
  apiLink = ApiLinkState{};
}

void Console::Install() {
  machine::Services s;
  s.write = [this](const char* text, size_t n) { output.append(text, n); };
  // Returns -1 at once, so nothing blocks on a key. Both lambdas hold this, so the Console must
  // outlive the installed services.
  s.readKey = [this] {
    ++keyWaits;
    return -1;
  };
  s.date = [] { return machine::DosDate{1990, 3, 15}; };
  machine::SetServices(s);
}

}  // namespace testing_support
