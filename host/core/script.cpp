// The script format's parser (a table of commands, each line split into words and checked,
// errors as FILE:LINE: reason), its expansion into steps, and the player, pacer and recorder
// built on them. Used by every backend (headless, window, web), the kiosk's attract script, the
// host's option and file checks, and the script tests, bench and fuzzer.
#include "host/core/script.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace script {
namespace {

struct NamedKeyEntry {
  const char* name;
  int key;
};
constexpr NamedKeyEntry kNamedKeys[] = {
    {"Tab", penlib::kKeyTab},
    {"Backspace", penlib::kKeyBackspace},
    {"Enter", penlib::kKeyEnter},
    {"Escape", penlib::kKeyEscape},
};

// Why a script that parses is refused all the same.
constexpr const char* kTooLarge = "the script is too large to play";

// What separates words and makes a line blank: space, tab, CR, vertical tab, form feed. The
// blank-line test and the word splitter use this one set.
constexpr std::string_view kBlanks = " \t\r\v\f";

bool IsBlank(char c) {
  return kBlanks.find(c) != std::string_view::npos;
}

std::vector<std::string_view> SplitWords(std::string_view text) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    size_t start = i;
    while (i < text.size() && !IsBlank(text[i])) ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

bool ParseNumber(std::string_view word, long& value) {
  size_t i = 0;
  if (word.empty()) return false;
  if (word[0] == '-') i = 1;
  if (i == word.size() || word.size() - i > 9) return false;
  long v = 0;
  for (size_t k = i; k < word.size(); ++k) {
    if (word[k] < '0' || word[k] > '9') return false;
    v = v * 10 + (word[k] - '0');
  }
  value = i == 1 ? -v : v;
  return true;
}

class LineParser {
 public:
  LineParser(const std::vector<std::string_view>& words, std::string& reason)
      : words_(words), reason_(reason) {}

  // The numbers after the command word.
  bool Numbers(std::vector<long>& out) {
    for (size_t i = 1; i < words_.size(); ++i) {
      long v = 0;
      if (!ParseNumber(words_[i], v)) {
        reason_ = "bad number " + Quote(words_[i]);
        return false;
      }
      out.push_back(v);
    }
    return true;
  }

  bool Points(std::vector<Point>& out) {
    std::vector<long> n;
    if (!Numbers(n)) return false;
    if (n.size() % 2 != 0) {
      reason_ = "coordinates come in pairs X Y";
      return false;
    }
    for (size_t i = 0; i < n.size(); i += 2) {
      if (n[i] < 0 || n[i] >= penlib::kPanelPixelsWide || n[i + 1] < 0 ||
          n[i + 1] >= penlib::kPanelPixelsHigh) {
        reason_ = "point " + std::to_string(n[i]) + " " + std::to_string(n[i + 1]) +
                  " is outside the panel (x 0-639, y 0-399)";
        return false;
      }
      out.push_back(Point{static_cast<int>(n[i]), static_cast<int>(n[i + 1])});
    }
    return true;
  }

 private:
  const std::vector<std::string_view>& words_;
  std::string& reason_;
};

// One command of the script format: its word, and how the rest of its line is read into a
// command (false with the reason). `words` are the line's words, the comment left out; `line`
// is the whole line, the blanks before the command left out.
struct CommandEntry {
  const char* name;
  Command::Kind kind;
  bool (*read)(const std::vector<std::string_view>& words, std::string_view line, Command& cmd,
               std::string& reason);
};

bool ReadOnePoint(const std::vector<std::string_view>& words, std::string_view, Command& cmd,
                  std::string& reason) {
  if (!LineParser(words, reason).Points(cmd.points)) return false;
  if (cmd.points.size() != 1) {
    reason = std::string(words[0]) + " takes one point X Y";
    return false;
  }
  return true;
}

bool ReadStroke(const std::vector<std::string_view>& words, std::string_view, Command& cmd,
                std::string& reason) {
  if (!LineParser(words, reason).Points(cmd.points)) return false;
  if (cmd.points.size() < 2) {
    reason = "stroke takes two or more points X1 Y1 X2 Y2 ...";
    return false;
  }
  return true;
}

bool ReadNothing(const std::vector<std::string_view>& words, std::string_view, Command&,
                 std::string& reason) {
  if (words.size() != 1) {
    reason = std::string(words[0]) + " takes nothing after it";
    return false;
  }
  return true;
}

// Everything after the one space that follows the command word, verbatim (a `#` included).
bool ReadType(const std::vector<std::string_view>&, std::string_view line, Command& cmd,
              std::string& reason) {
  if (line.size() <= 5 || line[4] != ' ') {
    reason = "type takes the text to type after one space";
    return false;
  }
  cmd.text = std::string(line.substr(5));
  for (unsigned char c : cmd.text) {
    if (c < 32 || c > 126) {
      reason = "type takes printable characters only";
      return false;
    }
  }
  return true;
}

bool ReadKey(const std::vector<std::string_view>& words, std::string_view, Command& cmd,
             std::string& reason) {
  if (words.size() == 2) {
    for (const auto& k : kNamedKeys) {
      if (words[1] == k.name) {
        cmd.key = k.key;
        return true;
      }
    }
  }
  reason = "key takes one of Tab, Backspace, Enter, Escape";
  return false;
}

bool ReadWait(const std::vector<std::string_view>& words, std::string_view, Command& cmd,
              std::string& reason) {
  std::vector<long> n;
  if (!LineParser(words, reason).Numbers(n)) return false;
  if (n.size() != 1 || n[0] < 0) {
    reason = "wait takes one number of milliseconds, 0 or more";
    return false;
  }
  if (n[0] > kMaxWaitMs) {
    reason = "wait of " + std::to_string(n[0]) + " ms is longer than a day";
    return false;
  }
  cmd.ms = n[0];
  return true;
}

bool ReadSnapshot(const std::vector<std::string_view>& words, std::string_view, Command& cmd,
                  std::string& reason) {
  if (words.size() != 2) {
    reason = "snapshot takes one NAME";
    return false;
  }
  cmd.text = std::string(words[1]);
  if (cmd.text.find('/') != std::string::npos || cmd.text.find("..") != std::string::npos) {
    reason = "snapshot name " + Quote(cmd.text) + " may not contain '/' or '..'";
    return false;
  }
  // A control character (a zero byte above all) would make the file another name.
  for (unsigned char c : cmd.text) {
    if (c < 32 || c == 127) {
      reason = "snapshot name " + Quote(cmd.text) + " may not contain control characters";
      return false;
    }
  }
  return true;
}

bool ReadView(const std::vector<std::string_view>& words, std::string_view, Command& cmd,
              std::string& reason) {
  std::vector<long> n;
  if (!LineParser(words, reason).Numbers(n)) return false;
  if (n.size() != 1 || n[0] < 0 || n[0] > 270 || n[0] % 90 != 0) {
    reason = "view takes one of 0, 90, 180, 270 (degrees clockwise)";
    return false;
  }
  cmd.quarters = static_cast<int>(n[0] / 90);
  return true;
}

// Every command, in the order the script format lists them.
constexpr CommandEntry kCommands[] = {
    {"tap", Command::Kind::kTap, ReadOnePoint},
    {"stroke", Command::Kind::kStroke, ReadStroke},
    {"down", Command::Kind::kDown, ReadOnePoint},
    {"move", Command::Kind::kMove, ReadOnePoint},
    {"up", Command::Kind::kUp, ReadNothing},
    {"type", Command::Kind::kType, ReadType},
    {"key", Command::Kind::kKey, ReadKey},
    {"wait", Command::Kind::kWait, ReadWait},
    {"snapshot", Command::Kind::kSnapshot, ReadSnapshot},
    {"view", Command::Kind::kView, ReadView},
    {"close", Command::Kind::kClose, ReadNothing},
};

// Parses one line that holds a command; false with the reason.
bool ParseCommand(std::string_view line, Command& cmd, std::string& reason) {
  while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
  std::string_view code = line;
  // A typed text keeps its `#`; after any other command it starts a comment.
  if (!(code.starts_with("type") && (code.size() == 4 || IsBlank(code[4])))) {
    code = code.substr(0, code.find('#'));
  }
  const std::vector<std::string_view> words = SplitWords(code);
  if (words.empty()) return true;  // not reached: blank lines are skipped before
  for (const CommandEntry& entry : kCommands) {
    if (words[0] == entry.name) {
      cmd.kind = entry.kind;
      return entry.read(words, line, cmd, reason);
    }
  }
  reason = "unknown command " + Quote(words[0]);
  return false;
}

// Reads a script line by line and checks the pen's state across lines.
class Reader {
 public:
  explicit Reader(std::string fileName) : fileName_(std::move(fileName)) {}

  // One line (without its LF). True with `isCommand` set when the line holds a command;
  // false with "FILE:LINE: reason" in `error`.
  bool Line(std::string_view line, Command& cmd, bool& isCommand, std::string& error) {
    ++number_;
    isCommand = false;
    size_t first = 0;
    while (first < line.size() && IsBlank(line[first])) ++first;
    if (first == line.size() || line[first] == '#') return true;
    // A line may end in CR LF: the CR is no part of a typed text.
    if (line.back() == '\r') line.remove_suffix(1);
    cmd = Command{};
    cmd.line = number_;
    std::string reason;
    if (ParseCommand(line, cmd, reason)) {
      // The pen's state across lines: a press must be released before the next one.
      using K = Command::Kind;
      if ((cmd.kind == K::kTap || cmd.kind == K::kStroke || cmd.kind == K::kDown) && penDown_) {
        reason = "the pen is already down (lift it with up first)";
      } else if ((cmd.kind == K::kMove || cmd.kind == K::kUp) && !penDown_) {
        reason = "the pen is not down (put it down with down first)";
      }
      if (cmd.kind == K::kDown) penDown_ = true;
      if (cmd.kind == K::kUp) penDown_ = false;
    }
    if (!reason.empty()) {
      error = Where() + reason;
      return false;
    }
    isCommand = true;
    return true;
  }

  std::string Where() const { return fileName_ + ":" + std::to_string(number_) + ": "; }

 private:
  std::string fileName_;
  long number_ = 0;
  bool penDown_ = false;
};

}  // namespace

std::vector<std::string_view> CommandNames() {
  std::vector<std::string_view> names;
  for (const CommandEntry& entry : kCommands) names.push_back(entry.name);
  return names;
}

const char* KeyName(int key) {
  for (const auto& k : kNamedKeys) {
    if (k.key == key) return k.name;
  }
  return nullptr;
}

std::string Quote(std::string_view text) {
  std::string shown;
  size_t i = 0;
  for (; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    char piece[8] = {static_cast<char>(c), 0};
    if (c < 32 || c > 126) std::snprintf(piece, sizeof piece, "\\x%02X", c);
    if (shown.size() + std::strlen(piece) > kMaxQuotedChars) break;
    shown += piece;
  }
  return "'" + shown + (i < text.size() ? "..." : "") + "'";
}

std::optional<std::vector<Command>> Parse(const std::string& text, const std::string& fileName,
                                          std::string& error) {
  std::vector<Command> commands;
  Reader reader(fileName);
  std::string_view rest = text;
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    Command cmd;
    bool isCommand = false;
    if (!reader.Line(line, cmd, isCommand, error)) return std::nullopt;
    if (isCommand) commands.push_back(std::move(cmd));
  }
  return commands;
}

bool LoadGiven(const std::string& path, Script& steps, std::string& error) {
  if (path.empty()) return true;
  auto loaded = Load(path, error);
  if (!loaded) return false;
  steps = std::move(*loaded);
  return true;
}

namespace {

// A file's lines, read through the C library rather than iostreams, which would make the web
// page's program a third larger. Next() gives the next line (without its '\n', any other byte
// kept) and false at the end of the file with nothing read.
class LineReader {
 public:
  explicit LineReader(std::FILE* in) : in_(in) {}
  ~LineReader() {
    std::free(buffer_);
    if (in_) std::fclose(in_);
  }
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  bool open() const { return in_ != nullptr; }
  bool failed() const { return in_ && std::ferror(in_); }
  bool Next(std::string& line) {
    const ssize_t n = ::getline(&buffer_, &capacity_, in_);
    if (n <= 0) return false;
    const size_t length = static_cast<size_t>(n);
    line.assign(buffer_, buffer_[length - 1] == '\n' ? length - 1 : length);
    return true;
  }

 private:
  std::FILE* in_;
  char* buffer_ = nullptr;
  size_t capacity_ = 0;
};

}  // namespace

std::optional<Script> Load(const std::string& path, std::string& error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error = path + ": cannot read the script (" + std::strerror(errno) + ")";
    return std::nullopt;
  }
  if (S_ISDIR(st.st_mode)) {
    error = path + ": cannot read the script (it is a folder)";
    return std::nullopt;
  }
  errno = 0;
  LineReader in(std::fopen(path.c_str(), "rb"));
  if (!in.open()) {
    // The system's reason (no descriptor left, no permission), when it gave one.
    const int why = errno;
    error = path + ": cannot read the script" +
            (why != 0 ? std::string(" (") + std::strerror(why) + ")" : std::string());
    return std::nullopt;
  }
  Script script;
  // The densest lines ("tap X Y", "up") give about one step for four bytes.
  if (S_ISREG(st.st_mode)) script.Reserve(static_cast<size_t>(st.st_size) / 4);
  Reader reader(path);
  std::string line;
  while (in.Next(line)) {
    Command cmd;
    bool isCommand = false;
    if (!reader.Line(line, cmd, isCommand, error)) return std::nullopt;
    if (isCommand && !script.Add(cmd)) {
      error = reader.Where() + kTooLarge;
      return std::nullopt;
    }
  }
  if (in.failed()) {
    error = path + ": cannot read the script (a read error)";
    return std::nullopt;
  }
  return script;
}

std::optional<Script> Expand(const std::vector<Command>& commands, const std::string& fileName,
                             std::string& error) {
  Script script;
  for (const Command& c : commands) {
    if (!script.Add(c)) {
      error = fileName + ":" + std::to_string(c.line) + ": " + kTooLarge;
      return std::nullopt;
    }
  }
  return script;
}

// --- Script: commands into steps -------------------------------------------------------------

bool Script::AddText(Step::Kind kind, const std::string& text) {
  if (pool_.size() + text.size() + 1 > Step::kValueMask) return false;
  steps_.push_back(Step::Make(kind, static_cast<uint32_t>(pool_.size())));
  pool_ += text;
  pool_ += '\0';
  return true;
}

bool Script::Add(const Command& c) {
  using K = Step::Kind;
  switch (c.kind) {
    case Command::Kind::kTap:
      steps_.push_back(Step::Pen(K::kPenDown, c.points[0]));
      steps_.push_back(Step::Pen(K::kPenUp, c.points[0]));
      pen_ = c.points[0];
      break;
    case Command::Kind::kStroke:
      steps_.push_back(Step::Pen(K::kPenDown, c.points[0]));
      for (size_t i = 1; i < c.points.size(); ++i) {
        steps_.push_back(Step::Pen(K::kPenMove, c.points[i]));
      }
      steps_.push_back(Step::Pen(K::kPenUp, c.points.back()));
      pen_ = c.points.back();
      break;
    case Command::Kind::kDown:
      steps_.push_back(Step::Pen(K::kPenDown, c.points[0]));
      pen_ = c.points[0];
      break;
    case Command::Kind::kMove:
      steps_.push_back(Step::Pen(K::kPenMove, c.points[0]));
      pen_ = c.points[0];
      break;
    case Command::Kind::kUp:
      steps_.push_back(Step::Pen(K::kPenUp, pen_));
      break;
    case Command::Kind::kType:
      if (c.text.size() == 1) {
        steps_.push_back(Step::Make(K::kKey, static_cast<unsigned char>(c.text[0])));
      } else if (!AddText(K::kType, c.text)) {
        return false;
      }
      break;
    case Command::Kind::kKey:
      steps_.push_back(Step::Make(K::kKey, static_cast<uint32_t>(c.key)));
      break;
    case Command::Kind::kWait:
      steps_.push_back(Step::Make(K::kWait, static_cast<uint32_t>(c.ms)));
      break;
    case Command::Kind::kSnapshot:
      return AddText(K::kSnapshot, c.text);
    case Command::Kind::kView:
      steps_.push_back(Step::Make(K::kView, static_cast<uint32_t>(c.quarters)));
      break;
    case Command::Kind::kClose:
      steps_.push_back(Step::Make(K::kClose, 0));
      break;
  }
  return true;
}

std::string_view Script::Text(const Step& step) const {
  return std::string_view(pool_.c_str() + step.value());
}

// --- Player: the steps one at a time ---------------------------------------------------------

bool Player::AtWait() const {
  return !Ended() && script_.steps()[next_].kind() == Step::Kind::kWait;
}

long Player::WaitLeftMs() const {
  return AtWait() ? static_cast<long>(script_.steps()[next_].value()) - waitPassed_ : 0;
}

long Player::NextStepMs() const {
  if (Ended()) return 0;
  switch (script_.steps()[next_].kind()) {
    case Step::Kind::kWait:
      return WaitLeftMs();
    case Step::Kind::kSnapshot:
    case Step::Kind::kView:
    case Step::Kind::kClose:
      return 0;
    default:
      return kEventStepMs;
  }
}

long Player::PassWaits(long budgetMs) {
  long passed = 0;
  while (AtWait()) {
    long left = WaitLeftMs();
    if (budgetMs >= 0 && left > budgetMs - passed) {
      waitPassed_ += budgetMs - passed;
      return budgetMs;
    }
    passed += left;
    waitPassed_ = 0;
    ++next_;
  }
  return passed;
}

Player::Item Player::Peek() const {
  using K = Step::Kind;
  using T = penlib::InputEvent::Type;
  const Step& step = script_.steps()[next_];
  Item item;
  switch (step.kind()) {
    case K::kPenDown:
    case K::kPenMove:
    case K::kPenUp:
      item.event.type = step.kind() == K::kPenDown   ? T::kPenDown
                        : step.kind() == K::kPenMove ? T::kPenMove
                                                     : T::kPenUp;
      item.event.x = step.point().x;
      item.event.y = step.point().y;
      break;
    case K::kKey:
      item.event.type = T::kKey;
      item.event.key = static_cast<int>(step.value());
      break;
    case K::kType:
      item.event.type = T::kKey;
      item.event.key = static_cast<unsigned char>(script_.TextChar(step, charIndex_));
      break;
    case K::kSnapshot:
      item.kind = Item::Kind::kSnapshot;
      item.name = std::string(script_.Text(step));
      break;
    case K::kView:
      item.kind = Item::Kind::kView;
      item.quarters = static_cast<int>(step.value());
      break;
    case K::kClose:
      item.kind = Item::Kind::kClose;
      break;
    case K::kWait:
      break;
  }
  return item;
}

Player::Item Player::Take() {
  Item item = Peek();
  Pop();
  return item;
}

void Player::Pop() {
  const Step& step = script_.steps()[next_];
  if (step.kind() == Step::Kind::kType && script_.TextChar(step, charIndex_ + 1) != '\0') {
    ++charIndex_;
    return;
  }
  charIndex_ = 0;
  waitPassed_ = 0;
  ++next_;
}

// --- Pacer: the steps on a clock -------------------------------------------------------------

void Pacer::Start(uint32_t nowMs) {
  started_ = true;
  clock_ = nowMs;
}

Pacer::Answer Pacer::Next(uint32_t nowMs) {
  if (!started_) Start(nowMs);
  Answer answer;
  for (;;) {
    if (player_.Ended()) return answer;
    if (paused_) {
      answer.kind = Answer::Kind::kSleep;
      answer.untilMs = nowMs + kPausedLookMs;
      answer.wait = true;
      return answer;
    }
    const long needs = player_.NextStepMs();
    const uint32_t due =
        clock_ + static_cast<uint32_t>(std::lround(static_cast<double>(needs) / speed_));
    // The signed difference, as the millisecond clock wraps after 49.7 days.
    if (static_cast<int32_t>(due - nowMs) > 0) {
      answer.kind = Answer::Kind::kSleep;
      answer.untilMs = due;
      answer.wait = player_.AtWait();
      return answer;
    }
    clock_ = due;
    if (player_.AtWait()) {
      player_.PassWaits(needs);
      continue;
    }
    answer.kind = Answer::Kind::kItem;
    answer.item = player_.Take();
    return answer;
  }
}

void Pacer::Pause(uint32_t nowMs) {
  if (paused_) return;
  paused_ = true;
  pausedAt_ = nowMs;
}

void Pacer::Resume(uint32_t nowMs) {
  if (!paused_) return;
  paused_ = false;
  if (started_) clock_ += nowMs - pausedAt_;
}

// --- Drive: the pacer's answers into a backend ------------------------------------------------

Played Drive(Pacer& pacer, Sink& sink, penlib::InputEvent& event) {
  for (;;) {
    const Pacer::Answer next = pacer.Next(sink.ClockMs());
    if (next.kind == Pacer::Answer::Kind::kEnded) return Played::kEnded;
    if (next.kind == Pacer::Answer::Kind::kSleep) {
      switch (sink.Sleep(next.untilMs, next.wait)) {
        case Sink::Woke::kDue:
          continue;
        case Sink::Woke::kTimedOut:
          return Played::kTimedOut;
        case Sink::Woke::kStopped:
          return Played::kStopped;
      }
    }
    const Player::Item& item = next.item;
    switch (item.kind) {
      case Player::Item::Kind::kEvent:
        event = item.event;
        return Played::kEvent;
      case Player::Item::Kind::kSnapshot:
        sink.Snapshot(item.name);
        break;
      case Player::Item::Kind::kView:
        sink.View(item.quarters);
        break;
      case Player::Item::Kind::kClose:
        sink.Close();
        break;
    }
  }
}

Passing StepTowards(uint32_t untilMs, uint32_t nowMs, bool wait, long& budgetMs) {
  Passing step;
  step.ms = std::max(0L, static_cast<long>(static_cast<int32_t>(untilMs - nowMs)));
  if (wait && budgetMs >= 0 && step.ms > budgetMs) {
    step.ms = budgetMs;
    step.timedOut = true;
  }
  if (wait && budgetMs >= 0) budgetMs -= step.ms;
  return step;
}

// --- Recorder: a window's input as script text -----------------------------------------------

void Recorder::Push(Entry entry, uint64_t timeMs, long stepMs) {
  int64_t gap = static_cast<int64_t>(timeMs - lastTime_.value_or(0));
  int64_t pause = gap - stepMs - ahead_;
  if (pause >= kMinRecordedWaitMs) {
    entry.pauseMs = pause;
    ahead_ = 0;
  } else {
    entry.pauseMs = 0;
    ahead_ += stepMs - gap;
  }
  lastTime_ = timeMs;
  entries_.push_back(std::move(entry));
}

void Recorder::Add(const penlib::InputEvent& event, uint64_t timeMs) {
  using T = penlib::InputEvent::Type;
  if (event.type == T::kPenCancel) {
    // A script knows no cancel: the stroke is lifted where it was.
    penlib::InputEvent up = event;
    up.type = T::kPenUp;
    Add(up, timeMs);
    return;
  }
  Point at{event.x, event.y};
  switch (event.type) {
    case T::kPenDown:
      if (penDown_) return;
      break;
    case T::kPenMove:
      if (!penDown_ || at == pen_) return;
      break;
    case T::kPenUp:
      if (!penDown_) return;
      if (!(at == pen_)) {
        // A script lifts the pen where it is: move there first.
        penlib::InputEvent move = event;
        move.type = T::kPenMove;
        Add(move, timeMs);
      }
      break;
    case T::kKey:
      if (!KeyName(event.key) && (event.key < 32 || event.key > 126)) return;
      break;
    case T::kNone:
    case T::kPenCancel:
      return;
  }
  Entry entry;
  entry.event = event;
  Push(std::move(entry), timeMs, kEventStepMs);
  if (event.type == T::kPenDown) penDown_ = true;
  if (event.type == T::kPenUp) penDown_ = false;
  if (event.type != T::kKey) pen_ = at;
}

void Recorder::AddView(int quarters, uint64_t timeMs) {
  Entry entry;
  entry.kind = Entry::Kind::kView;
  entry.quarters = quarters & 3;
  Push(std::move(entry), timeMs, 0);
}

void Recorder::AddSnapshot(const std::string& name, uint64_t timeMs) {
  Entry entry;
  entry.kind = Entry::Kind::kSnapshot;
  entry.name = name;
  Push(std::move(entry), timeMs, 0);
}

void Recorder::AddClose(uint64_t timeMs) {
  Entry entry;
  entry.kind = Entry::Kind::kClose;
  Push(std::move(entry), timeMs, 0);
}

std::string Recorder::Text() const {
  return Render(entries_.size());
}

std::string Recorder::TakeSettled() {
  using T = penlib::InputEvent::Type;
  // What may still become part of a later line: a press not yet released (a tap or a stroke
  // once it is), or a run of typed characters (one `type` line).
  size_t open = entries_.size();
  if (penDown_) {
    while (open > 0 && !(entries_[open - 1].kind == Entry::Kind::kEvent &&
                         entries_[open - 1].event.type == T::kPenDown)) {
      --open;
    }
    if (open > 0) --open;
  } else {
    auto typed = [&](size_t i) {
      const Entry& e = entries_[i];
      return e.kind == Entry::Kind::kEvent && e.event.type == T::kKey && !KeyName(e.event.key);
    };
    while (open > 0 && typed(open - 1)) {
      --open;
      if (entries_[open].pauseMs != 0) break;
    }
  }
  std::string out = Render(open);
  entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(open));
  return out;
}

std::string Recorder::Render(size_t end) const {
  using T = penlib::InputEvent::Type;
  using EK = Entry::Kind;
  std::string out;
  auto point = [](const penlib::InputEvent& e) {
    return std::to_string(e.x) + " " + std::to_string(e.y);
  };
  auto isEvent = [&](size_t j, T type) {
    return j < end && entries_[j].kind == EK::kEvent && entries_[j].pauseMs == 0 &&
           entries_[j].event.type == type;
  };
  size_t i = 0;
  while (i < end) {
    const Entry& e = entries_[i];
    // A pause longer than a script's longest wait (a kiosk left alone) takes several lines.
    for (int64_t left = e.pauseMs; left > 0; left -= kMaxWaitMs) {
      out += "wait " + std::to_string(left < kMaxWaitMs ? left : kMaxWaitMs) + "\n";
    }
    switch (e.kind) {
      case EK::kView:
        out += "view " + std::to_string(e.quarters * 90) + "\n";
        ++i;
        continue;
      case EK::kSnapshot:
        out += "snapshot " + e.name + "\n";
        ++i;
        continue;
      case EK::kClose:
        out += "close\n";
        ++i;
        continue;
      case EK::kEvent:
        break;
    }
    if (e.event.type == T::kKey) {
      if (const char* name = KeyName(e.event.key)) {
        out += std::string("key ") + name + "\n";
        ++i;
        continue;
      }
      std::string text(1, static_cast<char>(e.event.key));
      size_t j = i + 1;
      while (isEvent(j, T::kKey) && !KeyName(entries_[j].event.key)) {
        text += static_cast<char>(entries_[j].event.key);
        ++j;
      }
      out += "type " + text + "\n";
      i = j;
      continue;
    }
    if (e.event.type == T::kPenDown) {
      // A press released with no pause in between: one tap or stroke line.
      size_t j = i + 1;
      while (isEvent(j, T::kPenMove)) ++j;
      if (isEvent(j, T::kPenUp)) {
        if (j == i + 1) {
          out += "tap " + point(e.event) + "\n";
        } else {
          out += "stroke";
          for (size_t k = i; k < j; ++k) out += " " + point(entries_[k].event);
          out += "\n";
        }
        i = j + 1;
        continue;
      }
      out += "down " + point(e.event) + "\n";
    } else if (e.event.type == T::kPenMove) {
      out += "move " + point(e.event) + "\n";
    } else if (e.event.type == T::kPenUp) {
      out += "up\n";
    }
    ++i;
  }
  return out;
}

}  // namespace script
