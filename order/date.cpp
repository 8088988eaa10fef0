#include <cstdio>

#include "machine/machine.h"
#include "order/check.h"

char dateText[30];

void TakeDate() {
  machine::DosDate d = machine::DosGetDate();
  std::snprintf(dateText, sizeof dateText, "%02d/%02d/%02d", d.month, d.day, d.year);
}
