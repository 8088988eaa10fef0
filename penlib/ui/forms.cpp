// The form manager (forms.h): live forms made from their resources and freed, their objects'
// indexes, values and texts, how a form is drawn, and the pen on its controls and fields.
#include "penlib/ui/forms.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "formats/resource_format.h"
#include "penlib/rsc/resources.h"
#include "penlib/ui/controls.h"
#include "penlib/ui/fields.h"
#include "penlib/ui/handwriting.h"

namespace penlib {

bool FormCoversScreen(const Form& form) {
  const Runtime& rt = Rt();
  return form.bounds.width * 2 >= ScreenWidth(rt.displayOrientation) &&
         form.bounds.height * 2 >= ScreenHeight(rt.displayOrientation);
}

namespace {

void DrawLabel(const Canvas& c, const FormLabel& label) {
  if (label.kind == rscfmt::kLabelKindLine) {
    HLine(c, label.rect.left, label.rect.top, std::max<int>(1, label.rect.width));
    return;
  }
  const FontFace& face = Rt().systemFont;
  int y = label.rect.top;
  size_t start = 0;
  const std::string& t = label.text;
  // Lines go down the screen: none below the clip is looked at.
  const int clipBottom = c.clipBottom - c.originY;
  while (start <= t.size() && y < clipBottom) {
    size_t end = t.find('\n', start);
    if (end == std::string::npos) end = t.size();
    size_t len = end - start;
    if (len > 0 && t[start + len - 1] == '\r') --len;
    DrawText(c, face, t.data() + start, len, label.rect.left, y);
    y += face.pixelHeight;
    start = end + 1;
  }
}

bool Overlap(const Rect& a, const Rect& b) {
  return a.width > 0 && a.height > 0 && b.width > 0 && b.height > 0 && a.left < b.left + b.width &&
         b.left < a.left + a.width && a.top < b.top + b.height && b.top < a.top + a.height;
}

}  // namespace

struct FormLayers {
  struct Layer {
    bool built = false;
    PanelRect clip;                // the panel rectangle the form covers in this orientation
    std::vector<uint8_t> surface;  // a packed panel holding the layer inside `clip`
  };
  std::array<Layer, 3> byOrientation;
  // The controls drawn afresh every time, since they overlap a field or another control and
  // the order of drawing decides what shows; the others are part of the layer, a check box
  // without its tick.
  std::vector<uint8_t> live;
};

namespace {

FormLayers& LayersOf(Form& form) {
  if (!form.layers) {
    form.layers = std::make_shared<FormLayers>();
    FormLayers& l = *form.layers;
    l.live.assign(form.controls.size(), 0);
    std::vector<Rect> extents;
    for (const FormControl& ctl : form.controls) extents.push_back(ControlExtent(ctl));
    for (size_t i = 0; i < form.controls.size(); ++i) {
      for (const FormField& f : form.fields) l.live[i] |= Overlap(extents[i], f.bounds);
      for (size_t j = 0; j < extents.size(); ++j) {
        if (j != i) l.live[i] |= Overlap(extents[i], extents[j]);
      }
    }
  }
  return *form.layers;
}

// Bounds white, pictures, labels and the controls of the layer, as a whole drawing paints them
// before the fields.
void DrawUnchanging(const Canvas& c, Form& form) {
  const FormLayers& layers = LayersOf(form);
  FillRect(c, 0, 0, form.bounds.width, form.bounds.height, false);
  for (const FormPicture& p : form.pictures) {
    if (p.bitmap) DrawBitmap(c, *p.bitmap, p.rect.left, p.rect.top);
  }
  for (const FormLabel& l : form.labels) DrawLabel(c, l);
  for (size_t i = 0; i < form.controls.size(); ++i) {
    const FormControl& ctl = form.controls[i];
    if (!ctl.drawn || layers.live[i]) continue;
    FormControl clear = ctl;
    clear.value = 0;
    DrawFormControl(c, clear, false);
  }
}

// The form's unchanging layer in the canvas's orientation, drawn first when there is none yet.
const FormLayers::Layer& LayerFor(const Canvas& c, Form& form) {
  FormLayers::Layer& layer = LayersOf(form).byOrientation[c.orientation % 3];
  const PanelRect clip = ClipOnPanel(c);
  if (!layer.built || layer.clip.x0 != clip.x0 || layer.clip.y0 != clip.y0 ||
      layer.clip.x1 != clip.x1 || layer.clip.y1 != clip.y1) {
    layer.surface.assign(static_cast<size_t>(kPanelBytes + kPanelRowBytes), 0);
    DrawUnchanging(OnSurface(c, layer.surface.data()), form);
    layer.clip = clip;
    layer.built = true;
  }
  return layer;
}

}  // namespace

void DrawForm(Window& window, bool everything) {
  Form& form = *window.form;
  Canvas c = WindowCanvas(window);
  if (everything) {
    const FormLayers::Layer& layer = LayerFor(c, form);
    CopyToPanel(layer.surface.data(), layer.clip);
  }
  for (size_t i = 0; i < form.fields.size(); ++i) DrawField(c, form, i);
  if (everything) {
    const FormLayers& layers = LayersOf(form);
    for (size_t i = 0; i < form.controls.size(); ++i) {
      const FormControl& ctl = form.controls[i];
      if (!ctl.drawn) continue;
      if (layers.live[i]) {
        DrawFormControl(c, ctl, false);
      } else if (IsCheckBox(ctl) && ctl.value == 1) {
        DrawCheckBoxTick(c, ctl);
      }
    }
  }
}

void TrackFormControl(Window& window, size_t index, Point down) {
  Form& form = *window.form;
  Canvas c = WindowCanvas(window);
  const int reach = Rt().penReach;
  auto inside = [&](Point p) {
    Point w = ToWindow(window, p);
    return WithinReach(form.controls[index].bounds, w.x, w.y, reach);
  };
  bool selected = TrackPen(down, inside, [&](bool) { ControlFeedback(c, form.controls[index]); });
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

int ControlAt(const Window& window, Point p) {
  const Form& form = *window.form;
  const Point w = ToWindow(window, p);
  for (size_t i = 0; i < form.controls.size(); ++i) {
    if (Inside(form.controls[i].bounds, w.x, w.y)) return static_cast<int>(i);
  }
  return -1;
}

int ControlNear(const Window& window, Point p, int reach) {
  if (int i = ControlAt(window, p); i >= 0 || reach <= 0) return i;
  const Form& form = *window.form;
  const Point w = ToWindow(window, p);
  int nearest = -1;
  long best = static_cast<long>(reach) * reach;
  for (size_t i = 0; i < form.controls.size(); ++i) {
    const long gap = GapSquared(form.controls[i].bounds, w.x, w.y);
    if (gap <= best && (nearest < 0 || gap < best)) {
      nearest = static_cast<int>(i);
      best = gap;
    }
  }
  return nearest;
}

void WriteInField(Window& window, size_t index, Point down, bool beside) {
  Form& form = *window.form;
  Canvas c = WindowCanvas(window);
  const bool focuses = !beside && FieldTakesCharacters(form.fields[index]) &&
                       form.focusField != static_cast<int>(index);
  const int old = form.focusField;
  if (focuses) {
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
  if (Rt().penCancelled) {
    // Nothing of a cancelled stroke stays: neither its ink nor the focus it gave.
    if (focuses) {
      form.focusField = old;
      if (old >= 0 && old < static_cast<int>(form.fields.size())) {
        DrawField(c, form, static_cast<size_t>(old));
      }
    }
    HandwritingStrokeTakeBack(window, index);
    return;
  }
  HandwritingStrokeEnd(window, index, focuses, beside);
}

Form FormFromResource(rsc::FormResource&& resource) {
  Form form;
  form.resourceId = resource.resourceId;
  form.bounds = resource.bounds;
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
  // The unchanging layer is drawn now, in the orientation in force, so that showing the form
  // is a copy and its live parts.
  if (RuntimeIsOpen()) LayerFor(WindowCanvas(*window), *window->form);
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
