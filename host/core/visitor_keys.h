// The keys for the visitor in the window, as one table: which key does what, where a kiosk
// allows it, and how `--help` and the key help (F1) tell it. The window's key handler, the key
// help and the usage text all read this table; the keys are named here without the window
// system (the window turns its own key codes into VisitorKeyCode). These keys never reach the
// library.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

enum class VisitorKeyCode : uint8_t { kF1, kF6, kPause, kF7, kF8, kF9, kF11, kF12, kEnter, kQ };

// Modifiers a key is pressed with (bits); a chord holds when all of its modifiers are down,
// whatever others are.
constexpr uint8_t kModAlt = 1;
constexpr uint8_t kModCtrl = 2;

struct KeyChord {
  VisitorKeyCode key;
  uint8_t mods = 0;
};

enum class VisitorAction : uint8_t {
  kKeyHelp,
  kPauseScript,
  kTurnCounterClockwise,
  kTurnClockwise,
  kTurnHalf,
  kFullscreen,
  kSnapshot,
  kEndRun,
};

// Where a kiosk (--kiosk) allows a key: always, never, or with the option that allows it.
enum class KioskUse : uint8_t {
  kAlways,
  kNever,
  kWithKioskHelp,
  kWithKioskViewKeys,
  kWithKioskQuitKeys
};

// Whom the key help (F1) shows a key to: every visitor, a visitor outside kiosk mode only, or
// nobody (a key for the stand's owner).
enum class Shown : uint8_t { kAlways, kOutsideKiosk, kNever };

struct VisitorKey {
  VisitorAction action;
  KeyChord chords[2];  // the chords that do it
  int chordCount;      // 1 or 2
  KioskUse kiosk;
  Shown shown;
  // How --help lists it: the keys as written there and what they do; null keys: told on the line
  // of the entry before (F8 with F7).
  const char* usageKeys;
  const char* usage;
  // How the key help lists it (when shown): the same, shorter.
  const char* helpKeys;
  const char* help;
};

// Every key for the visitor, in the order --help and the key help list them.
std::span<const VisitorKey> VisitorKeys();

// What a window lets its visitor use: a kiosk or not, and the kiosk's options.
struct KeyRules {
  bool kiosk = false;
  bool kioskHelp = false;      // --kiosk-help
  bool kioskViewKeys = false;  // --kiosk-view-keys
  bool kioskQuitKeys = false;  // --kiosk-quit-keys
};

bool Allowed(const VisitorKey& key, const KeyRules& rules);

// The key's entry for a press of `code` with the modifiers `mods` down; null when the press is
// no visitor key (it may be one for the library).
const VisitorKey* FindVisitorKey(VisitorKeyCode code, uint8_t mods);

// The keys of the window as `--help` shows them, the last line ending with a line break.
std::string VisitorKeysUsage();

// The lines of the key help (F1): the keys shown to this window's visitor that work here.
std::vector<std::string> VisitorKeysHelp(const KeyRules& rules);
