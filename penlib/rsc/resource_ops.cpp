// Rsc: the resource file, and the form objects' data, as operations of the call table.
#include "penlib/core/ops.h"
#include "penlib/rsc/resources.h"

namespace penlib {
namespace {

machine::FarResult OpenFileOp(const Call& call) {
  return WordResult(rsc::OpenResourceFile(call.As<const char>(0), call.As<uint16_t>(1)));
}

machine::FarResult CloseFileOp(const Call& call) {
  rsc::CloseResourceFile(call.Word(0), call.As<uint16_t>(1));
  return NoResult();
}

// The word out receives the resource's type.
machine::FarResult GetResourceOp(const Call& call) {
  return PointerResult(rsc::GetResource(call.Word(0), call.As<uint16_t>(1), call.As<uint16_t>(2)));
}

machine::FarResult InitFormOp(const Call& call) {
  return WordResult(rsc::InitForm(call.Word(0), call.As<uint16_t>(1)));
}

machine::FarResult DeleteFormOp(const Call& call) {
  rsc::DeleteForm(call.As<uint16_t>(0), call.As<uint16_t>(1));
  return NoResult();
}

machine::FarResult ControlIndexOp(const Call& call) {
  return WordResult(rsc::GetControlIndex(call.Word(0), call.Word(1)));
}

machine::FarResult FieldIndexOp(const Call& call) {
  return WordResult(rsc::GetFieldIndex(call.Word(0), call.Word(1)));
}

machine::FarResult GetValueOp(const Call& call) {
  return WordResult(rsc::GetControlValue(call.Word(0), call.Word(1)));
}

machine::FarResult SetValueOp(const Call& call) {
  rsc::SetControlValue(call.Word(0), call.Word(1), call.Word(2));
  return NoResult();
}

machine::FarResult GetDataOp(const Call& call) {
  rsc::GetObjectData(call.Word(0), call.Word(1), call.Word(2), call.As<TextDescriptor>(3));
  return NoResult();
}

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
