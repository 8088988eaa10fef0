// The page shell: switching pages, the main event loop and the dispatch of control selections.
#pragma once

#include <cstdint>

#include "platform/api.h"

constexpr uint16_t kTellMeMoreId = 1000;
constexpr uint16_t kPreviousId = 1001;
constexpr uint16_t kContinueId = 1002;
constexpr uint16_t kQuitId = 10000;
constexpr uint16_t kLeftHandId = 0x8020;
constexpr uint16_t kRightHandId = 0x8021;
constexpr uint16_t kChickenAreaId = 0x8024;
constexpr uint16_t kSeafoodAreaId = 0x8025;
constexpr uint16_t kBeefAreaId = 0x8026;
constexpr uint16_t kCalculatorId = 0x802B;
constexpr uint16_t kGrandTotalId = 0x8046;

// Display (and pen) orientations: the hand modes and the upright notice.
constexpr uint8_t kRightHand = 0;
constexpr uint8_t kPortraitView = 1;
constexpr uint8_t kLeftHand = 2;

void DispatchEvent(EventRecord* event);
void Navigate(uint16_t controlId);
void SetHandMode(uint16_t controlId);
