#include "host/script.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace script {
namespace {

// The table is read both ways: ReadKey looks up the key for a name, and KeyName the name for a
// key.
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

std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

bool ParseNumber(const std::string& word, long& value) {
  size_t i = 0;
  if (word.empty()) return false;
  if (word[0] == '-') i = 1;
  if (i == word.size() || word.size() - i > 9) return false;
  for (size_t k = i; k < word.size(); ++k) {
    if (word[k] < '0' || word[k] > '9') return false;
  }
  value = std::strtol(word.c_str(), nullptr, 10);
  return true;
}

class LineParser {
 public:
  LineParser(const std::vector<std::string>& words, std::string& reason)
      : words_(words), reason_(reason) {}

  // The numbers after the command word.
  bool Numbers(std::vector<long>& out) {
    for (size_t i = 1; i < words_.size(); ++i) {
      long v = 0;
      if (!ParseNumber(words_[i], v)) {
        reason_ = "bad number '" + words_[i] + "'";
        return false;
      }
      out.push_back(v);
    }
    return true;
  }

  bool Points(std::vector<Point>& out) {
    std::vector<long> n;
    if (!Numbers(n)) return false;
    // An even count is what makes reading n[i + 1] below valid. No numbers at all also pass, so
    // the callers check how many points they got.
    if (n.size() % 2 != 0) {
      reason_ = "coordinates come in pairs X Y";
      return false;
    }
    for (size_t i = 0; i < n.size(); i += 2) {
      // Checked while the values are still long, before they are narrowed to int.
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
  const std::vector<std::string>& words_;
  std::string& reason_;
};

// Parses one line that holds a command; false with the reason.
bool ParseCommand(const std::string& rawLine, Command& cmd, std::string& reason) {
  size_t start = rawLine.find_first_not_of(" \t");
  std::string line = rawLine.substr(start);
  if (line.rfind("type", 0) == 0 && (line.size() == 4 || line[4] == ' ' || line[4] == '\t')) {
    cmd.kind = Command::Kind::kType;
    if (line.size() <= 5 || line[4] != ' ') {
      reason = "type takes the text to type after one space";
      return false;
    }
    cmd.text = line.substr(5);
    for (unsigned char c : cmd.text) {
      if (c < 32 || c > 126) {
        reason = "type takes printable characters only";
        return false;
      }
    }
    return true;
  }
  size_t hash = line.find('#');
  if (hash != std::string::npos) line.erase(hash);
  std::vector<std::string> words = SplitWords(line);
  const std::string& name = words[0];
  LineParser p(words, reason);
  if (name == "tap" || name == "down" || name == "move") {
    cmd.kind = name == "tap"    ? Command::Kind::kTap
               : name == "down" ? Command::Kind::kDown
                                : Command::Kind::kMove;
    if (!p.Points(cmd.points)) return false;
    if (cmd.points.size() != 1) {
      reason = name + " takes one point X Y";
      return false;
    }
    return true;
  }
  if (name == "stroke") {
    cmd.kind = Command::Kind::kStroke;
    if (!p.Points(cmd.points)) return false;
    if (cmd.points.size() < 2) {
      reason = "stroke takes two or more points X1 Y1 X2 Y2 ...";
      return false;
    }
    return true;
  }
  if (name == "up") {
    cmd.kind = Command::Kind::kUp;
    if (words.size() != 1) {
      reason = "up takes nothing after it";
      return false;
    }
    return true;
  }
  if (name == "wait") {
    cmd.kind = Command::Kind::kWait;
    std::vector<long> n;
    if (!p.Numbers(n)) return false;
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
  if (name == "key") {
    cmd.kind = Command::Kind::kKey;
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
  if (name == "snapshot") {
    cmd.kind = Command::Kind::kSnapshot;
    if (words.size() != 2) {
      reason = "snapshot takes one NAME";
      return false;
    }
    cmd.text = words[1];
    if (cmd.text.find('/') != std::string::npos || cmd.text.find("..") != std::string::npos) {
      reason = "snapshot name '" + cmd.text + "' may not contain '/' or '..'";
      return false;
    }
    return true;
  }
  reason = "unknown command '" + name + "'";
  return false;
}

}  // namespace

// Null means the key has no name. The recorder relies on this to choose between a `key` line and a
// `type` line.
const char* KeyName(int key) {
  for (const auto& k : kNamedKeys) {
    if (k.key == key) return k.name;
  }
  return nullptr;
}

std::optional<std::vector<Command>> Parse(const std::string& text, const std::string& fileName,
                                          std::string& error) {
  std::vector<Command> commands;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  bool penDown = false;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    Command cmd;
    cmd.line = number;
    std::string reason;
    if (ParseCommand(line, cmd, reason)) {
      // The pen's state across lines: a press must be released before the next one.
      using K = Command::Kind;
      if ((cmd.kind == K::kTap || cmd.kind == K::kStroke || cmd.kind == K::kDown) && penDown) {
        reason = "the pen is already down (lift it with up first)";
      } else if ((cmd.kind == K::kMove || cmd.kind == K::kUp) && !penDown) {
        reason = "the pen is not down (put it down with down first)";
      }
      if (cmd.kind == K::kDown) penDown = true;
      if (cmd.kind == K::kUp) penDown = false;
    }
    if (!reason.empty()) {
      error = fileName + ":" + std::to_string(number) + ": " + reason;
      return std::nullopt;
    }
    commands.push_back(std::move(cmd));
  }
  return commands;
}

std::optional<std::vector<Command>> Load(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot read the script";
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return Parse(text.str(), path, error);
}

std::vector<Step> Expand(const std::vector<Command>& commands) {
  std::vector<Step> steps;
  Point pen;
  auto pen_event = [&](penlib::InputEvent::Type type, Point at) {
    Step s;
    s.event.type = type;
    s.event.x = at.x;
    s.event.y = at.y;
    pen = at;
    steps.push_back(s);
  };
  auto key_event = [&](int key) {
    Step s;
    s.event.type = penlib::InputEvent::Type::kKey;
    s.event.key = key;
    steps.push_back(s);
  };
  using T = penlib::InputEvent::Type;
  for (const Command& c : commands) {
    switch (c.kind) {
      case Command::Kind::kTap:
        pen_event(T::kPenDown, c.points[0]);
        pen_event(T::kPenUp, c.points[0]);
        break;
      case Command::Kind::kStroke:
        pen_event(T::kPenDown, c.points[0]);
        for (size_t i = 1; i < c.points.size(); ++i) pen_event(T::kPenMove, c.points[i]);
        pen_event(T::kPenUp, c.points.back());
        break;
      case Command::Kind::kDown:
        pen_event(T::kPenDown, c.points[0]);
        break;
      case Command::Kind::kMove:
        pen_event(T::kPenMove, c.points[0]);
        break;
      case Command::Kind::kUp:
        pen_event(T::kPenUp, pen);
        break;
      case Command::Kind::kType:
        for (unsigned char ch : c.text) key_event(ch);
        break;
      case Command::Kind::kKey:
        key_event(c.key);
        break;
      case Command::Kind::kWait: {
        Step s;
        s.kind = Step::Kind::kWait;
        s.ms = c.ms;
        steps.push_back(s);
        break;
      }
      case Command::Kind::kSnapshot: {
        Step s;
        s.kind = Step::Kind::kSnapshot;
        s.name = c.text;
        steps.push_back(s);
        break;
      }
    }
  }
  return steps;
}

// ---------------------------------------------------------------------------------------------

void Recorder::Add(const penlib::InputEvent& event, uint32_t timeMs) {
  using T = penlib::InputEvent::Type;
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
      return;
  }
  // The signed difference, as the millisecond clock wraps after 49.7 days.
  long gap = lastTime_ ? static_cast<int32_t>(timeMs - *lastTime_) : static_cast<long>(timeMs);
  long pause = gap - kEventStepMs;
  if (pause < kMinRecordedWaitMs) pause = 0;
  lastTime_ = timeMs;
  entries_.push_back(Entry{event, pause});
  if (event.type == T::kPenDown) penDown_ = true;
  if (event.type == T::kPenUp) penDown_ = false;
  if (event.type != T::kKey) pen_ = at;
}

std::string Recorder::Text() const {
  using T = penlib::InputEvent::Type;
  std::string out;
  auto point = [](const penlib::InputEvent& e) {
    return std::to_string(e.x) + " " + std::to_string(e.y);
  };
  size_t i = 0;
  while (i < entries_.size()) {
    const Entry& e = entries_[i];
    if (e.pauseMs > 0) out += "wait " + std::to_string(e.pauseMs) + "\n";
    if (e.event.type == T::kKey) {
      if (const char* name = KeyName(e.event.key)) {
        out += std::string("key ") + name + "\n";
        ++i;
        continue;
      }
      std::string text(1, static_cast<char>(e.event.key));
      size_t j = i + 1;
      while (j < entries_.size() && entries_[j].pauseMs == 0 && entries_[j].event.type == T::kKey &&
             !KeyName(entries_[j].event.key)) {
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
      while (j < entries_.size() && entries_[j].pauseMs == 0 &&
             entries_[j].event.type == T::kPenMove) {
        ++j;
      }
      if (j < entries_.size() && entries_[j].pauseMs == 0 && entries_[j].event.type == T::kPenUp) {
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
