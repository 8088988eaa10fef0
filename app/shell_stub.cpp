// Page switching and the event loop (placeholders until the pages are built).
#include "app/startup.h"

void ShowForm(FormHandle) {}

void RunEventLoop() {}
