// Rsc: the resource file, and the form objects' data, as operations of the call table.
#include "penlib/core/ops.h"
#include "penlib/rsc/resources.h"

namespace penlib {
namespace {

// RscOpenResourceFile(path, status) -> file reference (never 0). Status 0x0102 when the file
// cannot be opened, 0x0103 when it holds no container, 0x0104 when the container is damaged;
// the result is then 0.
machine::FarResult OpenFileOp(const Call& call) {
  return WordResult(rsc::OpenResourceFile(call.As<const char>(0), call.As<uint16_t>(1)));
}

// RscCloseResourceFile(file, status). Status 0x0106 for a file that is not open.
machine::FarResult CloseFileOp(const Call& call) {
  rsc::CloseResourceFile(call.Word(0), call.As<uint16_t>(1));
  return NoResult();
}

// RscGetResource(id, &type, status) -> a copy of the resource from the file opened last, kept
// until the library closes; type receives the resource's type. Null with status 0x0105 (no
// such resource), 0x0107 (no file open) or 0x0104 (damaged).
machine::FarResult GetResourceOp(const Call& call) {
  return PointerResult(rsc::GetResource(call.Word(0), call.As<uint16_t>(1), call.As<uint16_t>(2)));
}

// FrmInitForm(resource id, status) -> form handle, from the file opened last. 0xFFFF with
// status 0x0105 (no such form resource), 0x0107 (no file open) or 0x0104 (damaged form or
// picture).
machine::FarResult InitFormOp(const Call& call) {
  return WordResult(rsc::InitForm(call.Word(0), call.As<uint16_t>(1)));
}

// FrmDeleteForm(&form, status): frees the form and sets the variable to 0xFFFF. Status 0x0106
// for a handle that names no form (the variable is left alone).
machine::FarResult DeleteFormOp(const Call& call) {
  rsc::DeleteForm(call.As<uint16_t>(0), call.As<uint16_t>(1));
  return NoResult();
}

// FrmGetControlIndex(form, control id) -> the control's index, 0xFFFF when there is none.
machine::FarResult ControlIndexOp(const Call& call) {
  return WordResult(rsc::GetControlIndex(call.Word(0), call.Word(1)));
}

// FrmGetFieldIndex(form, field id) -> the field's index, 0xFFFF when there is none.
machine::FarResult FieldIndexOp(const Call& call) {
  return WordResult(rsc::GetFieldIndex(call.Word(0), call.Word(1)));
}

// FrmGetControlValue(form, index) -> the control's value (check box: 1 ticked); 0 for an unknown
// form or index.
machine::FarResult GetValueOp(const Call& call) {
  return WordResult(rsc::GetControlValue(call.Word(0), call.Word(1)));
}

// FrmSetControlValue(form, index, value): sets the value without drawing; unknown form or index:
// nothing.
machine::FarResult SetValueOp(const Call& call) {
  rsc::SetControlValue(call.Word(0), call.Word(1), call.Word(2));
  return NoResult();
}

// FrmGetObjectData(form, index, 3, &descriptor): points the descriptor at the library's own
// zero-terminated copy of the field's text. Another kind, an unknown form or index: nothing.
machine::FarResult GetDataOp(const Call& call) {
  rsc::GetObjectData(call.Word(0), call.Word(1), call.Word(2), call.As<TextDescriptor>(3));
  return NoResult();
}

// FrmSetObjectData(form, index, 3, &descriptor): the field's text becomes a copy of the text
// (up to its first zero byte) and the field's ink goes; nothing is drawn. Another kind, an
// unknown form or index: nothing.
machine::FarResult SetDataOp(const Call& call) {
  rsc::SetObjectData(call.Word(0), call.Word(1), call.Word(2), call.As<TextDescriptor>(3));
  return NoResult();
}

}  // namespace

void RegisterResourceOps() {
  RegisterOp(Op::RscOpenResourceFile, OpenFileOp);
  RegisterOp(Op::RscCloseResourceFile, CloseFileOp);
  RegisterOp(Op::RscGetResource, GetResourceOp);
  RegisterOp(Op::FrmInitForm, InitFormOp);
  RegisterOp(Op::FrmDeleteForm, DeleteFormOp);
  RegisterOp(Op::FrmGetControlIndex, ControlIndexOp);
  RegisterOp(Op::FrmGetFieldIndex, FieldIndexOp);
  RegisterOp(Op::FrmGetControlValue, GetValueOp);
  RegisterOp(Op::FrmSetControlValue, SetValueOp);
  RegisterOp(Op::FrmGetObjectData, GetDataOp);
  RegisterOp(Op::FrmSetObjectData, SetDataOp);
}

void ResourcesClose() {
  rsc::CloseAll();
}

}  // namespace penlib
