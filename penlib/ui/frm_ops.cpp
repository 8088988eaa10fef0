// Frm: the form manager's operations. Forms made from their resources and freed, their
// objects' indexes, values and texts, drawing and erasing forms, the active form, and the pen and
// keys that forms answer.
#include "penlib/core/ops.h"
#include "penlib/ui/fields.h"
#include "penlib/ui/forms.h"
#include "penlib/ui/handwriting.h"
#include "penlib/ui/runtime.h"

namespace penlib {

// FrmInitForm(resource id, status) -> form handle, from the file opened last. 0xFFFF with
// status 0x0105 (no such form resource), 0x0107 (no file open) or 0x0104 (damaged form or
// picture).
uint16_t handler::FrmInitForm(const Args<Op::FrmInitForm>& call) {
  return InitForm(call.Get<"resourceId">(), call.Status());
}

// FrmDeleteForm(&form, status): frees the form and sets the variable to 0xFFFF. Status 0x0106
// for a handle that names no form (the variable is left alone).
void handler::FrmDeleteForm(const Args<Op::FrmDeleteForm>& call) {
  DeleteForm(call.Get<"form">(), call.Status());
}

// FrmGetControlIndex(form, control id) -> the control's index, 0xFFFF when there is none.
uint16_t handler::FrmGetControlIndex(const Args<Op::FrmGetControlIndex>& call) {
  return GetControlIndex(call.Get<"form">(), call.Get<"id">());
}

// FrmGetFieldIndex(form, field id) -> the field's index, 0xFFFF when there is none.
uint16_t handler::FrmGetFieldIndex(const Args<Op::FrmGetFieldIndex>& call) {
  return GetFieldIndex(call.Get<"form">(), call.Get<"id">());
}

// FrmGetControlValue(form, index) -> the control's value (check box: 1 ticked); 0 for an
// unknown form or index.
uint16_t handler::FrmGetControlValue(const Args<Op::FrmGetControlValue>& call) {
  return GetControlValue(call.Get<"form">(), call.Get<"index">());
}

// FrmSetControlValue(form, index, value): sets the value without drawing; unknown form or
// index: nothing.
void handler::FrmSetControlValue(const Args<Op::FrmSetControlValue>& call) {
  SetControlValue(call.Get<"form">(), call.Get<"index">(), call.Get<"value">());
}

// FrmGetObjectData(form, index, 3, &descriptor): points the descriptor at the library's own
// zero-terminated copy of the field's text. Another kind, an unknown form or index: nothing.
void handler::FrmGetObjectData(const Args<Op::FrmGetObjectData>& call) {
  GetObjectData(call.Get<"form">(), call.Get<"index">(), call.Get<"kind">(), call.Get<"data">());
}

// FrmSetObjectData(form, index, 3, &descriptor): the field's text becomes a copy of the text
// (up to its first zero byte) and the field's ink goes; nothing is drawn. Another kind, an
// unknown form or index: nothing.
void handler::FrmSetObjectData(const Args<Op::FrmSetObjectData>& call) {
  SetObjectData(call.Get<"form">(), call.Get<"index">(), call.Get<"kind">(), call.Get<"data">());
}

// FrmDrawForm(form, 1, what): the whole form when `what` is nonzero (bounds white, picture,
// labels, fields, drawn controls), its fields only when it is 0; the middle word is not used. A
// pending hand-written entry of the form is finished first. The form becomes the draw window,
// and a page the page beneath. An unknown form: nothing.
void handler::FrmDrawForm(const Args<Op::FrmDrawForm>& call) {
  uint16_t handle = call.Get<"form">();
  Window* w = FindWindow(handle);
  if (!w || !w->form) return;
  FinishPendingEntryOf(handle);
  DrawForm(*w, call.Get<"what">() != ops::kDrawFieldsOnly);
  Runtime& rt = Rt();
  rt.drawWindow = handle;
  if (FormCoversScreen(*w->form)) rt.pageBeneath = handle;
}

// FrmEraseForm(form): paints the form's bounds white, after finishing its pending entry. An
// unknown form: nothing.
void handler::FrmEraseForm(const Args<Op::FrmEraseForm>& call) {
  Window* w = FindWindow(call.Get<"form">());
  if (!w || !w->form) return;
  FinishPendingEntryOf(w->handle);
  const Rect& b = BoundsOf(*w);
  FillRect(ScreenCanvas(), b.left, b.top, b.width, b.height, false);
}

// FrmSetActiveForm(form): the form becomes the active window; when another form loses the
// active state, an event of type 6 with its handle is queued. An unknown form: nothing.
void handler::FrmSetActiveForm(const Args<Op::FrmSetActiveForm>& call) {
  uint16_t handle = call.Get<"form">();
  Runtime& rt = Rt();
  if (!FindForm(handle)) return;
  uint16_t old = rt.activeWindow;
  rt.activeWindow = handle;
  if (old != handle && FindForm(old)) {
    EventRecord ev = MakeEvent(kFormDeactivatedEvent);
    ev.eData = old;
    PostEvent(ev);
  }
}

// FrmHandleEvent(event, status) -> 1 when the active form used the event, else 0: a pen-down on
// a control (tracked to the pen-up; a selection queues type 9), in a hand-writing field (the
// stroke is followed and inked), or, under a pop-up, on a control of the page beneath; a key
// for its fields. Status 0, or 0x0109 for a missing event record.
uint8_t handler::FrmHandleEvent(const Args<Op::FrmHandleEvent>& call) {
  const EventRecord* ev = call.Get<"event">();
  SetStatus(call.Status(), ev ? kOk : kErrBadArgument);
  Runtime& rt = Rt();
  Window* active = FindWindow(rt.activeWindow);
  if (!ev || !active || !active->form) return 0;
  if (ev->eType == kKeyDownEvent) {
    return FieldHandleKey(WindowCanvas(*active), *active->form, ev->eKey) ? 1 : 0;
  }
  if (ev->eType != kPenDownEvent || !active->enabled) return 0;
  Point p{ev->ePenX, ev->ePenY};
  if (int i = ControlAt(*active, p); i >= 0) {
    TrackFormControl(*active, static_cast<size_t>(i), p);
    return 1;
  }
  const Point w = ToWindow(*active, p);
  if (int f = FieldAt(*active->form, w.x, w.y);
      f >= 0 && FieldTakesHandwriting(active->form->fields[static_cast<size_t>(f)])) {
    WriteInField(*active, static_cast<size_t>(f), p);
    return 1;
  }
  // A finger's tap just beside a control (a coarse pointer's reach) is a tap on the nearest.
  if (int i = ControlNear(*active, p, rt.penReach); i >= 0) {
    TrackFormControl(*active, static_cast<size_t>(i), p);
    return 1;
  }
  if (int f = FieldBeside(*active->form, w.x, w.y); f >= 0) {
    WriteInField(*active, static_cast<size_t>(f), p, true);
    return 1;
  }
  // A pop-up lets the pen through to the enabled page beneath it, outside its own bounds.
  Window* page = FindWindow(rt.pageBeneath);
  if (!FormCoversScreen(*active->form) && !Inside(BoundsOf(*active), p.x, p.y) && page &&
      page != active && page->form && page->enabled) {
    if (int i = ControlNear(*page, p, rt.penReach); i >= 0) {
      TrackFormControl(*page, static_cast<size_t>(i), p);
      return 1;
    }
  }
  return 0;
}

}  // namespace penlib
