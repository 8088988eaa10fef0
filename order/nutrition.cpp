// The nutrition page's overlay (nutrition.h): drawn by the shell after the form, from the order
// summary and the figures of the chosen entree category.
#include "order/nutrition.h"

#include <cstring>

#include "order/catalogue.h"
#include "pages/pages.h"

namespace {

// Where the texts stand, in character cells of previousFont (8 x 16 pixels), right of the
// captions of the nutrition form's label 0x802A (resources/forms/nutrition.form), which starts at
// x 157, y 114 (column 19, row 7): "Soup:" to "Dessert:" on rows 7 to 11, ending by column 32,
// and "Calories" to "Potassium" on rows 13 to 19, ending by column 36.
constexpr int kNameColumn = 35;
constexpr int kFirstNameRow = 7;
constexpr int kFigureColumn = 40;
constexpr int kFirstFigureRow = 13;

void DrawText(const char* text, int column, int row, int cw, int lh) {
  WinDrawChars(text, static_cast<uint16_t>(std::strlen(text)), static_cast<int16_t>(column * cw),
               static_cast<int16_t>(row * lh));
}

}  // namespace

const char* const nutritionSets[kNutritionSetCount][kNutritionFigureCount + 1] = {
    {"2,200  ", "   70g ", "  237g ", "  142g ", "   22mg", "   73mg", "   15mg", nullptr},
    {"2,000  ", "   50g ", "  190g ", "  100g ", "   15mg", "   60mg", "   10mg", nullptr},
    {"1,900  ", "   60g ", "  180g ", "   90g ", "   12mg", "   50mg", "   12mg", nullptr},
    {"1,200  ", "   45g ", "  125g ", "   75g ", "   10mg", "   40mg", "   10mg", nullptr},
};

void DrawNutritionOverlay() {
  FontPtr kept = FntSetFont(previousFont);
  int lh = FntLineHeight();
  int cw = FntCharWidth();

  // Every course keeps its row; an empty name leaves the row blank.
  const char* const names[] = {soupName, saladName, entreeName, beverageName, dessertName};
  int row = kFirstNameRow;
  for (const char* name : names) DrawText(name, kNameColumn, row++, cw, lh);

  int set = (entreeKind >= kBeefCourse && entreeKind <= kSeafoodCourse) ? entreeKind : 3;
  row = kFirstFigureRow;
  for (const char* const* figure = nutritionSets[set]; *figure != nullptr; ++figure) {
    DrawText(*figure, kFigureColumn, row++, cw, lh);
  }

  FntSetFont(kept);
}
