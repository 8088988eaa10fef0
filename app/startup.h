// Start-up and shut-down of the demonstration.
#pragma once

#include <cstdint>

#include "pages/pages.h"

// The program's own file, opened as its resource file, and the status of the start-up.
extern const char* resourceFilePath;
extern ErrorWord startupStatus;

// The program's entry point: argument 0 is the program's own path. Returns the exit status
// (the low 8 bits are the process exit code).
int OrsaMain(int argc, char** argv);

uint16_t LoadResources();
FormHandle LoadForm(const char* path, uint16_t resourceId, ErrorWord* status);
uint16_t DeleteForms();
void ShutDown();

// Finds the file of the running program from argument 0: a path with a slash is taken as it
// stands (a symbolic link leads to the program's file when opened), a bare name is looked up
// in PATH like the shell does; when neither names a file, the system's record of the running
// executable is used.
const char* FindOwnPath(const char* argument0);

// Waits for one key press on the console, read without echo and discarded.
void WaitForKey();

// Called by start-up once the forms are loaded (Parts owned by the page shell).
void ShowForm(FormHandle form);
void RunEventLoop();
