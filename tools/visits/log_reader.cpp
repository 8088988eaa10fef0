// Batches go round a fixed ring: the reading thread fills the next free one with lines and
// hands it to the parsers, then takes the batches back in the order they were filled, once
// parsed, and gives their lines to the caller. Each batch keeps its visits from one round to
// the next, so a visit's lists are not made anew for every line.
#include "tools/visits/log_reader.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "tools/visits/line_reader.h"

namespace visits {

namespace {

constexpr size_t kBatchBytes = 256 * 1024;
constexpr size_t kBatchLines = 1024;

struct Batch {
  std::string text;
  struct Line {
    size_t offset, length;
    long number;
    bool tooLong;
  };
  std::vector<Line> lines;
  std::vector<Visit> visits;
  std::vector<std::string> why;
  std::vector<std::string> rows;
  std::vector<char> read;
  bool parsed = false;

  void Clear() {
    text.clear();
    lines.clear();
    parsed = false;
  }
  void Parse(const VisitFormat& format) {
    if (visits.size() < lines.size()) {
      visits.resize(lines.size());
      why.resize(lines.size());
      rows.resize(lines.size());
    }
    read.assign(lines.size(), 0);
    for (size_t i = 0; i < lines.size(); ++i) {
      const Line& l = lines[i];
      if (l.tooLong) {
        why[i] = "longer than " + std::to_string(kMaxLineBytes) + " bytes";
        continue;
      }
      read[i] = ParseVisit(std::string_view(text).substr(l.offset, l.length), visits[i], why[i]);
      if (read[i] && format) rows[i] = format(visits[i]);
    }
  }
};

// The batches waiting for a parser, and the signal that one has been parsed.
class Parsers {
 public:
  Parsers(int threads, const VisitFormat& format) : format_(format) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
  }
  ~Parsers() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  void Submit(Batch* b) {
    if (threads_.empty()) {
      b->Parse(format_);
      b->parsed = true;
      return;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      waiting_.push_back(b);
    }
    wake_.notify_one();
  }
  void Await(Batch* b) {
    std::unique_lock<std::mutex> lock(mutex_);
    parsed_.wait(lock, [b] { return b->parsed; });
  }

 private:
  void Work() {
    for (;;) {
      Batch* b = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return done_ || !waiting_.empty(); });
        if (waiting_.empty()) return;
        b = waiting_.front();
        waiting_.pop_front();
      }
      b->Parse(format_);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        b->parsed = true;
      }
      parsed_.notify_all();
    }
  }

  const VisitFormat& format_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_, parsed_;
  std::deque<Batch*> waiting_;
  bool done_ = false;
};

}  // namespace

int ParsingThreads() {
  unsigned n = std::thread::hardware_concurrency();
  return n <= 1 ? 0 : static_cast<int>(std::min(n, 8u));
}

bool ParseLog(int fd, int threads, const VisitFormat& format,
              const std::function<void(const LineOutcome&)>& each, int& error) {
  std::vector<Batch> ring(static_cast<size_t>(threads) + 2);
  Parsers parsers(threads, format);
  size_t filled = 0, given = 0;  // batches handed to the parsers, and back to the caller
  auto giveBack = [&] {
    Batch& b = ring[given % ring.size()];
    parsers.Await(&b);
    for (size_t i = 0; i < b.lines.size(); ++i) {
      each({b.lines[i].number, b.read[i] ? &b.visits[i] : nullptr, &b.why[i],
            format ? &b.rows[i] : nullptr});
    }
    b.Clear();
    ++given;
  };
  LineReader reader(fd);
  Batch* current = nullptr;
  bool ok = true;
  for (;;) {
    std::string_view line;
    LineReader::Got got = reader.Next(line);
    if (got == LineReader::Got::kError) {
      error = reader.error();
      ok = false;
    }
    if (got == LineReader::Got::kEnd || got == LineReader::Got::kError) break;
    if (got == LineReader::Got::kLine && line.find_first_not_of(" \t") == std::string_view::npos) {
      continue;
    }
    if (!current) {
      if (filled - given == ring.size()) giveBack();
      current = &ring[filled % ring.size()];
    }
    current->lines.push_back(
        {current->text.size(), line.size(), reader.number(), got == LineReader::Got::kTooLong});
    current->text.append(line);
    if (current->text.size() >= kBatchBytes || current->lines.size() >= kBatchLines) {
      parsers.Submit(current);
      ++filled;
      current = nullptr;
    }
  }
  if (current) {
    parsers.Submit(current);
    ++filled;
  }
  while (given < filled) giveBack();
  return ok;
}

}  // namespace visits
