// The table of the visitor's keys, and what is made from it: the lookup of a press, the kiosk's
// rules, the lines of --help and of the key help. Used by the window backend and the usage text.
#include "host/core/visitor_keys.h"

namespace {

using K = VisitorKeyCode;
using A = VisitorAction;

constexpr VisitorKey kVisitorKeys[] = {
    {A::kKeyHelp,
     {{K::kF1}},
     1,
     KioskUse::kWithKioskHelp,
     Shown::kAlways,
     "F1",
     "key help",
     "F1",
     "this help"},
    {A::kPauseScript,
     {{K::kF6}, {K::kPause}},
     2,
     KioskUse::kAlways,
     Shown::kOutsideKiosk,
     "F6 or Pause",
     "pause a script being played, or go on",
     "F6 or Pause",
     "pause a script, or go on"},
    {A::kTurnCounterClockwise,
     {{K::kF7}},
     1,
     KioskUse::kWithKioskViewKeys,
     Shown::kAlways,
     "F7 / F8",
     "turn the view a quarter counter-clockwise / clockwise",
     "F7 / F8",
     "turn the view a quarter"},
    {A::kTurnClockwise,
     {{K::kF8}},
     1,
     KioskUse::kWithKioskViewKeys,
     Shown::kAlways,
     nullptr,
     nullptr,
     nullptr,
     nullptr},
    {A::kTurnHalf,
     {{K::kF9}},
     1,
     KioskUse::kWithKioskViewKeys,
     Shown::kAlways,
     "F9",
     "turn the view half round (reads a left-hand page upright)",
     "F9",
     "turn the view half round"},
    {A::kFullscreen,
     {{K::kF11}, {K::kEnter, kModAlt}},
     2,
     KioskUse::kNever,
     Shown::kAlways,
     "F11 or Alt+Enter",
     "fullscreen on or off",
     "F11",
     "fullscreen on or off"},
    {A::kSnapshot,
     {{K::kF12}},
     1,
     KioskUse::kNever,
     Shown::kAlways,
     "F12",
     "write the panel to DIR/snapshot-NNN.png",
     "F12",
     "write a snapshot"},
    {A::kEndRun,
     {{K::kQ, kModCtrl | kModAlt}},
     1,
     // The stand's owner's way out: in a kiosk only where allowed, and never told to visitors.
     KioskUse::kWithKioskQuitKeys,
     Shown::kOutsideKiosk,
     "Ctrl+Alt+Q",
     "end the run (in --kiosk only with --kiosk-quit-keys)",
     "Ctrl+Alt+Q",
     "end the run"},
};

// The columns the keys' descriptions start in: --help's, the key help's.
constexpr size_t kUsageColumn = 20;
constexpr size_t kHelpColumn = 14;

std::string Padded(const char* text, size_t column) {
  std::string s = text;
  s.resize(column, ' ');
  return s;
}

}  // namespace

std::span<const VisitorKey> VisitorKeys() {
  return kVisitorKeys;
}

bool Allowed(const VisitorKey& key, const KeyRules& rules) {
  if (!rules.kiosk) return true;
  switch (key.kiosk) {
    case KioskUse::kAlways:
      return true;
    case KioskUse::kNever:
      return false;
    case KioskUse::kWithKioskHelp:
      return rules.kioskHelp;
    case KioskUse::kWithKioskViewKeys:
      return rules.kioskViewKeys;
    case KioskUse::kWithKioskQuitKeys:
      return rules.kioskQuitKeys;
  }
  return false;
}

const VisitorKey* FindVisitorKey(VisitorKeyCode code, uint8_t mods) {
  for (const VisitorKey& key : kVisitorKeys) {
    for (int i = 0; i < key.chordCount; ++i) {
      const KeyChord& chord = key.chords[i];
      if (chord.key == code && (mods & chord.mods) == chord.mods) return &key;
    }
  }
  return nullptr;
}

std::string VisitorKeysUsage() {
  std::string text;
  for (const VisitorKey& key : kVisitorKeys) {
    if (key.usageKeys) text += "  " + Padded(key.usageKeys, kUsageColumn) + key.usage + "\n";
  }
  return text;
}

std::vector<std::string> VisitorKeysHelp(const KeyRules& rules) {
  std::vector<std::string> lines{"Keys of the window", ""};
  for (const VisitorKey& key : kVisitorKeys) {
    const bool shown =
        key.shown == Shown::kAlways || (key.shown == Shown::kOutsideKiosk && !rules.kiosk);
    if (key.helpKeys && shown && Allowed(key, rules)) {
      lines.push_back(Padded(key.helpKeys, kHelpColumn) + key.help);
    }
  }
  lines.push_back("");
  lines.push_back("Any key or touch closes this help.");
  return lines;
}
