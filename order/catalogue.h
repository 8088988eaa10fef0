// The bill of fare: 28 dishes in seven courses, the check boxes that hold the visitor's ticks,
// and the order summary (at most one dish per course) that the nutrition page and the check
// show.
#pragma once

#include <cstdint>

#include "platform/api.h"

// One dish. The form is the address of the program-wide form variable, read at each use,
// because the handles exist only once start-up has created the forms.
struct MenuItem {
  FormHandle* form;
  uint16_t controlId;
  const char* name;
  uint32_t price;    // cents
  int16_t selected;  // -1 cleared, otherwise the check box value last read; only 1 is chosen
};

// The courses, numbered as courseRanges is indexed; 0 to 2 are the entree categories.
enum Course : int16_t {
  kBeefCourse = 0,
  kChickenCourse = 1,
  kSeafoodCourse = 2,
  kSoupCourse = 3,
  kSaladCourse = 4,
  kDessertCourse = 5,
  kBeverageCourse = 6,
};
constexpr int kCourseCount = 7;
constexpr int kMenuItemCount = 28;

struct CourseRange {
  int16_t first;
  int16_t end;  // one past the last item
};

// 28 dishes followed by a record whose form pointer is null.
extern MenuItem menuCatalogue[kMenuItemCount + 1];
extern const CourseRange courseRanges[kCourseCount];

// The order summary, rebuilt by BuildOrderSummary.
constexpr int kDishNameSize = 50;
extern int16_t entreeKind;  // -1 none, 0 beef, 1 chicken, 2 seafood
extern char entreeName[kDishNameSize];
extern char soupName[kDishNameSize];
extern char saladName[kDishNameSize];
extern char dessertName[kDishNameSize];
extern char beverageName[kDishNameSize];
extern uint32_t entreePrice;
extern uint32_t soupPrice;
extern uint32_t saladPrice;
extern uint32_t dessertPrice;
extern uint32_t beveragePrice;

// Empties the check page's hand-written fields.
extern const char* emptyText;

uint16_t GetControlValueById(FormHandle form, uint16_t controlId);
void ClearCheckBoxById(FormHandle form, uint16_t controlId);
void ReadMenuSelections();
int16_t FirstSelectedItem(int16_t course);
void BuildOrderSummary();
void ClearEntreeCategory(int16_t category);
void ResetOrder();
