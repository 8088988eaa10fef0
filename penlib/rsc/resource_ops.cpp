// Rsc: resource files and resources, as operations of the call table.
#include "penlib/core/ops.h"
#include "penlib/rsc/resources.h"

namespace penlib::rsc {
namespace {

// RscOpenResourceFile(path, status) -> file reference (never 0). Status 0x0102 when the file
// cannot be opened, 0x0103 when it holds no container, 0x0104 when the container is damaged;
// the result is then 0.
machine::FarResult OpenFileOp(const Call& call) {
  return WordResult(OpenResourceFile(call.As<const char>(0), call.As<uint16_t>(1)));
}

// RscCloseResourceFile(file, status). Status 0x0106 for a file that is not open.
machine::FarResult CloseFileOp(const Call& call) {
  CloseResourceFile(call.Word(0), call.As<uint16_t>(1));
  return NoResult();
}

// RscGetResource(id, &type, status) -> a copy of the resource from the file opened last, kept
// until the library closes; type receives the resource's type. Null with status 0x0105 (no
// such resource), 0x0107 (no file open) or 0x0104 (damaged).
machine::FarResult GetResourceOp(const Call& call) {
  return PointerResult(GetResource(call.Word(0), call.As<uint16_t>(1), call.As<uint16_t>(2)));
}

}  // namespace

void RegisterResourceOps() {
  RegisterOp(Op::RscOpenResourceFile, OpenFileOp);
  RegisterOp(Op::RscCloseResourceFile, CloseFileOp);
  RegisterOp(Op::RscGetResource, GetResourceOp);
}

}  // namespace penlib::rsc
