// The program's forms and what more than one room of the program knows about them: the twelve
// form variables, the page now shown, the two fonts, the ids of the shared controls, the
// orientations and the panel's size. Below the shell, the order, the calculator and the
// notices; it knows none of them.
#pragma once

#include <cstdint>

#include "platform/api.h"

// A form variable whose form could not be created holds kNoForm; the library refuses that
// handle, so drawing or freeing it does nothing.
constexpr FormHandle kNoForm = 0xFFFF;

// Set by the start-up, in the order the forms are created.
extern FormHandle introForm;
extern FormHandle instructionsForm;
extern FormHandle entreeForm;
extern FormHandle chickenForm;
extern FormHandle seafoodForm;
extern FormHandle beefForm;
extern FormHandle extrasForm;
extern FormHandle nutritionForm;
extern FormHandle checkForm;
extern FormHandle closingForm;
extern FormHandle calcForm;
extern FormHandle finalForm;

// The page now shown; kNoForm before the first page. Written only by ShowForm.
extern FormHandle currentForm;

// The demonstration font (current from the start-up on) and the font current before it, in
// which the program draws its own texts over the forms.
extern FontPtr demoFont;
extern FontPtr previousFont;

// The buttons that most pages carry, with the same ids on each (the calculator's keys take
// them too: they close it).
constexpr uint16_t kTellMeMoreId = 1000;
constexpr uint16_t kPreviousId = 1001;
constexpr uint16_t kContinueId = 1002;
// QUIT, on the last page only.
constexpr uint16_t kQuitId = 10000;

// Controls of single pages, by the ids the form sources give them (resources/forms/).
constexpr uint16_t kLeftHandId = 0x8020;     // introduction
constexpr uint16_t kRightHandId = 0x8021;    // introduction
constexpr uint16_t kChickenAreaId = 0x8024;  // entree categories
constexpr uint16_t kSeafoodAreaId = 0x8025;  // entree categories
constexpr uint16_t kBeefAreaId = 0x8026;     // entree categories
constexpr uint16_t kCalculatorId = 0x802B;   // nutrition
// The check: the hand-written fields and GRAND TOTAL.
constexpr uint16_t kTipField = 0x8045;
constexpr uint16_t kGrandTotalId = 0x8046;
constexpr uint16_t kRoomField = 0x8047;
constexpr uint16_t kSignatureField = 0x8048;

// Display (and pen) orientations: the two hand modes and the upright notice.
constexpr uint8_t kRightHand = ops::kOrientationLandscape;
constexpr uint8_t kPortraitView = ops::kOrientationPortrait;
constexpr uint8_t kLeftHand = ops::kOrientationTurned;

// The panel in pixels, as the right-hand and left-hand modes show it; turned upright it is
// kPanelHeight wide and kPanelWidth high.
constexpr int16_t kPanelWidth = 640;
constexpr int16_t kPanelHeight = 400;
