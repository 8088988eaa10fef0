// Today's date for the check (dateText, "MM/DD/YY"), taken once at start-up by TakeDate from
// the operating-system service.
#include <cstdio>

#include "machine/machine.h"
#include "order/check.h"

char dateText[30];

void TakeDate() {
  machine::DosDate d = machine::DosGetDate();
  std::snprintf(dateText, sizeof dateText, "%02d/%02d/%02d", d.month, d.day, d.year);
}
