/*
 * Reads and writes gamut text files in three forms: a sample list whose header lines begin with
 * "!", a "QVR" keyword form with RGB samples and a Lab-to-RGB grid, and a "Brennick" channel form
 * with channel levels in place of RGB. ReadGamutFile opens the file, measures its size and hands
 * the stream to GamutFileReader, which picks the form from the first line and fills a GamutRecord;
 * it then calls UpdateGamutBounds, BuildGamutPositions and, for computed kinds with a grid,
 * BuildGamutGridAxes. Scanner reads each line's fields the way scanf would and refuses numbers
 * outside their limits. Writing renders the whole text into one string, with the form chosen by
 * the record's kind, and hands it to platform::replaceFileAtomically. The handle-based entry
 * points look a record up, log any failure and return 1 or 0.
 */
#include "foundation/gamut/gamut_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <new>
#include <utility>

#include "foundation/gamut/gamut_handles.h"
#include "foundation/log/debug_log.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/regular_file.h"
#include "platform/text_lines.h"
#include "platform/text_numbers.h"

using platform::Error;
using platform::Result;
using platform::Status;

namespace {

// Indexed by tm_wday and tm_mon for the ctime-like creation date; ParseCtimeText also matches
// month names against kMonthNames.
constexpr std::array<const char*, 7> kDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The first line's prefix picks the form: "!" for the sample list, kVersion2Start for the RGB
// keyword form, kVersion3Start for the channel form.
constexpr std::string_view kSampleListStart = "!";
constexpr std::string_view kVersion2Start = "QVR ";
constexpr std::string_view kVersion3Start = "Brennick";
constexpr std::string_view kFileName = "SmallGamut.txt";

// Every table line holds at least eight blank-separated items and its line end, so a
// file of S bytes holds at most S / 16 table lines: a declared count above that is a lie.
constexpr std::uint64_t kMinTableLineBytes = 16;
// Numbers beyond this are no Lab coordinates; refusing them keeps every value in float range.
constexpr double kMaxCoordinate = 1.0e6;
// The sample-list form places L, a, b from this column.
constexpr std::size_t kSampleListLabColumn = 58;

// The same set as isspace in the C locale, but it does not depend on the current locale.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The integer at the start of a text as atoi reads it: blanks, a sign, digits; 0 when
// there are no digits. Saturates far above every limit the reader checks.
std::int64_t leadingInteger(std::string_view text) {
  // Example: "  -12x" reads as -12, and " abc" reads as 0.
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), std::int64_t{1} << 40);
  return negative ? -value : value;
}

// The text that starts two characters after the first ":" of a line; nothing when the
// line holds no ":".
std::optional<std::string_view> afterColon(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  // For "Count: 5" the colon is at index 5 and the value is "5". "Count:" and "Count: " give an
  // empty view, which leadingInteger reads as 0.
  return colon + 2 >= line.size() ? std::string_view{} : line.substr(colon + 2);
}

// Reads a line as scanf would with "%d", "%f", "%*s" and literal words, in the C form.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  // `width` limits how many characters after the blanks the number may take, as in "%6d". A
  // leading "+" is skipped by hand because from_chars refuses it. On failure, or on a value
  // outside int64, pos_ stays just past the blanks.
  bool integer(std::int64_t& value, std::size_t width = std::numeric_limits<std::size_t>::max()) {
    skipBlanks();
    // Comparing against the characters left first means pos_ + width is never computed with the
    // default width of size_t max, so it cannot wrap.
    const std::size_t end = width >= text_.size() - pos_ ? text_.size() : pos_ + width;
    std::size_t i = pos_;
    if (i < end && text_[i] == '+') ++i;
    const auto [stop, error] = std::from_chars(text_.data() + i, text_.data() + end, value);
    if (error != std::errc()) return false;
    pos_ = static_cast<std::size_t>(stop - text_.data());
    return true;
  }

  // from_chars always reads "." as the decimal point, whatever the locale. It can accept "inf" and
  // "nan", and isfinite refuses them together with anything above kMaxCoordinate.
  bool number(double& value) {
    skipBlanks();
    std::size_t i = pos_;
    if (i < text_.size() && text_[i] == '+') ++i;
    const auto [stop, error] = std::from_chars(text_.data() + i, text_.data() + text_.size(), value);
    if (error != std::errc() || !std::isfinite(value) || std::fabs(value) > kMaxCoordinate) return false;
    pos_ = static_cast<std::size_t>(stop - text_.data());
    return true;
  }

  // Matches a literal prefix after blanks, such as the ":" between "hh:mm:ss" fields. A failed
  // integer() stops in front of the ":", so the fields read in turn.
  bool word(std::string_view expected) {
    skipBlanks();
    if (!text_.substr(pos_).starts_with(expected)) return false;
    pos_ += expected.size();
    return true;
  }

  // Any run of non-blank characters ("%*s"), or, with `taken`, the run itself.
  bool token(std::string_view* taken = nullptr) {
    skipBlanks();
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !isBlank(text_[pos_])) ++pos_;
    if (taken != nullptr) *taken = text_.substr(start, pos_ - start);
    return pos_ > start;
  }

 private:
  void skipBlanks() {
    while (pos_ < text_.size() && isBlank(text_[pos_])) ++pos_;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// Only 0..255 passes; a negative or larger value fails the whole line.
bool byteValue(Scanner& scan, std::int32_t& out) {
  std::int64_t value = 0;
  if (!scan.integer(value) || value < 0 || value > 255) return false;
  out = static_cast<std::int32_t>(value);
  return true;
}

// Reads L, a and b in order; the && stops at the first number that fails.
bool labValues(Scanner& scan, GamutSample& sample) {
  return scan.number(sample.L) && scan.number(sample.a) && scan.number(sample.b);
}

// Reads `channels` bytes into levels[0..channels). Callers pass channelCount, which readCount
// holds to 2..kMaxGamutChannels in the channel form.
bool levelValues(Scanner& scan, GamutSample& sample, int channels) {
  for (int c = 0; c < channels; ++c) {
    std::int32_t level = 0;
    if (!byteValue(scan, level)) return false;
    sample.levels[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(level);
  }
  return true;
}

// --- Reading ---------------------------------------------------------------------------

class GamutFileReader {
 public:
  // fileSize is used only by checkTableSize, to cap the table lengths a header may declare.
  GamutFileReader(std::istream& in, std::uint64_t fileSize, std::string path)
      : lines_(in), fileSize_(fileSize), path_(std::move(path)) {}

  // Any parse error comes back already worded by fail(). The derived data is built only after
  // every table has been read.
  Result<GamutRecord> read() {
    std::string first;
    if (!lines_.next(first)) return fail("the file is empty");
    record_.hullCheck = 1;
    Status parsed;
    if (first.starts_with(kSampleListStart)) {
      parsed = readSampleList();
    } else if (first.starts_with(kVersion2Start) || first.starts_with(kVersion3Start)) {
      // channelForm_ switches both the keywords that are accepted and the table line layouts in
      // readSamples and readGrid.
      channelForm_ = first.starts_with(kVersion3Start);
      parsed = readKeywordForm(first);
    } else {
      return fail("not a gamut text file");
    }
    if (!parsed) return Error{parsed.error()};

    UpdateGamutBounds(record_);
    BuildGamutPositions(record_);
    if (record_.kind >= kComputedGamut && !record_.grid.empty()) {
      if (Status axes = BuildGamutGridAxes(record_); !axes) return fail(axes.error());
    }
    return std::move(record_);
  }

 private:
  // Prefixes the path and adds the reader's current line number once at least one line has been
  // read.
  Error fail(const std::string& what) const {
    std::string text = "the gamut file " + path_ + " is refused: " + what;
    if (lines_.lineNumber() > 0) text += " (line " + std::to_string(lines_.lineNumber()) + ")";
    return Error{text};
  }

  // Takes any line, blank or not; the fixed-position header of the sample list depends on counting
  // every line.
  bool next(std::string& line) { return lines_.next(line); }

  // The next line that holds more than blanks (tables may hold empty lines).
  bool nextItemLine(std::string& line) {
    while (lines_.next(line)) {
      if (std::any_of(line.begin(), line.end(), [](char c) { return !isBlank(c); })) return true;
    }
    return false;
  }

  // When the line reader stopped on a line over its limit, that is the reason given, rather than
  // an early end of the file.
  Status endOfFileError(const char* where) const {
    if (lines_.tooLong()) return fail("a line is longer than 1 MiB");
    return fail(std::string("the file ends inside ") + where);
  }

  // A table of `lines` lines needs at least that many lines' bytes in the file.
  Status checkTableSize(std::size_t lines) const {
    if (static_cast<std::uint64_t>(lines) > fileSize_ / kMinTableLineBytes)
      return fail("it declares " + std::to_string(lines) + " table lines, more than its size can hold");
    return {};
  }

  // Invalid counts are refused here, before SetGamutCubeSize sets cubeSize, which decides how many
  // sample lines are read.
  Status setCubeSide(std::int64_t n) {
    if (n < kMinSamplesPerSide || n > kMaxSamplesPerSide)
      return fail("samples per side " + std::to_string(n) + " outside 2.." + std::to_string(kMaxSamplesPerSide));
    SetGamutCubeSize(record_, static_cast<int>(n));
    return {};
  }

  Status readDate(std::string_view text) {
    const auto time = gamut::ParseCtimeText(text);
    if (!time) return fail("the creation date does not read as a date");
    record_.createdAt = *time;
    return {};
  }

  // The header is positional: the third line holds the description from column 19, the fifth holds
  // the per-side count in columns 20 to 23, the sixth may name "ray-tracing" at column 30, and the
  // eighth may hold the creation date. These are the positions sampleListText writes.
  Status readSampleList() {
    record_.kind = kSampleListGamut;
    record_.channelCount = 1;
    std::string line;
    for (int number = 2; number <= 10; ++number) {
      if (!next(line)) return endOfFileError("its header");
      if (number == 3) record_.description = GamutDescriptionText(line.size() > 19 ? line.substr(19) : "");
      if (number == 5) {
        // At least 22 characters means substr(20, 4) starts inside the line and finds the two
        // count columns.
        if (!line.starts_with('!') || line.size() < 22) return fail("the \"Data per Color\" line is too short");
        if (Status s = setCubeSide(leadingInteger(line.substr(20, 4))); !s) return s;
      }
      if (number == 6) {
        if (!line.starts_with('!')) return fail("the sixth line does not begin with \"!\"");
        if (line.size() >= 30 && line.substr(30).starts_with("ray-tracing")) record_.rayTracing = 1;
      }
      if (number == 8 && line.find("Creation date:") != std::string::npos) {
        // The dereference holds because the line was just found to contain "Creation date:", and
        // so a ":".
        if (Status s = readDate(*afterColon(line)); !s) return s;
      }
    }
    // Reads exactly cubeSize sample lines, one sample each.
    const auto count = static_cast<std::size_t>(record_.cubeSize);
    if (Status s = checkTableSize(count); !s) return s;
    record_.sampleCount = record_.cubeSize;
    record_.samples.assign(count, GamutSample{});
    for (GamutSample& sample : record_.samples) {
      if (!next(line)) return endOfFileError("its samples");
      Scanner device(line);
      std::int64_t index = 0;
      // The index is read from at most six characters and then dropped. The word "RGB" must
      // follow, then three byte values.
      if (!device.integer(index, 6) || !device.word("RGB") || !byteValue(device, sample.R) ||
          !byteValue(device, sample.G) || !byteValue(device, sample.B))
        return fail("a sample's RGB does not read");
      // The xyY columns are skipped by position, and Lab is read from column kSampleListLabColumn
      // onward.
      if (line.size() <= kSampleListLabColumn) return fail("a sample line holds no Lab");
      Scanner lab(std::string_view(line).substr(kSampleListLabColumn));
      if (!labValues(lab, sample)) return fail("a sample's Lab does not read");
    }
    return {};
  }

  // A 0 always passes, because it means the count was not given. The table checks then tell it
  // apart, for example "the sample table comes before the sample count".
  Status readCount(std::string_view line, std::int64_t low, std::int64_t high, std::int64_t& out,
                   const char* what) {
    const auto value = afterColon(line);
    if (!value) return fail(std::string("the ") + what + " line holds no \":\"");
    const std::int64_t n = leadingInteger(*value);
    if ((n < low || n > high) && n != 0)
      return fail(std::string("the ") + what + " " + std::to_string(n) + " is outside its limits");
    out = n;
    return {};
  }

  // Keyword lines may come in any order and unknown lines are skipped; only the order checks below
  // tie them together. The kind after the header's ":" must match the form.
  Status readKeywordForm(std::string_view first) {
    const auto kindText = afterColon(first);
    if (!kindText) return fail("the header line holds no \":\"");
    const std::int64_t kind = leadingInteger(*kindText);
    if (channelForm_ ? kind != kChannelGamut : (kind < kSampleListGamut || kind > kComputedGamut))
      return fail("gamut kind " + std::to_string(kind) + " does not belong to this form");
    record_.kind = static_cast<std::int32_t>(kind);
    record_.channelCount = 1;

    // In the channel form, 0 marks a channel count not read yet, which the sample-count and grid
    // checks look for. The RGB form fixes it at 1.
    std::int64_t channels = channelForm_ ? 0 : 1;
    std::int64_t n = 0;
    std::array<std::int64_t, 3> gridCounts{};
    bool samplesRead = false;
    bool gridRead = false;
    std::string line;
    while (next(line)) {
      const std::string_view text = line;
      if (text.starts_with("Description")) {
        const auto value = afterColon(text);
        if (!value) return fail("the description line holds no \":\"");
        record_.description = GamutDescriptionText(*value);
      } else if (!channelForm_ && text.starts_with("Number of RGB samples")) {
        if (samplesRead) return fail("the sample count follows its table");
        if (Status s = readCount(text, kMinSamplesPerSide, kMaxSamplesPerSide, n, "sample count"); !s) return s;
      } else if (channelForm_ && text.starts_with("Number of Channels")) {
        // The channel count has to come first, because it sets how many levels each sample line
        // holds.
        if (samplesRead || n != 0) return fail("the channel count follows the sample count");
        if (Status s = readCount(text, 2, kMaxGamutChannels, channels, "channel count"); !s) return s;
      } else if (channelForm_ && text.starts_with("Number of samples per cube side")) {
        if (samplesRead) return fail("the sample count follows its table");
        if (channels == 0) return fail("the sample count comes before the channel count");
        if (Status s = readCount(text, kMinSamplesPerSide, kMaxSamplesPerSide, n, "sample count"); !s) return s;
      } else if (text.starts_with("Number of L   samples") || text.starts_with("Number of a   samples") ||
                 text.starts_with("Number of b   samples")) {
        if (gridRead) return fail("a grid count follows the grid table");
        // "Number of " is ten characters, so index 10 is the axis letter, L, a or b.
        const std::size_t axis = text[10] == 'L' ? 0 : text[10] == 'a' ? 1 : 2;
        if (Status s = readCount(text, 2, kMaxGridCount, gridCounts[axis], "grid count"); !s) return s;
      } else if (text.starts_with("Creation date")) {
        const auto value = afterColon(text);
        if (!value) return fail("the creation date line holds no \":\"");
        if (Status s = readDate(*value); !s) return s;
      } else if (text.starts_with(channelForm_ ? "CHANNELStoLAB table" : "RGBtoLAB table")) {
        if (n == 0) return fail("the sample table comes before the sample count");
        if (Status s = setCubeSide(n); !s) return s;
        record_.channelCount = static_cast<std::int32_t>(channels);
        if (Status s = readSamples(); !s) return s;
        samplesRead = true;
      } else if (text.starts_with(channelForm_ ? "LABtoCHANNELS table" : "LABtoRGB table")) {
        // Grid counts must be all given or all missing before the grid table. gridCellCount, which
        // they feed, sizes the table.
        if (Status s = setGridCounts(gridCounts); !s) return s;
        if (channelForm_ && channels == 0) return fail("the grid table comes before the channel count");
        record_.channelCount = static_cast<std::int32_t>(channels);
        if (Status s = readGrid(); !s) return s;
        gridRead = true;
      }
    }
    // The loop ends at the end of the file or on an overlong line, and tooLong tells the two
    // apart.
    if (lines_.tooLong()) return fail("a line is longer than 1 MiB");
    if (!samplesRead) return fail("it holds no sample table");
    // Applied again so that counts declared without a grid table still reach the record, where the
    // next check refuses them.
    if (Status s = setGridCounts(gridCounts); !s) return s;
    if (record_.gridCellCount() > 0 && !gridRead) return fail("it declares a grid but holds no grid table");
    if (record_.kind == kComputedGamut && record_.gridCellCount() == 0) return fail("a computed gamut without a grid");
    return {};
  }

  // Example: L and a given but b missing is refused. All three set to 0 records an empty grid.
  Status setGridCounts(const std::array<std::int64_t, 3>& counts) {
    const bool none = counts[0] == 0 && counts[1] == 0 && counts[2] == 0;
    const bool all = counts[0] != 0 && counts[1] != 0 && counts[2] != 0;
    if (!none && !all) return fail("some grid counts are missing");
    record_.gridCountL = static_cast<std::int32_t>(counts[0]);
    record_.gridCountA = static_cast<std::int32_t>(counts[1]);
    record_.gridCountB = static_cast<std::int32_t>(counts[2]);
    return {};
  }

  // The channel form holds cubeSize × (channelCount − 1) sample lines; with 4 channels that is
  // three times cubeSize. The RGB form holds cubeSize lines.
  Status readSamples() {
    const std::size_t count = static_cast<std::size_t>(record_.cubeSize) *
                              static_cast<std::size_t>(channelForm_ ? record_.channelCount - 1 : 1);
    if (Status s = checkTableSize(count); !s) return s;
    record_.sampleCount = static_cast<std::int32_t>(count);
    record_.samples.assign(count, GamutSample{});
    std::string line;
    for (GamutSample& sample : record_.samples) {
      if (!nextItemLine(line)) return endOfFileError("its sample table");
      Scanner scan(line);
      std::int64_t index = 0;
      // Channel lines are index, "CH", the levels, "LAB", then Lab. RGB lines are index, "RGB", R
      // G B, "LAB", then Lab. Anything after Lab is ignored.
      const bool ok = channelForm_
                          ? scan.token() && scan.token() && levelValues(scan, sample, record_.channelCount) &&
                                scan.token() && labValues(scan, sample)
                          : scan.integer(index) && scan.token() && byteValue(scan, sample.R) &&
                                byteValue(scan, sample.G) && byteValue(scan, sample.B) && scan.token() &&
                                labValues(scan, sample);
      if (!ok) return fail("a sample line does not read");
    }
    return {};
  }

  // Holds the same size check as the sample table, against gridCellCount lines.
  Status readGrid() {
    const std::size_t count = record_.gridCellCount();
    if (Status s = checkTableSize(count); !s) return s;
    record_.grid.assign(count, GamutSample{});
    std::string line;
    for (GamutSample& cell : record_.grid) {
      if (!nextItemLine(line)) return endOfFileError("its grid table");
      Scanner scan(line);
      std::int64_t index = 0;
      // Grid lines put Lab before the device values, the reverse of the sample lines, as
      // version2Text and version3Text write them.
      const bool ok = channelForm_ ? scan.token() && scan.token() && labValues(scan, cell) && scan.token() &&
                                         levelValues(scan, cell, record_.channelCount)
                                   : scan.integer(index) && scan.token() && labValues(scan, cell) && scan.token() &&
                                         byteValue(scan, cell.R) && byteValue(scan, cell.G) &&
                                         byteValue(scan, cell.B);
      if (!ok) return fail("a grid line does not read");
    }
    return {};
  }

  // Supplies the lines, the current line number for fail(), and the tooLong flag.
  platform::TextLineReader lines_;
  std::uint64_t fileSize_;
  std::string path_;
  bool channelForm_ = false;
  // Filled in place while parsing and moved out by read().
  GamutRecord record_;
};

// --- Writing ---------------------------------------------------------------------------

void appendInteger(std::string& out, long long value, int width) {
  char text[32];
  const int length = std::snprintf(text, sizeof text, "%*lld", width, value);
  out.append(text, static_cast<std::size_t>(std::max(length, 0)));
}

void appendFixed(std::string& out, double value, int width, int precision) {
  out += platform::formatFixed(value, width, precision);
}

// Lab in the eight-character columns of the sample list and the small dump. A value that
// fills its column and begins with a digit would run into the one before it, so it gets
// a blank first; narrower and negative values keep the columns exactly.
void appendLabColumns(std::string& out, const GamutSample& s) {
  for (double value : {s.L, s.a, s.b}) {
    const std::string text = platform::formatFixed(value, 8, 3);
    if (text.front() >= '0' && text.front() <= '9') out += ' ';
    out += text;
  }
}

void endLine(std::string& out) { out += platform::kLineEnd; }

void appendLine(std::string& out, std::string_view text) {
  out += text;
  endLine(out);
}

// A description stays on its own line whatever it holds.
std::string oneLine(std::string_view text) {
  // CR and LF become blanks, so the description cannot break the line-by-line header a reader
  // counts through.
  std::string line(text);
  std::replace_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return line;
}

// Writes the three grid counts with the exact spacing readKeywordForm matches ("Number of L
// samples"), then the creation date.
void appendHeadCounts(std::string& out, const GamutRecord& record) {
  out += "Number of L   samples: ";
  appendInteger(out, record.gridCountL, 0);
  endLine(out);
  out += "Number of a   samples: ";
  appendInteger(out, record.gridCountA, 0);
  endLine(out);
  out += "Number of b   samples: ";
  appendInteger(out, record.gridCountB, 0);
  endLine(out);
  endLine(out);
  // The reader takes the text after ": " and passes it to ParseCtimeText.
  appendLine(out, "Creation date: " + gamut::CtimeText(record.createdAt));
  endLine(out);  // ctime's own line end
  endLine(out);
}

void appendLab(std::string& out, const GamutSample& s) {
  appendFixed(out, s.L, 11, 6);
  out += ' ';
  appendFixed(out, s.a, 11, 6);
  out += ' ';
  appendFixed(out, s.b, 11, 6);
}

// "<maker> Gamut Version: <kind>", the description, each followed by an empty line.
void appendVersionHead(std::string& out, std::string_view maker, const GamutRecord& record) {
  out += maker;
  out += " Gamut Version: ";
  // Written as a plain number, which readKeywordForm reads back with leadingInteger after the ":".
  appendInteger(out, record.kind, 0);
  endLine(out);
  endLine(out);
  appendLine(out, "Description: " + oneLine(record.description));
  endLine(out);
}

// Each value is right-aligned in three columns.
void appendRgb(std::string& out, const GamutSample& s) {
  appendInteger(out, s.R, 3);
  out += ' ';
  appendInteger(out, s.G, 3);
  out += ' ';
  appendInteger(out, s.B, 3);
}

// Lays the header out on exactly the lines and columns readSampleList reads. The xyY zeros are
// filler that the reader skips by column.
std::string sampleListText(const GamutRecord& record) {
  std::string out;
  out.reserve(record.samples.size() * 84 + 256);
  appendLine(out, "!");
  appendLine(out, "!");
  appendLine(out, "!   GAMUT data for " + oneLine(record.description));
  appendLine(out, "!");
  out += "!   Data per Color:  ";
  // The per-side count, which the reader passes to setCubeSide.
  appendInteger(out, record.samplesPerSide, 2);
  endLine(out);
  appendLine(out, "!");
  appendLine(out, "!");
  appendLine(out, "!   Creation date: " + gamut::CtimeText(record.createdAt));
  appendLine(out, "!");
  appendLine(out, "!");
  for (std::size_t s = 0; s < record.samples.size(); ++s) {
    const GamutSample& sample = record.samples[s];
    appendInteger(out, static_cast<long long>(s), 7);
    out += " RGB ";
    appendRgb(out, sample);
    out += " xyY   0.0000   0.0000   0.0000 LAB ";
    appendLabColumns(out, sample);
    endLine(out);
  }
  return out;
}

// The header, the RGB count per side, the grid counts and the date, followed by the two tables.
// Each table ends with an empty line, which nextItemLine skips when reading.
std::string version2Text(const GamutRecord& record) {
  std::string out;
  out.reserve((record.samples.size() + record.grid.size()) * 76 + 512);
  appendVersionHead(out, "QVR", record);
  out += "Number of RGB samples: ";
  appendInteger(out, record.samplesPerSide, 0);
  endLine(out);
  appendHeadCounts(out, record);
  appendLine(out, "RGBtoLAB table");
  for (std::size_t s = 0; s < record.samples.size(); ++s) {
    const GamutSample& sample = record.samples[s];
    out += ' ';
    appendInteger(out, static_cast<long long>(s), 5);
    out += " RGB ";
    appendRgb(out, sample);
    out += " LAB ";
    appendLab(out, sample);
    endLine(out);
  }
  endLine(out);
  appendLine(out, "LABtoRGB table");
  for (std::size_t c = 0; c < record.grid.size(); ++c) {
    const GamutSample& cell = record.grid[c];
    out += ' ';
    appendInteger(out, static_cast<long long>(c), 5);
    out += " LAB ";
    appendLab(out, cell);
    out += " RGB ";
    appendRgb(out, cell);
    out += ' ';
    endLine(out);
  }
  endLine(out);
  return out;
}

// Each level is followed by a blank, so the "LAB " after it in version3Text needs no blank of its
// own.
void appendLevels(std::string& out, const GamutSample& sample, int channels) {
  for (int c = 0; c < channels; ++c) {
    appendInteger(out, sample.levels[static_cast<std::size_t>(c)], 3);
    out += ' ';
  }
}

std::string version3Text(const GamutRecord& record) {
  // The clamp keeps the levels index within the array for any channelCount.
  const int channels = std::clamp(record.channelCount, 0, kMaxGamutChannels);
  std::string out;
  out.reserve((record.samples.size() + record.grid.size()) * (60 + 4 * channels) + 512);
  appendVersionHead(out, "Brennick", record);
  out += "Number of Channels: ";
  appendInteger(out, record.channelCount, 0);
  endLine(out);
  out += "Number of samples per cube side: ";
  appendInteger(out, record.samplesPerSide, 0);
  endLine(out);
  appendHeadCounts(out, record);
  appendLine(out, "CHANNELStoLAB table");
  for (std::size_t s = 0; s < record.samples.size(); ++s) {
    const GamutSample& sample = record.samples[s];
    out += ' ';
    appendInteger(out, static_cast<long long>(s), 5);
    out += " CH ";
    appendLevels(out, sample, channels);
    out += "LAB ";
    appendLab(out, sample);
    endLine(out);
  }
  endLine(out);
  appendLine(out, "LABtoCHANNELS table");
  for (std::size_t c = 0; c < record.grid.size(); ++c) {
    const GamutSample& cell = record.grid[c];
    out += ' ';
    appendInteger(out, static_cast<long long>(c), 5);
    out += " LAB ";
    appendLab(out, cell);
    out += " CH ";
    appendLevels(out, cell, channels);
    endLine(out);
  }
  endLine(out);
  return out;
}

// The whole text goes in one call; on failure the platform's message is kept behind a prefix.
Status writeText(const std::string& path, const std::string& text) {
  if (Status s = platform::replaceFileAtomically(path, text); !s)
    return Error{"cannot write the gamut file: " + s.error()};
  return {};
}

// Turns a Status into the 1-or-0 result of the handle entry points and logs the error text on
// failure.
int logged(const Status& status) {
  if (!status) LogPrintf("%s\n", status.error().c_str());
  return status ? 1 : 0;
}

}  // namespace

// The size is measured by seeking to the end and back, and checkTableSize uses it. A failed
// allocation anywhere in reading becomes an Error instead of an exception.
Result<GamutRecord> ReadGamutFile(const std::string& path) {
  platform::Result<platform::RegularFileStream> file = platform::RegularFileStream::open(path);
  if (!file) return Error{"cannot open the gamut file " + file.error()};
  std::istream& in = file->stream();
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  // tellg gives -1 when the position cannot be told.
  if (size < 0 || !in) return Error{"cannot read the gamut file " + path};
  try {
    GamutFileReader reader(in, static_cast<std::uint64_t>(size), path);
    return reader.read();
  } catch (const std::bad_alloc&) {
    return Error{"not enough memory to read the gamut file " + path};
  }
}

namespace gamut {

// Formats the time as "Www Mmm dd hh:mm:ss yyyy" without a line end, with the day padded by blanks
// to three columns. When localtime_r fails it falls back to time 0. The % 7 and % 12 keep both
// name indices within their arrays.
std::string CtimeText(std::int64_t time) {
  std::tm local{};
  auto seconds = static_cast<std::time_t>(time);
  if (localtime_r(&seconds, &local) == nullptr) {
    seconds = 0;
    localtime_r(&seconds, &local);
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", kDayNames[static_cast<std::size_t>(local.tm_wday % 7)],
                kMonthNames[static_cast<std::size_t>(local.tm_mon % 12)], local.tm_mday, local.tm_hour, local.tm_min,
                local.tm_sec, local.tm_year + 1900);
  return text;
}

// The weekday token is read and ignored. A month name not found in kMonthNames stays January. The
// fields are range-checked, second up to 60, and mktime decides daylight saving because tm_isdst
// is -1.
std::optional<std::int64_t> ParseCtimeText(std::string_view text) {
  Scanner scan(text);
  std::string_view month;
  std::int64_t day = 0, hour = 0, minute = 0, second = 0, year = 0;
  if (!scan.token() || !scan.token(&month) || !scan.integer(day) || !scan.integer(hour) || !scan.word(":") ||
      !scan.integer(minute) || !scan.word(":") || !scan.integer(second) || !scan.integer(year))
    return std::nullopt;
  if (day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60 ||
      year < 1900 || year > 9999)
    return std::nullopt;
  std::tm local{};
  local.tm_mon = 0;
  for (std::size_t m = 0; m < kMonthNames.size(); ++m)
    if (month == kMonthNames[m]) local.tm_mon = static_cast<int>(m);
  local.tm_mday = static_cast<int>(day);
  local.tm_hour = static_cast<int>(hour);
  local.tm_min = static_cast<int>(minute);
  local.tm_sec = static_cast<int>(second);
  local.tm_year = static_cast<int>(year - 1900);
  local.tm_isdst = -1;
  const std::time_t time = std::mktime(&local);
  if (time == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<std::int64_t>(time);
}

// Computed gamuts are written in the QVR form and channel gamuts in the channel form; every other
// kind is written as a sample list.
Status WriteGamutRecord(const GamutRecord& record, const std::string& path) {
  switch (record.kind) {
    case kComputedGamut:
      return writeText(path, version2Text(record));
    case kChannelGamut:
      return writeText(path, version3Text(record));
    default:
      return writeText(path, sampleListText(record));
  }
}

Status WriteGamutSampleListRecord(const GamutRecord& record, const std::string& path) {
  return writeText(path, sampleListText(record));
}

// Picks count³ samples spread evenly through the n-per-side cube at index d·n² + i·n + j scaled by
// step. Example: n = 5 and count = 3 give step 2, so d = 1, i = 2, j = 0 reads sample 50 + 20 =
// 70. Each axis also stops at n.
Status WriteSmallGamutRecord(const GamutRecord& record, int count, const std::string& folder) {
  if (count < 2) return Error{"a small gamut needs at least two samples per side"};
  const int n = record.samplesPerSide;
  const std::size_t cube = std::min(record.samples.size(), static_cast<std::size_t>(record.cubeSize));
  if (n < 2 || cube == 0) return Error{"the gamut holds no samples"};
  const float step = static_cast<float>(n - 1) / static_cast<float>(count - 1);
  const auto side = static_cast<float>(n);
  std::string out;
  for (int d = 0; d < count && d < n; ++d)
    for (int i = 0; i < count && i < n; ++i)
      for (int j = 0; j < count && j < n; ++j) {
        const float position = static_cast<float>(d) * step * side * side + static_cast<float>(i) * step * side +
                               static_cast<float>(j) * step;
        // The cap keeps float rounding, or a record with fewer samples than cubeSize, from reading
        // past the samples that exist.
        const auto index = std::min(static_cast<std::size_t>(position), cube - 1);
        const GamutSample& s = record.samples[index];
        appendRgb(out, s);
        out += ' ';
        appendLabColumns(out, s);
        endLine(out);
      }
  // Each line holds RGB and then the Lab columns, written to SmallGamut.txt inside `folder`.
  return writeText(platform::joinPath(folder, kFileName), out);
}

}  // namespace gamut

int WriteGamutFile(int handle, const std::string& path) {
  if (handle <= 0) return 0;
  // When the tables hold a slot for this handle, the call reports 1 without writing anything.
  if (gamut::gamutTables().slot(handle) != nullptr) return 1;
  const GamutRecord* record = gamut::gamutTables().record(handle);
  if (record == nullptr) return 0;
  return logged(gamut::WriteGamutRecord(*record, path));
}

int WriteGamutSampleList(int handle, const std::string& path) {
  const GamutRecord* record = gamut::gamutTables().record(handle);
  if (record == nullptr) return 0;
  return logged(gamut::WriteGamutSampleListRecord(*record, path));
}

int WriteSmallGamut(int handle, int count, const std::string& folder) {
  const GamutRecord* record = gamut::gamutTables().record(handle);
  if (record == nullptr) return 0;
  return logged(gamut::WriteSmallGamutRecord(*record, count, folder));
}
