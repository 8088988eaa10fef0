// Rsc: the resource file, and the form objects' data.
#include "penlib/core/ops.h"

namespace penlib {

void RegisterResourceOps() {}

void ResourcesClose() {}

}  // namespace penlib
