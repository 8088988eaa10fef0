// The bill of fare and the order (catalogue.h): the dish table with prices, reading the ticks
// back from the menu pages' check boxes, the first ticked dish of each course, the entree
// categories that exclude each other, and the reset on the introduction. Called by the shell,
// the nutrition overlay and the check.
#include "order/catalogue.h"

#include <cstring>

#include "order/check.h"
#include "pages/pages.h"

namespace {

// Copies a dish name into a summary text, never past its end.
void CopyName(char* target, const char* name) {
  std::strncpy(target, name, kDishNameSize - 1);
  target[kDishNameSize - 1] = '\0';
}

// The first ticked dish of a course into its name and price; nothing when none is ticked.
void TakeCourse(int16_t course, char* name, uint32_t* price) {
  int16_t item = FirstSelectedItem(course);
  if (item == -1) return;
  CopyName(name, menuCatalogue[item].name);
  *price = menuCatalogue[item].price;
}

}  // namespace

// Within a course the order of the records decides which dish counts when several are ticked;
// it is not the order of the check boxes on the screen.
MenuItem menuCatalogue[kMenuItemCount + 1] = {
    {&beefForm, 0x800D, "Boeuf Bourgignon", 1250, -1},
    {&beefForm, 0x800E, "Chile Colorado", 950, -1},
    {&beefForm, 0x800F, "New York Pepper Steak", 1425, -1},
    {&beefForm, 0x8010, "Veal Piccata", 1325, -1},
    {&chickenForm, 0x8015, "Chicken Cacciatore", 975, -1},
    {&chickenForm, 0x8014, "Cajun Fried Chicken", 825, -1},
    {&chickenForm, 0x8016, "Enchildas de Pollo con Mole", 750, -1},
    {&chickenForm, 0x8013, "Poulet au Moutarde", 1195, -1},
    {&seafoodForm, 0x801B, "Fried Calamari", 950, -1},
    {&seafoodForm, 0x801C, "Camarones Rancheros", 1175, -1},
    {&seafoodForm, 0x8019, "Poisson Braise", 1250, -1},
    {&seafoodForm, 0x801A, "Grilled Swordfish", 1475, -1},
    {&extrasForm, 0x8035, "Beef Barley", 250, -1},
    {&extrasForm, 0x8036, "Tomato Bisque", 195, -1},
    {&extrasForm, 0x8033, "Cream of Broccoli", 250, -1},
    {&extrasForm, 0x8034, "French Onion", 325, -1},
    {&extrasForm, 0x8031, "Caesar Salad", 250, -1},
    {&extrasForm, 0x8030, "Dinner Salad", 150, -1},
    {&extrasForm, 0x8032, "Spinach Salad", 225, -1},
    {&extrasForm, 0x803A, "Cheesecake", 225, -1},
    {&extrasForm, 0x8039, "Flan", 150, -1},
    {&extrasForm, 0x8038, "Gelato", 150, -1},
    {&extrasForm, 0x8037, "Petit Four", 150, -1},
    {&extrasForm, 0x803B, "Beer", 150, -1},
    {&extrasForm, 0x803F, "Coffee", 75, -1},
    {&extrasForm, 0x803D, "Soda", 75, -1},
    {&extrasForm, 0x803E, "Tea", 75, -1},
    {&extrasForm, 0x803C, "Wine", 225, -1},
    {nullptr, 0, "", 0, 0},
};

const CourseRange courseRanges[kCourseCount] = {
    {0, 4}, {4, 8}, {8, 12}, {12, 16}, {16, 19}, {19, 23}, {23, 28},
};

int16_t entreeKind = -1;
char entreeName[kDishNameSize];
char soupName[kDishNameSize];
char saladName[kDishNameSize];
char dessertName[kDishNameSize];
char beverageName[kDishNameSize];
uint32_t entreePrice = 0;
uint32_t soupPrice = 0;
uint32_t saladPrice = 0;
uint32_t dessertPrice = 0;
uint32_t beveragePrice = 0;

const char* emptyText = "";

uint16_t GetControlValueById(FormHandle form, uint16_t controlId) {
  uint16_t index = FrmGetControlIndex(form, controlId);
  return FrmGetControlValue(form, index);
}

void ClearCheckBoxById(FormHandle form, uint16_t controlId) {
  uint16_t index = FrmGetControlIndex(form, controlId);
  FrmSetControlValue(form, index, 0);
}

void ReadMenuSelections() {
  for (MenuItem* item = menuCatalogue; item->form != nullptr; ++item) {
    item->selected = static_cast<int16_t>(GetControlValueById(*item->form, item->controlId));
  }
}

int16_t FirstSelectedItem(int16_t course) {
  if (course < 0 || course >= kCourseCount) return -1;
  for (int16_t i = courseRanges[course].first; i < courseRanges[course].end; ++i) {
    if (menuCatalogue[i].selected == 1) return i;
  }
  return -1;
}

void BuildOrderSummary() {
  ReadMenuSelections();

  entreeName[0] = soupName[0] = saladName[0] = dessertName[0] = beverageName[0] = '\0';
  entreePrice = soupPrice = saladPrice = dessertPrice = beveragePrice = 0;
  subtotal = tax = tip = grandTotal = 0;
  entreeKind = -1;

  // Beef before chicken before seafood: the first category with a tick is the entree.
  for (int16_t category = kBeefCourse; category <= kSeafoodCourse; ++category) {
    int16_t item = FirstSelectedItem(category);
    if (item != -1) {
      CopyName(entreeName, menuCatalogue[item].name);
      entreePrice = menuCatalogue[item].price;
      entreeKind = category;
      break;
    }
  }
  TakeCourse(kSoupCourse, soupName, &soupPrice);
  TakeCourse(kSaladCourse, saladName, &saladPrice);
  TakeCourse(kDessertCourse, dessertName, &dessertPrice);
  TakeCourse(kBeverageCourse, beverageName, &beveragePrice);

  ComputeCheck();
  FormatCheckAmounts();
}

void ClearEntreeCategory(int16_t category) {
  if (category < kBeefCourse || category > kSeafoodCourse) return;
  for (int16_t i = courseRanges[category].first; i < courseRanges[category].end; ++i) {
    menuCatalogue[i].selected = -1;
    ClearCheckBoxById(*menuCatalogue[i].form, menuCatalogue[i].controlId);
  }
}

void ResetOrder() {
  for (MenuItem* item = menuCatalogue; item->form != nullptr; ++item) {
    item->selected = -1;
    ClearCheckBoxById(*item->form, item->controlId);
  }
  const uint16_t fields[] = {kSignatureField, kRoomField, kTipField};
  for (uint16_t id : fields) {
    uint16_t index = FrmGetFieldIndex(checkForm, id);
    TextDescriptor empty{emptyText, 0};
    FrmSetObjectData(checkForm, index, ops::kObjectDataFieldText, &empty);
  }
}
