// The raster font reader the text drawing uses: the library's own when it is present, else the
// stand-in kept beside this file.
#pragma once

#if __has_include("penlib/rsc/font.h")
#include "penlib/rsc/font.h"
#else
#include "penlib/ui/font_standin.h"
#endif
