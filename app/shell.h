// The page shell: switching pages, the main event loop and the dispatch of control selections.
#pragma once

#include <cstdint>

#include "pages/pages.h"

void DispatchEvent(EventRecord* event);
void Navigate(uint16_t controlId);
void SetHandMode(uint16_t controlId);
