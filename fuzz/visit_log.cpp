// A visit log's lines as the summary reads them (the input split at its line ends): each line
// is read as a visit or refused with one short line of plain characters; a visit read holds
// values in their documented ranges; the whole summary, its table, its page and each visit's
// CSV row are made from whatever was read.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/visits/visits_report.h"
#include "tools/visits/visits_summary.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view log(reinterpret_cast<const char*>(data), size);
  visits::Summary summary;
  visits::Visit v;
  std::string why;
  size_t at = 0;
  while (at < log.size()) {
    size_t end = log.find('\n', at);
    if (end == std::string_view::npos) end = log.size();
    std::string_view line = log.substr(at, end - at);
    at = end + 1;
    if (!visits::ParseVisit(line, v, why)) {
      Check(!why.empty() && why.size() <= 300);
      for (char c : why) Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
      continue;
    }
    Check(!v.ended.empty() && v.ended.size() <= visits::kMaxNameBytes);
    Check(v.stand.size() <= visits::kMaxNameBytes);
    Check(v.ms >= 0 && v.ms <= 4294967295L && v.inputs >= 0 && v.taken >= 0 && v.declined >= 0);
    Check(v.hand.empty() || v.hand == "left" || v.hand == "right");
    Check(v.signal >= -1 && v.signal <= 255 && v.exit >= -1 && v.exit <= 255);
    Check(v.totalCents >= -1 && v.tipCents >= -1 && v.subtotalCents >= -1);
    Check(v.totalCents < 0 || !v.total.empty());
    visits::Add(summary, v, "fuzz");
    Check(!visits::CsvRow(v, "fuzz").empty());
  }
  Check(summary.all.byVisitors <= summary.all.visits);
  for (int s = 1; s < visits::kStepCount; ++s) {
    Check(summary.all.steps[static_cast<size_t>(s)] <=
          summary.all.steps[static_cast<size_t>(s - 1)]);
  }
  Check(!visits::Table(summary).empty());
  Check(!visits::Html(summary).empty());
  return 0;
}
