// The log of a stand's visits (--visit-log): one JSON line per visit, appended when the visit
// ends. What goes into it is what the host can see of a visit from outside the program: the
// library's calls (the pages and notices drawn, the check as it is drawn) and the library's
// word to its backend on hand-written entries (taken or declined, never what was written).
// Nothing typed or written beyond what the check shows goes into it, and no signature ink.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/core/live_file.h"
#include "penlib/backend.h"
#include "penlib/penlib.h"

// One thing a visit did, as the visit's process tells its host.
struct VisitNote {
  enum class Kind : uint8_t {
    kPage,        // text: the page shown
    kNotice,      // a TELL ME MORE notice opened; text: the page it was opened on
    kCalculator,  // the calculator opened
    kCheck,       // the check was drawn: the order that follows replaces the last one
    kDish,        // text: "name\tprice"
    kSubtotal,    // text: the amount as the check shows it
    kTax,
    kTip,
    kTotal,
    kEntryTaken,     // text: the field ("tip", "room")
    kEntryDeclined,  // text: the field
    kHand,           // the display turned for a hand: text "left" or "right"
  };
  Kind kind = Kind::kPage;
  std::string text;
};

class VisitNotes {
 public:
  virtual ~VisitNotes() = default;
  virtual void Note(const VisitNote& note) = 0;
};

// Watches the library's calls as they are performed (penlib::Config::watch) and tells what
// they show of the visit: the pages, the notices, the calculator and the check's amounts.
class CallObserver {
 public:
  explicit CallObserver(VisitNotes& notes) : notes_(notes) {}
  void Call(const penlib::PerformedCall& call);
  // The name of a character field for the log ("tip", "room"), from its id.
  static std::string FieldName(uint16_t fieldId);

 private:
  void ReadCheck();
  VisitNotes& notes_;
  std::unordered_map<unsigned, unsigned> formOfHandle_;  // window handle -> form resource id
  std::string page_;
  bool onCheck_ = false;
  bool readingCheck_ = false;
  struct Text {
    std::string text;
    int y = 0;
  };
  std::vector<Text> checkTexts_;
  int tipRow_ = -1, totalRow_ = -1;
};

// How a visit ended.
enum class VisitEnding {
  kQuit,
  kIdle,
  kAttract,
  kAttractEnded,
  kAttractStopped,
  kCrash,
  kHung,
  kRunEnd
};
constexpr int kVisitEndingCount = 8;
const char* VisitEndingName(VisitEnding ending);

// The stand the visit log's lines and the metrics name (--stand; the host's name by default).
void SetStandName(const std::string& name);
const std::string& StandName();
// The host's name, or "stand" when it has none.
std::string HostName();

// A visit as the log tells it, gathered from its notes.
class VisitRecord : public VisitNotes {
 public:
  VisitRecord(std::function<uint32_t()> clock, bool attract);
  void Note(const VisitNote& note) override;
  // A pen or key input the visit got: counted, and its time kept (the first and the last).
  void CountInput();
  // The visit ended: `code` is its exit code, or 128 + the signal that ended it.
  std::string Json(VisitEnding ending, int code) const;
  // A visitor's visit: one with input that was not the attract loop.
  bool ByVisitor() const { return !attract_ && inputs_ > 0; }
  bool ReachedTotal() const { return !total_.empty(); }
  // From the first input to the last, or -1 without input.
  int64_t EngagedMs() const { return inputs_ ? int64_t{lastInput_} - firstInput_ : -1; }

 private:
  std::function<uint32_t()> clock_;
  bool attract_;
  int64_t startedAt_;  // wall clock, seconds since 1970
  uint32_t start_;     // the backend's clock
  struct Page {
    std::string name;
    uint32_t at;
  };
  std::vector<Page> pages_;
  std::vector<std::string> notices_;
  std::vector<std::pair<std::string, std::string>> dishes_;
  std::string subtotal_, tax_, tip_, total_;
  int taken_ = 0, declined_ = 0, calculator_ = 0;
  long inputs_ = 0;
  uint32_t firstInput_ = 0, lastInput_ = 0;  // since the visit's start
  bool leftHand_ = false;
};

// The log file: added to, never emptied; each line reaches the disk itself when it is written
// (a power cut loses at most the visit under way). A log renamed away (log rotation without
// copytruncate) is followed by a new file of its name, made at the next line. A line that
// cannot be written (a full disk) is said once for the run, as any output failure, and kept:
// it is written, whole, with the next line that can be, so the log goes on where it stopped.
class VisitLog {
 public:
  bool Open(const std::string& path, std::string& error) {
    return file_.Open(path, {.mode = 0644, .sync = true, .followName = true}, error);
  }
  bool is_open() const { return file_.is_open(); }
  // False when the line (or one kept from before) could not be written yet.
  bool Write(const std::string& line);

 private:
  LiveFile file_;
};

// The backend as the library sees it: the host's own, with `beforeWait` run whenever the
// library waits for input (the trace handed to its file), and the visit's input and
// hand-written entries noted (either may be null).
class ObservedBackend : public penlib::Backend {
 public:
  ObservedBackend(penlib::Backend& inner, std::function<void()> beforeWait, VisitNotes* notes,
                  VisitRecord* record)
      : inner_(inner), beforeWait_(std::move(beforeWait)), notes_(notes), record_(record) {}
  void Present(const uint8_t* panel, const penlib::PanelRect& changed) override {
    inner_.Present(panel, changed);
  }
  bool WaitInput(penlib::InputEvent& event, int timeoutMs) override;
  uint32_t NowMs() override { return inner_.NowMs(); }
  void OrientationSet(int orientation) override;
  void NoteHandwritingEntry(uint16_t fieldId, bool taken) override;

 private:
  penlib::Backend& inner_;
  std::function<void()> beforeWait_;
  VisitNotes* notes_;
  VisitRecord* record_;
};
