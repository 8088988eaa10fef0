// The program's entries for the library's operations (api.h), every one written from the list of
// operations (entries.h): one typed call through the link each, its declaration checked
// against the list.
#include "platform/api.h"

#include "formats/operations.h"
#include "platform/entries.h"

ORSA_PROGRAM_OPERATIONS(ORSA_API_ENTRY, ORSA_API_ARG)
