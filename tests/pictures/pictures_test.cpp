// Checks the ten committed page pictures: their format, and that their pixels fit
// the forms drawn over them. Every full-screen picture is placed at form position
// (-3, -14), so form point (x, y) is picture pixel (x + 3, y + 14); the calculator's
// face is placed at (0, 0) of its form.

#include "tests/support/pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Rect {
  int left, top, width, height;
};

std::string Describe(const Rect& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
         std::to_string(r.width) + ", " + std::to_string(r.height) + ")";
}

using test_pictures::Picture;

bool LoadPicture(const std::string& name, Picture& pic, std::string& error,
                 test_pictures::PngHeader* header = nullptr) {
  return test_pictures::ReadPng(std::string(ORSA_PICTURES_DIR) + "/" + name, pic, error, header);
}

// The pictures are loaded once; a failed load shows up in the format test and
// leaves an empty picture behind for the others.
const Picture& Load(const std::string& name) {
  static std::vector<std::pair<std::string, Picture>> cache;
  for (const auto& [n, p] : cache)
    if (n == name) return p;
  Picture pic;
  std::string error;
  if (!LoadPicture(name, pic, error)) ADD_FAILURE() << error;
  cache.emplace_back(name, std::move(pic));
  return cache.back().second;
}

// Placement of a full-screen picture on its form.
constexpr int kOffsetX = 3;
constexpr int kOffsetY = 14;
// The part of a form that a full-screen picture covers.
constexpr Rect kVisible = {0, 0, 640 - kOffsetX, 400 - kOffsetY};

// Counts the black pixels of a form rectangle, clipped to what the picture covers.
int BlackIn(const Picture& pic, Rect r, int offsetX, int offsetY) {
  int count = 0;
  for (int y = r.top; y < r.top + r.height; ++y)
    for (int x = r.left; x < r.left + r.width; ++x) {
      int px = x + offsetX, py = y + offsetY;
      if (px >= 0 && py >= 0 && px < pic.width && py < pic.height && pic.Black(px, py)) ++count;
    }
  return count;
}

int BlackOnPage(const Picture& pic, Rect r) {
  return BlackIn(pic, r, kOffsetX, kOffsetY);
}

Rect Grow(Rect r, int by) {
  return {r.left - by, r.top - by, r.width + 2 * by, r.height + 2 * by};
}

// A text label at (left, top): 8 pixels per character of its longest line, 16 per line.
Rect Label(int left, int top, int columns, int lines) {
  return {left, top, 8 * columns, 16 * lines};
}

// Texts the program draws in 8 x 16 character cells: columns [first, end), rows
// first to last, dy pixels below the cell tops.
Rect Cells(int firstColumn, int endColumn, int firstRow, int lastRow, int dy = 0) {
  return {8 * firstColumn, 16 * firstRow + dy, 8 * (endColumn - firstColumn),
          16 * (lastRow - firstRow + 1)};
}

// The bottom row of page buttons.
constexpr Rect kTellMeMore = {77, 362, 105, 20};
constexpr Rect kContinue = {285, 362, 73, 20};
constexpr Rect kPrevious = {485, 362, 73, 20};
constexpr Rect kQuit = {109, 362, 41, 20};

// The dish column of an entree page: four check boxes of the given widths at
// top 90 + 68k, each with its line 16 pixels lower and a two-line description
// 20 pixels below the box, both 24 pixels right of the box.
std::vector<Rect> DishColumn(int left, std::initializer_list<int> boxWidths,
                             std::initializer_list<int> descriptionColumns) {
  std::vector<Rect> rects = {kTellMeMore, kPrevious, kContinue};
  int k = 0;
  for (int w : boxWidths) rects.push_back({left, 90 + 68 * k++, w, 16});
  k = 0;
  for (int cols : descriptionColumns) {
    rects.push_back({left + 24, 106 + 68 * k, 248, 1});
    rects.push_back(Label(left + 24, 110 + 68 * k++, cols, 2));
  }
  return rects;
}

std::vector<Rect> Join(std::initializer_list<std::vector<Rect>> lists) {
  std::vector<Rect> all;
  for (const auto& l : lists) all.insert(all.end(), l.begin(), l.end());
  return all;
}

const std::vector<Rect> kNutritionPage = {
    kTellMeMore,
    kPrevious,
    kContinue,
    {77, 330, 89, 20},        // CALCULATOR
    Label(317, 34, 30, 2),    // heading
    Label(157, 114, 17, 13),  // course captions and nutrient names
    Cells(35, 80, 7, 11),     // the chosen dishes, to the right edge
    Cells(40, 47, 13, 19),    // the figures, 7 characters each
};

const std::vector<Rect> kCheckPage = {
    kTellMeMore,
    kPrevious,
    kContinue,
    {301, 242, 97, 20},        // GRAND TOTAL
    {333, 210, 32, 16},        // tip field
    {133, 274, 64, 16},        // room-number field
    {160, 304, 296, 48},       // signature field
    Label(197, 34, 54, 1),     // heading
    Label(77, 178, 43, 10),    // captions of the check
    Cells(25, 60, 5, 9),       // dish lines with their amounts
    Cells(53, 60, 11, 15),     // subtotal, tax, tip, grand total
    Cells(40, 50, 17, 17, 2),  // the date
};

const std::vector<Rect> kClosingPage = {kPrevious, kContinue, Label(77, 122, 62, 11)};

const std::vector<Rect> kIntroPage = {
    kTellMeMore,
    kContinue,
    Label(25, 322, 53, 1),  // instruction line
    {20, 320, 440, 32},     // the hand-mode message, text rows 20 and 21
};

const std::vector<Rect> kExtrasPage = {
    kTellMeMore,
    kPrevious,
    kContinue,              // page buttons
    Label(53, 98, 5, 1),    // SALAD
    Label(53, 194, 4, 1),   // SOUP
    Label(357, 82, 7, 1),   // DESSERT
    Label(357, 194, 9, 1),  // BEVERAGES
    {53, 130, 249, 48},     // the three salad check boxes
    {53, 226, 249, 64},     // the four soup check boxes
    {357, 114, 217, 64},    // the four dessert check boxes
    {357, 226, 217, 80},    // the five beverage check boxes
};

struct PageClear {
  const char* file;
  std::vector<Rect> clear;  // form rectangles the form or the program draws into
};

const std::vector<PageClear>& PagesToKeepClear() {
  static const std::vector<PageClear> pages = {
      {"intro.png", kIntroPage},
      {"instructions.png", {kTellMeMore, kPrevious, kContinue, Label(25, 322, 75, 1)}},
      {"entree.png", {kTellMeMore, kPrevious, kContinue}},
      {"beef.png", DishColumn(45, {225, 201, 265, 193}, {65, 69, 57, 55})},
      {"chicken.png", DishColumn(41, {241, 241, 241, 313}, {72, 72, 59, 57})},
      {"seafood.png", DishColumn(45, {209, 233, 201, 249}, {71, 68, 61, 58})},
      {"extras.png", kExtrasPage},
      {"plain.png", Join({kNutritionPage, kCheckPage, kClosingPage})},
      {"final.png", {kPrevious, kContinue, kQuit}},
  };
  return pages;
}

// Pixels kept white around everything the forms draw over a picture.
constexpr int kMargin = 3;

struct Format {
  const char* file;
  int width, height;
};

const Format kFormats[] = {
    {"calc-face.png", 174, 162}, {"final.png", 640, 400},        {"intro.png", 640, 400},
    {"entree.png", 640, 400},    {"instructions.png", 640, 400}, {"chicken.png", 640, 400},
    {"seafood.png", 640, 400},   {"beef.png", 640, 400},         {"extras.png", 640, 400},
    {"plain.png", 640, 400},
};

TEST(Pictures, AreOneBitGreyOfTheirSize) {
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.file);
    Picture pic;
    test_pictures::PngHeader header;
    std::string error;
    if (!LoadPicture(f.file, pic, error, &header)) {
      ADD_FAILURE() << error;
      continue;
    }
    EXPECT_EQ(pic.width, f.width);
    EXPECT_EQ(pic.height, f.height);
    EXPECT_EQ(header.bitDepth, 1);
    EXPECT_EQ(header.colorType, 0);  // greyscale
    int black = 0;
    for (bool b : pic.pixels) black += b;
    EXPECT_GT(black, 0) << "blank picture";
  }
}

TEST(Pictures, LeaveTheFormsTextsControlsAndFieldsWhite) {
  for (const PageClear& page : PagesToKeepClear()) {
    const Picture& pic = Load(page.file);
    if (pic.pixels.empty()) continue;
    for (const Rect& r : page.clear)
      EXPECT_EQ(BlackOnPage(pic, Grow(r, kMargin)), 0)
          << page.file << ": ink over form area " << Describe(r);
  }
}

// A touch area that only the picture marks must hold its drawing entirely: a band
// just inside the area's edges stays white, and the area itself carries at least
// the given share of ink.
struct TouchArea {
  const char* file;
  const char* what;
  Rect area;
  double minInk;
};

const TouchArea kTouchAreas[] = {
    {"intro.png", "left hand", {140, 90, 150, 200}, 0.25},
    {"intro.png", "right hand", {360, 90, 150, 200}, 0.25},
    {"entree.png", "chicken icon", {200, 50, 200, 150}, 0.10},
    {"entree.png", "fish icon", {25, 180, 200, 150}, 0.10},
    {"entree.png", "beef icon", {350, 180, 200, 150}, 0.10},
};

int BlackOnEdgeBand(const Picture& pic, Rect r, int inside) {
  Rect inner = Grow(r, -inside);
  return BlackOnPage(pic, r) - BlackOnPage(pic, inner);
}

TEST(Pictures, DrawEachTouchAreaWithinItsBounds) {
  for (const TouchArea& t : kTouchAreas) {
    SCOPED_TRACE(std::string(t.file) + ": " + t.what);
    const Picture& pic = Load(t.file);
    if (pic.pixels.empty()) continue;
    const Rect& a = t.area;
    EXPECT_EQ(BlackOnEdgeBand(pic, a, 3), 0) << "drawing reaches the edge of the area";
    double ink = static_cast<double>(BlackOnPage(pic, a)) / (a.width * a.height);
    EXPECT_GE(ink, t.minInk);
  }
}

TEST(Pictures, HandsStandApartFromEverythingElse) {
  const Picture& pic = Load("intro.png");
  ASSERT_FALSE(pic.pixels.empty());
  for (const TouchArea& t : kTouchAreas) {
    if (std::string(t.file) != "intro.png") continue;
    SCOPED_TRACE(t.what);
    EXPECT_EQ(BlackOnEdgeBand(pic, Grow(t.area, 12), 12), 0) << "ink just outside the area";
    // The hand itself, above its caption, is mostly black.
    Rect hand = {t.area.left + 20, t.area.top + 20, t.area.width - 40, 130};
    EXPECT_GE(BlackOnPage(pic, hand), hand.width * hand.height * 55 / 100);
  }
}

TEST(Pictures, KeepTheEntreeOverlapStripsWhite) {
  const Picture& pic = Load("entree.png");
  ASSERT_FALSE(pic.pixels.empty());
  // Where the chicken area overlaps the fish and the beef areas.
  for (const Rect& strip : {Rect{200, 180, 25, 20}, Rect{350, 180, 50, 20}})
    EXPECT_EQ(BlackOnPage(pic, strip), 0) << Describe(strip);
}

// The calculator's touch areas, form-relative; its face sits at (0, 0).
struct Key {
  const char* name;
  Rect bounds;
};

const Key kKeys[] = {
    {"clear", {14, 45, 32, 15}},    {"close", {54, 45, 32, 15}},
    {"multiply", {94, 45, 32, 15}}, {"divide", {134, 45, 32, 15}},
    {"7", {14, 67, 32, 15}},        {"8", {54, 67, 32, 15}},
    {"9", {94, 67, 32, 15}},        {"minus", {134, 67, 32, 15}},
    {"4", {14, 89, 32, 15}},        {"5", {54, 89, 32, 15}},
    {"6", {94, 89, 32, 15}},        {"plus", {134, 89, 32, 15}},
    {"1", {14, 111, 32, 15}},       {"2", {54, 111, 32, 15}},
    {"3", {94, 111, 32, 15}},       {"equals", {134, 111, 32, 38}},
    {"0", {14, 133, 71, 15}},       {"decimal point", {94, 133, 32, 15}},
};

int BlackOnFace(const Picture& pic, Rect r) {
  return BlackIn(pic, r, 0, 0);
}

// The four sides of a rectangle's outline, one pixel thick, without its corners.
std::vector<Rect> Sides(Rect r) {
  return {{r.left + 1, r.top, r.width - 2, 1},
          {r.left + 1, r.top + r.height - 1, r.width - 2, 1},
          {r.left, r.top + 1, 1, r.height - 2},
          {r.left + r.width - 1, r.top + 1, 1, r.height - 2}};
}

int Area(const Rect& r) {
  return r.width * r.height;
}

TEST(Pictures, CalculatorFaceHasAKeyUnderEveryTouchArea) {
  const Picture& pic = Load("calc-face.png");
  ASSERT_FALSE(pic.pixels.empty());
  for (const Key& k : kKeys) {
    SCOPED_TRACE(std::string("key ") + k.name + " " + Describe(k.bounds));
    // The key's outline runs one pixel outside the touch area all round...
    for (const Rect& side : Sides(Grow(k.bounds, 1)))
      EXPECT_EQ(BlackOnFace(pic, side), Area(side)) << "outline broken at " << Describe(side);
    // ...the touch area's own edge pixels are white, so the face is not shifted...
    for (const Rect& side : Sides(k.bounds))
      EXPECT_EQ(BlackOnFace(pic, side), 0) << "ink on the key's edge " << Describe(side);
    // ...and the symbol stands inside.
    EXPECT_GT(BlackOnFace(pic, Grow(k.bounds, -2)), 4);
  }
}

TEST(Pictures, CalculatorDisplayWindowFramesTheDisplayField) {
  const Picture& pic = Load("calc-face.png");
  ASSERT_FALSE(pic.pixels.empty());
  const Rect field = {22, 15, 136, 16};
  EXPECT_EQ(BlackOnFace(pic, Grow(field, 2)), 0);
  for (const Rect& side : Sides(Grow(field, 4)))
    EXPECT_EQ(BlackOnFace(pic, side), Area(side)) << "window outline broken at " << Describe(side);
}

TEST(Pictures, CornerOrnamentsSitInTheCoveredPartOfThePage) {
  // The lower-right corner ornament ends on the last covered form pixel, so it
  // shows on the panel rather than falling off it.
  for (const char* file : {"intro.png", "entree.png", "chicken.png", "plain.png"}) {
    const Picture& pic = Load(file);
    if (pic.pixels.empty()) continue;
    EXPECT_TRUE(pic.Black(kVisible.width - 1 + kOffsetX, kVisible.height - 1 + kOffsetY)) << file;
    EXPECT_TRUE(pic.Black(kOffsetX, kOffsetY)) << file;  // upper-left corner
  }
}

}  // namespace
