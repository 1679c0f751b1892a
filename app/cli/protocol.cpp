/*
 * Turns job and report messages into single text lines and back for the parent and its workers.
 * Each message is a tab-joined field list whose first field names its kind; JoinFields escapes
 * backslash, tab and line break, and SplitFields reverses that. The decoders check the field
 * count, the kind word, the integers and the enum ranges, and return nullopt on any mismatch
 * rather than a partial message. Fractional numbers travel as scaled integers so that both ends
 * spell them the same way.
 */
#include "cli/protocol.h"

#include <charconv>
#include <cmath>

namespace velmora::cli {

namespace {

// The whole text must be a number: from_chars takes a leading minus but no plus, spaces or
// trailing characters, and a value out of int range fails.
std::optional<int> ToInt(const std::string& text) {
  int value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// Numbers travel as integers (milliseconds, millionths) so that no locale can change
// their spelling.
std::optional<double> ToScaled(const std::string& text, double scale) {
  long long value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size() || text.empty()) return std::nullopt;
  // For example, "1500" with kMilli gives 1.5; a value beyond long long fails with
  // result_out_of_range.
  return static_cast<double>(value) / scale;
}

std::string FromScaled(double value, double scale) {
  // Rounds to the nearest unit of the scale, so finer detail is lost; for example, a fraction of
  // 0.25 with kMicro is sent as "250000".
  return std::to_string(std::llround(value * scale));
}

constexpr double kMilli = 1000;
constexpr double kMicro = 1000000;

// Block loudness in thousandths of a LU, separated by commas: "-23145,-22980".
std::string JoinBlocks(const std::vector<double>& blocks) {
  std::string text;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (i > 0) text += ',';
    text += FromScaled(blocks[i], kMilli);
  }
  return text;
}

std::optional<std::vector<double>> SplitBlocks(const std::string& text) {
  std::vector<double> blocks;
  std::size_t start = 0;
  // A trailing comma ends the loop without another block, but an empty piece in the middle, as in
  // "1,,2", makes ToScaled fail and the whole list is rejected.
  while (start < text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    const std::optional<double> block = ToScaled(text.substr(start, end - start), kMilli);
    if (!block) return std::nullopt;
    blocks.push_back(*block);
    start = end + 1;
  }
  return blocks;
}

}  // namespace

// Only the three characters that would break the line format are escaped; for example, a name
// holding a tab becomes "a\tb" written with a literal backslash and t, so the line never contains
// a raw line break.
std::string JoinFields(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += '\t';
    for (const char c : fields[i]) {
      switch (c) {
        case '\\': line += "\\\\"; break;
        case '\t': line += "\\t"; break;
        case '\n': line += "\\n"; break;
        default: line += c;
      }
    }
  }
  return line;
}

std::vector<std::string> SplitFields(const std::string& line) {
  // Starting with one empty field means an empty line decodes to one empty field and every tab
  // opens one more.
  std::vector<std::string> fields(1);
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\t') {
      fields.emplace_back();
    } else if (c == '\\' && i + 1 < line.size()) {
      // "\t" and "\n" become the tab and the line break, and any other escaped character stands
      // for itself, so a doubled backslash gives one backslash; a lone backslash at the very end
      // is kept as it is.
      const char next = line[++i];
      fields.back() += next == 't' ? '\t' : next == 'n' ? '\n' : next;
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

std::string EncodeJob(const JobMessage& job) {
  // Always seven fields, in the order DecodeJob reads them; the policy goes as the enum's integer
  // value.
  return JoinFields({"job", std::to_string(job.id), job.source, job.target,
                     std::to_string(static_cast<int>(job.policy)), job.stagingFolder,
                     job.scratchFolder});
}

std::optional<JobMessage> DecodeJob(const std::string& line) {
  const std::vector<std::string> f = SplitFields(line);
  if (f.size() != 7 || f[0] != "job") return std::nullopt;
  const std::optional<int> id = ToInt(f[1]);
  const std::optional<int> policy = ToInt(f[4]);
  // The policy must lie within the IfExists values, 0 to Overwrite, so a bad number cannot become
  // an out-of-range enum.
  if (!id || !policy || *policy < 0 || *policy > static_cast<int>(IfExists::Overwrite))
    return std::nullopt;
  return JobMessage{*id, f[2], f[3], static_cast<IfExists>(*policy), f[5], f[6]};
}

std::string EncodeReport(const ReportMessage& report) {
  // The field counts written here, three, three, four and five, are the exact counts that
  // DecodeReport demands for each kind.
  switch (report.kind) {
    case ReportKind::Started:
      return JoinFields({"started", std::to_string(report.id), FromScaled(report.seconds, kMilli)});
    case ReportKind::Progress:
      return JoinFields({"progress", std::to_string(report.id), FromScaled(report.fraction, kMicro)});
    case ReportKind::Measured:
      return JoinFields({"measured", std::to_string(report.id), FromScaled(report.peak, kMicro),
                         JoinBlocks(report.blockLoudness)});
    case ReportKind::Finished:
      return JoinFields({"finished", std::to_string(report.id),
                         std::to_string(static_cast<int>(report.outcome)), report.target,
                         report.reason});
  }
  // Reached only for a kind outside the enum, which yields an empty line.
  return {};
}

std::optional<ReportMessage> DecodeReport(const std::string& line) {
  const std::vector<std::string> f = SplitFields(line);
  // Every kind has at least kind, id and one value, so shorter lines fail before any field is
  // read; the id is checked before the kind word.
  if (f.size() < 3) return std::nullopt;
  const std::optional<int> id = ToInt(f[1]);
  if (!id) return std::nullopt;
  ReportMessage report;
  report.id = *id;
  if (f[0] == "started" && f.size() == 3) {
    const std::optional<double> seconds = ToScaled(f[2], kMilli);
    if (!seconds) return std::nullopt;
    report.kind = ReportKind::Started;
    report.seconds = *seconds;
    return report;
  }
  if (f[0] == "progress" && f.size() == 3) {
    const std::optional<double> fraction = ToScaled(f[2], kMicro);
    if (!fraction) return std::nullopt;
    report.kind = ReportKind::Progress;
    report.fraction = *fraction;
    return report;
  }
  if (f[0] == "measured" && f.size() == 4) {
    const std::optional<double> peak = ToScaled(f[2], kMicro);
    std::optional<std::vector<double>> blocks = SplitBlocks(f[3]);
    if (!peak || !blocks) return std::nullopt;
    report.kind = ReportKind::Measured;
    report.peak = *peak;
    report.blockLoudness = std::move(*blocks);
    return report;
  }
  if (f[0] == "finished" && f.size() == 5) {
    const std::optional<int> outcome = ToInt(f[2]);
    // The outcome must lie within FileOutcome, 0 to Staged, before it is cast.
    if (!outcome || *outcome < 0 || *outcome > static_cast<int>(FileOutcome::Staged))
      return std::nullopt;
    report.kind = ReportKind::Finished;
    report.outcome = static_cast<FileOutcome>(*outcome);
    report.target = f[3];
    report.reason = f[4];
    return report;
  }
  return std::nullopt;
}

}  // namespace velmora::cli
