// Rsc: resource files and resources.
#include "penlib/core/ops.h"
#include "penlib/rsc/resources.h"

namespace penlib {

// RscOpenResourceFile(path, status) -> file reference (never 0). Status 0x0102 when the file
// cannot be opened, 0x0103 when it holds no container, 0x0104 when the container is damaged;
// the result is then 0.
uint16_t handler::RscOpenResourceFile(const Args<Op::RscOpenResourceFile>& call) {
  return rsc::OpenResourceFile(call.Get<"path">(), call.Status());
}

// RscCloseResourceFile(file, status). Status 0x0106 for a file that is not open.
void handler::RscCloseResourceFile(const Args<Op::RscCloseResourceFile>& call) {
  rsc::CloseResourceFile(call.Get<"file">(), call.Status());
}

// RscGetResource(id, &type, status) -> a copy of the resource from the file opened last, kept
// until the library closes; type receives the resource's type. Null with status 0x0105 (no
// such resource), 0x0107 (no file open) or 0x0104 (damaged).
const void* handler::RscGetResource(const Args<Op::RscGetResource>& call) {
  return rsc::GetResource(call.Get<"id">(), call.Get<"type">(), call.Status());
}

}  // namespace penlib
