// Evt: the events a program takes.
#include "penlib/core/ops.h"
#include "penlib/ui/runtime.h"

namespace penlib {

// EvtGetEvent(event, status): fills the record with the next queued event, or waits for the
// backend's next input (a nil event when there is none). Status 0, or 0x0109 for a missing
// record.
void handler::EvtGetEvent(const Args<Op::EvtGetEvent>& call) {
  EventRecord* out = call.Get<"event">();
  uint16_t* status = call.Status();
  EventRecord ev = NextEvent();
  if (out) *out = ev;
  SetStatus(status, out ? kOk : kErrBadArgument);
}

}  // namespace penlib
