// The check: amounts, their texts and the date.
#pragma once

extern char dateText[30];

// Today's date into dateText as month/day/year ("03/15/1990").
void TakeDate();
