// The raster font reader the text drawing uses.
#pragma once

#include "penlib/rsc/font.h"
