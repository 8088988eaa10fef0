// The nutrition page: the meal course by course and the fixed figures of its entree category.
#pragma once

constexpr int kNutritionSetCount = 4;
constexpr int kNutritionFigureCount = 7;

// Beef, chicken, seafood and no entree; seven texts of 7 characters each, then a null pointer.
extern const char* const nutritionSets[kNutritionSetCount][kNutritionFigureCount + 1];

// Draws the dish names and the figures over the nutrition form in the font the tablet had
// before the demonstration font was selected.
void DrawNutritionOverlay();
