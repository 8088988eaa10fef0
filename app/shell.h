// The page shell: switching pages, the main event loop and the dispatch of control selections.
#pragma once

#include <cstdint>

#include "pages/pages.h"

// Shows the introduction, or, when its form was not created, the first page after it (by
// CONTINUE) that exists. False, with nothing shown, when no page exists.
bool ShowFirstPage();

void DispatchEvent(EventRecord* event);
void Navigate(uint16_t controlId);
void SetHandMode(uint16_t controlId);
