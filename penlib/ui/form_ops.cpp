// The form manager (Frm) and the controls (Ctl): forms made from their resources and freed, their
// objects' indexes, values and texts, drawing forms and controls, the active form, and the pen
// and keys that forms and run-time buttons answer.
//
// Look of the objects (all texts in the library's 8 x 16 system font):
//   push button  white face, a one-pixel black frame with its corner pixels left out, the
//                caption centred; while the pen is inside, the face is inverted
//   check box    a 12 x 12 box with a one-pixel frame at (2, 2) of its bounds, a tick in it
//                when the value is 1, the text from x = 24; while the pen is inside, the box
//                is inverted
//   touch area   nothing drawn; while the pen is inside, its bounds are inverted
//   label        its lines from its top-left corner, 16 pixels apart; kind 1 a horizontal line
//                one pixel thick, as long as its width
#include <algorithm>
#include <cstring>
#include <string_view>

#include "formats/resource_format.h"
#include "penlib/core/ops.h"
#include "penlib/rsc/resources.h"
#include "penlib/ui/fields.h"
#include "penlib/ui/forms.h"
#include "penlib/ui/handwriting.h"
#include "penlib/ui/runtime.h"

namespace penlib {

bool FormCoversScreen(const Form& form) {
  // A page: at least half the screen each way. Pop-ups (the calculator) are smaller.
  const Runtime& rt = Rt();
  return form.bounds.width * 2 >= ScreenWidth(rt.displayOrientation) &&
         form.bounds.height * 2 >= ScreenHeight(rt.displayOrientation);
}

namespace {

constexpr int kBoxOffset = 2;
constexpr int kBoxSize = 12;
constexpr int kCheckTextOffset = 24;

void DrawTick(const Canvas& c, int bx, int by) {
  // Two pixels thick: down from (2, 5) to (4, 8), then up to (9, 2) of the box.
  for (int t = 0; t < 2; ++t) {
    DrawLine(c, bx + 2, by + 5 + t, bx + 4, by + 7 + t);
    DrawLine(c, bx + 4, by + 7 + t, bx + 9, by + 2 + t);
  }
}

void DrawCheckBox(const Canvas& c, const FormControl& ctl) {
  int bx = ctl.bounds.left + kBoxOffset, by = ctl.bounds.top + kBoxOffset;
  FillRect(c, bx, by, kBoxSize, kBoxSize, false);
  FrameRect(c, bx, by, kBoxSize, kBoxSize, 1);
  if (ctl.value == 1) DrawTick(c, bx, by);
}

void CheckBoxFeedback(const Canvas& c, const FormControl& ctl) {
  InvertRect(c, ctl.bounds.left + kBoxOffset, ctl.bounds.top + kBoxOffset, kBoxSize, kBoxSize);
}

void PushButtonFeedback(const Canvas& c, const FormControl& ctl) {
  const Rect& b = ctl.bounds;
  if (ctl.drawn) {
    InvertRect(c, b.left + 1, b.top + 1, b.width - 2, b.height - 2);
  } else {
    InvertRect(c, b.left, b.top, b.width, b.height);
  }
}

bool IsCheckBox(const FormControl& ctl) {
  return ctl.style == rscfmt::kStyleCheckBox;
}

void Feedback(const Canvas& c, const FormControl& ctl) {
  if (IsCheckBox(ctl)) {
    CheckBoxFeedback(c, ctl);
  } else {
    PushButtonFeedback(c, ctl);
  }
}

void DrawLabel(const Canvas& c, const FormLabel& label) {
  if (label.kind == rscfmt::kLabelKindLine) {
    HLine(c, label.rect.left, label.rect.top, std::max<int>(1, label.rect.width));
    return;
  }
  const FontFace& face = Rt().systemFont;
  int y = label.rect.top;
  size_t start = 0;
  const std::string& t = label.text;
  while (start <= t.size()) {
    size_t end = t.find('\n', start);
    if (end == std::string::npos) end = t.size();
    size_t len = end - start;
    if (len > 0 && t[start + len - 1] == '\r') --len;
    DrawText(c, face, t.data() + start, len, label.rect.left, y);
    y += face.pixelHeight;
    start = end + 1;
  }
}

void DrawForm(Window& window, bool everything) {
  Form& form = *window.form;
  Canvas c = WindowCanvas(window);
  if (everything) {
    FillRect(c, 0, 0, form.bounds.width, form.bounds.height, false);
    for (const FormPicture& p : form.pictures) {
      if (p.bitmap) DrawBitmap(c, *p.bitmap, p.rect.left, p.rect.top);
    }
    for (const FormLabel& l : form.labels) DrawLabel(c, l);
  }
  for (size_t i = 0; i < form.fields.size(); ++i) DrawField(c, form, i);
  if (everything) {
    for (const FormControl& ctl : form.controls) {
      if (ctl.drawn) DrawFormControl(c, ctl, false);
    }
  }
}

// Tracks the pen over control `index` of the form in `window` from a pen-down at `down`
// (screen coordinates); on a selection flips a check box and queues the control's event.
void TrackFormControl(Window& window, size_t index, Point down) {
  Form& form = *window.form;
  Canvas c = WindowCanvas(window);
  auto inside = [&](Point p) {
    Point w = ToWindow(window, p);
    return Inside(form.controls[index].bounds, w.x, w.y);
  };
  bool selected = TrackPen(down, inside, [&](bool) { Feedback(c, form.controls[index]); });
  if (!selected) return;
  FormControl& ctl = form.controls[index];
  if (IsCheckBox(ctl)) {
    ctl.value = ctl.value ? 0 : 1;
    DrawCheckBox(c, ctl);
  }
  EventRecord ev = MakeEvent(kControlSelectedEvent);
  ev.eData = ctl.id;
  PostEvent(ev);
}

// The first control in resource order whose bounds hold the screen point, or -1.
int ControlAt(const Window& window, Point p) {
  const Form& form = *window.form;
  const Point w = ToWindow(window, p);
  for (size_t i = 0; i < form.controls.size(); ++i) {
    if (Inside(form.controls[i].bounds, w.x, w.y)) return static_cast<int>(i);
  }
  return -1;
}

// Hand-writing in field `index`: the pen is followed until it goes up. `beside`: the stroke began
// just outside the field (it counts only as a scratch-out).
void Write(Window& window, size_t index, Point down, bool beside = false) {
  Form& form = *window.form;
  Canvas c = WindowCanvas(window);
  const bool focuses = !beside && FieldTakesCharacters(form.fields[index]) &&
                       form.focusField != static_cast<int>(index);
  if (focuses) {
    int old = form.focusField;
    form.focusField = static_cast<int>(index);
    if (old >= 0 && old < static_cast<int>(form.fields.size())) {
      DrawField(c, form, static_cast<size_t>(old));
    }
    DrawField(c, form, index);
  }
  HandwritingStrokeBegin(window, index, ToWindow(window, down));
  EventRecord ev;
  while (NextTrackingEvent(ev)) {
    HandwritingStrokePoint(window, index, ToWindow(window, Point{ev.ePenX, ev.ePenY}));
    if (ev.eType == kPenUpEvent) break;
  }
  HandwritingStrokeEnd(window, index, focuses, beside);
}

RuntimeControl* FindControl(const void* record, uint16_t* handleOut = nullptr) {
  if (!record) return nullptr;
  ControlRecordBytes bytes;
  std::memcpy(&bytes, record, sizeof bytes);
  if (bytes.magic != kControlMagic) return nullptr;
  auto it = Rt().controls.find(bytes.handle);
  if (it == Rt().controls.end()) return nullptr;
  if (handleOut) *handleOut = bytes.handle;
  return &it->second;
}

FormControl AsFormControl(const RuntimeControl& ctl) {
  FormControl f;
  f.id = ctl.id;
  f.bounds = ctl.bounds;
  f.drawn = 1;
  f.caption = ctl.label;
  return f;
}

}  // namespace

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
    Write(*active, static_cast<size_t>(f), p);
    return 1;
  }
  if (int f = FieldBeside(*active->form, w.x, w.y); f >= 0) {
    Write(*active, static_cast<size_t>(f), p, true);
    return 1;
  }
  // A pop-up lets the pen through to the enabled page beneath it, outside its own bounds.
  Window* page = FindWindow(rt.pageBeneath);
  if (!FormCoversScreen(*active->form) && !Inside(BoundsOf(*active), p.x, p.y) && page &&
      page != active && page->form && page->enabled) {
    if (int i = ControlAt(*page, p); i >= 0) {
      TrackFormControl(*page, static_cast<size_t>(i), p);
      return 1;
    }
  }
  return 0;
}

// --- Run-time buttons -------------------------------------------------------------------------

// CtlNewButton(record, id, 0, 1, 5, 1, 0, 0, 0, bounds, label, length): makes a push button
// and writes its mark, handle, id and bounds into the caller's 40-byte record (a record that
// names a live button is reused). The seven constants are not used. A missing record or
// bounds: nothing.
void handler::CtlNewButton(const Args<Op::CtlNewButton>& call) {
  void* record = call.Get<"record">();
  const Rect* bounds = call.Get<"bounds">();
  const char* label = call.Get<"label">();
  if (!record || !bounds) return;
  Runtime& rt = Rt();
  uint16_t handle = 0;
  RuntimeControl* ctl = FindControl(record, &handle);
  if (!ctl) {
    while (rt.nextControl == 0 || rt.controls.count(rt.nextControl)) ++rt.nextControl;
    handle = rt.nextControl++;
    ctl = &rt.controls[handle];
  }
  ctl->id = call.Get<"id">();
  ctl->bounds = *bounds;
  ctl->label = label ? std::string(label, call.Get<"labelLength">()) : std::string();
  ctl->owner = 0;
  ControlRecordBytes bytes{};
  bytes.magic = kControlMagic;
  bytes.handle = handle;
  bytes.id = ctl->id;
  bytes.bounds = ctl->bounds;
  std::memcpy(record, &bytes, sizeof bytes);
}

// CtlDrawControl(record, 0): draws the button in the draw window and binds it to that window.
// An unknown record: nothing.
void handler::CtlDrawControl(const Args<Op::CtlDrawControl>& call) {
  RuntimeControl* ctl = FindControl(call.Get<"record">());
  if (!ctl) return;
  ctl->owner = Rt().drawWindow;
  DrawFormControl(DrawCanvas(), AsFormControl(*ctl), false);
}

// CtlHandleEvent(record, event, status) -> 1 for a pen-down inside the button of an enabled
// window (tracked to the pen-up; a pen-up inside queues type 9 with the button's id), else 0.
// Status 0, or 0x0106 for an unknown record or a missing event.
uint8_t handler::CtlHandleEvent(const Args<Op::CtlHandleEvent>& call) {
  RuntimeControl* ctl = FindControl(call.Get<"record">());
  const EventRecord* ev = call.Get<"event">();
  uint16_t* status = call.Status();
  if (!ctl || !ev) {
    SetStatus(status, kErrBadHandle);
    return 0;
  }
  SetStatus(status, kOk);
  Window* owner = FindWindow(ctl->owner ? ctl->owner : Rt().drawWindow);
  if (ev->eType != kPenDownEvent || !owner || !owner->enabled) return 0;
  Canvas c = WindowCanvas(*owner);
  FormControl shape = AsFormControl(*ctl);
  auto inside = [&](Point p) {
    Point w = ToWindow(*owner, p);
    return Inside(shape.bounds, w.x, w.y);
  };
  Point down{ev->ePenX, ev->ePenY};
  if (!inside(down)) return 0;
  if (TrackPen(down, inside, [&](bool) { PushButtonFeedback(c, shape); })) {
    EventRecord sel = MakeEvent(kControlSelectedEvent);
    sel.eData = shape.id;
    PostEvent(sel);
  }
  return 1;
}

void DrawFormControl(const Canvas& c, const FormControl& ctl, bool inverted) {
  const Rect& b = ctl.bounds;
  if (IsCheckBox(ctl)) {
    DrawCheckBox(c, ctl);
    const FontFace& face = Rt().systemFont;
    DrawText(c, face, ctl.caption.data(), ctl.caption.size(), b.left + kCheckTextOffset, b.top);
  } else if (ctl.drawn) {
    FillRect(c, b.left, b.top, b.width, b.height, false);
    FrameRect(c, b.left, b.top, b.width, b.height, 1);
    SetPixel(c, b.left, b.top, false);
    SetPixel(c, b.left + b.width - 1, b.top, false);
    SetPixel(c, b.left, b.top + b.height - 1, false);
    SetPixel(c, b.left + b.width - 1, b.top + b.height - 1, false);
    const FontFace& face = Rt().systemFont;
    int textWidth = static_cast<int>(ctl.caption.size()) * face.maxWidth;
    int x = b.left + (b.width - textWidth) / 2;
    int y = b.top + (b.height - face.pixelHeight) / 2;
    DrawText(c, face, ctl.caption.data(), ctl.caption.size(), x, y);
  }
  if (inverted) Feedback(c, ctl);
}

Form FormFromResource(rsc::FormResource&& resource) {
  Form form;
  form.resourceId = resource.resourceId;
  form.bounds = resource.bounds;
  form.resource = std::move(resource.resource);
  for (rsc::FieldResource& f : resource.fields) {
    FormField field;
    static_cast<rsc::FieldResource&>(field) = std::move(f);
    form.fields.push_back(std::move(field));
  }
  for (rsc::ControlResource& c : resource.controls) {
    FormControl control;
    static_cast<rsc::ControlResource&>(control) = std::move(c);
    form.controls.push_back(std::move(control));
  }
  form.labels = std::move(resource.labels);
  form.pictures = std::move(resource.pictures);
  return form;
}

uint16_t InitForm(uint16_t id, uint16_t* status) {
  rsc::FormResource resource;
  if (!rsc::ReadForm(id, resource, status)) return kNotFound;
  auto form = std::make_unique<Form>(FormFromResource(std::move(resource)));
  auto window = std::make_unique<Window>();
  window->bounds = form->bounds;
  window->form = std::move(form);
  SetStatus(status, kOk);
  return AddWindow(std::move(window));
}

void DeleteForm(uint16_t* handle, uint16_t* status) {
  if (!handle || !FindForm(*handle)) {
    SetStatus(status, kErrBadHandle);
    return;
  }
  RemoveWindow(*handle);
  *handle = kNotFound;
  SetStatus(status, kOk);
}

namespace {

// The index of the first object with the id in one of a form's lists, or kNotFound.
template <typename Objects>
uint16_t IndexOfId(const Objects& objects, uint16_t id) {
  for (size_t i = 0; i < objects.size(); ++i) {
    if (objects[i].id == id) return static_cast<uint16_t>(i);
  }
  return kNotFound;
}

}  // namespace

uint16_t GetControlIndex(uint16_t form, uint16_t id) {
  Form* f = FindForm(form);
  return f ? IndexOfId(f->controls, id) : kNotFound;
}

uint16_t GetFieldIndex(uint16_t form, uint16_t id) {
  Form* f = FindForm(form);
  return f ? IndexOfId(f->fields, id) : kNotFound;
}

uint16_t GetControlValue(uint16_t form, uint16_t index) {
  Form* f = FindForm(form);
  if (!f || index >= f->controls.size()) return 0;
  return f->controls[index].value;
}

void SetControlValue(uint16_t form, uint16_t index, uint16_t value) {
  Form* f = FindForm(form);
  if (!f || index >= f->controls.size()) return;
  f->controls[index].value = value;
}

void GetObjectData(uint16_t form, uint16_t index, uint16_t kind, TextDescriptor* text) {
  Form* f = FindForm(form);
  if (!text || !f || kind != ops::kObjectDataFieldText || index >= f->fields.size()) return;
  const std::string& t = f->fields[index].text;
  text->text = t.c_str();
  text->length = static_cast<uint16_t>(t.size());
}

void SetObjectData(uint16_t form, uint16_t index, uint16_t kind, const TextDescriptor* text) {
  Form* f = FindForm(form);
  if (!text || !f || kind != ops::kObjectDataFieldText || index >= f->fields.size()) return;
  const std::string_view given = text->text ? std::string_view(text->text, text->length) : "";
  // A text is held up to its first zero byte, as the program's strings are.
  f->fields[index].text = given.substr(0, given.find('\0'));
  FieldTextSet(form, index);
}

}  // namespace penlib
