/*
 * Turns scenario text into a StreamPlan, one text line at a time, and finds scenario files in a
 * folder. Directive lines change the builder's settings or end the plan, while the remaining lines
 * add bytes to a pending buffer that is cut into chunks as the current mode asks. Waits are
 * gathered beside that buffer and go to the next chunk cut, or to the ending when no bytes follow.
 * Listing and reading share one directory scan, so a name that the scan doesn't yield can't be
 * read.
 */
#include "devserver/src/scenario.h"

#include "devserver/src/http_util.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace devserver {

namespace {

constexpr std::size_t kMaxScenarioFileBytes = 4 * 1024 * 1024;
constexpr std::size_t kMaxChunkBytes = 65536;

// The words are views into `text` and must not outlive it. Trailing blanks would give an empty
// last word, which the length test below drops.
std::vector<std::string_view> splitWords(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// Good for one build: the plan is moved out at the end, and mode, pace and line ending carry over
// from line to line. `values_` is a reference, so the caller's values must live until build
// returns.
class PlanBuilder {
 public:
  explicit PlanBuilder(const ScenarioValues& values) : values_(values) {}

  // Lines count from 1, and comment lines count too, so the number in an error matches the one an
  // editor shows.
  std::optional<StreamPlan> build(std::string_view text, std::string* error) {
    int lineNo = 0;
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(start, end - start);
      // A file saved with CRLF parses like one with LF; the line ends that are sent come from
      // `eol_` alone.
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      start = end + 1;
      ++lineNo;

      std::string fault;
      bool ended = false;
      // Just the first column counts: a '#' or '@' after a blank is ordinary wire text.
      if (!line.empty() && line.front() == '#') {
        continue;
      } else if (!line.empty() && line.front() == '@') {
        ended = directive(line.substr(1), &fault);
      } else {
        wireLine(line, &fault);
      }
      if (!fault.empty()) {
        if (error) *error = "line " + std::to_string(lineNo) + ": " + fault;
        return std::nullopt;
      }
      // Text after @drop or @stall is not parsed, so faults there go unreported.
      if (ended) return std::move(plan_);
    }
    finish(StreamPlan::Ending::complete);
    return std::move(plan_);
  }

 private:
  // When pending bytes are cut on their own: after a blank wire line, after each wire line, not at
  // all, or at every `byteSize_` bytes. Break and pause markers, @delay, @chunks and the ending
  // cut in all four modes.
  enum class Mode { block, line, explicitOnly, bytes };

  // In bytes mode a cut may fall inside a UTF-8 character. With a size of 4, "abcdef" and its "\n"
  // give the chunk "abcd" and leave "ef\n" pending for the next line to fill up.
  void append(std::string_view bytes) {
    if (mode_ != Mode::bytes) {
      pending_.append(bytes);
      return;
    }
    for (char c : bytes) {
      pending_ += c;
      if (pending_.size() >= byteSize_) emit();
    }
  }

  // With nothing pending no chunk is made, so there are no empty chunks and a gathered delay waits
  // for the next bytes.
  void flush() {
    if (!pending_.empty()) emit();
  }

  void emit() {
    StreamChunk chunk;
    // The first chunk has no pace. With @pace 20, a later chunk that follows @delay 100 waits 120
    // ms.
    chunk.delayMs = pendingDelay_ + (plan_.chunks.empty() ? 0 : pace_);
    chunk.bytes = std::move(pending_);
    // A moved-from string has unspecified contents, so it is emptied before more bytes are added.
    pending_.clear();
    pendingDelay_ = 0;
    plan_.chunks.push_back(std::move(chunk));
  }

  // Bytes written before the delay are cut off first, so that they don't wait with it. Delays in a
  // row add up: the limit in readMs holds for one delay, not for their sum.
  void delay(int ms) {
    flush();
    pendingDelay_ += ms;
  }

  // The flush must come first: it hands the gathered delay to any bytes still pending, and what is
  // left over belongs to the ending.
  void finish(StreamPlan::Ending ending) {
    flush();
    plan_.finalDelayMs = pendingDelay_;
    plan_.ending = ending;
  }

  static bool readMs(std::string_view text, int* ms, std::string* fault) {
    // -1 can't be a valid value, so it marks malformed text. On a fault `ms` stays unchanged.
    const long long value = util::parseNonNegative(text, -1);
    if (value < 0 || value > kMaxScenarioDelayMs) {
      *fault =
          "expected a delay of 0 to " + std::to_string(kMaxScenarioDelayMs) + " ms, got \"" + std::string(text) + "\"";
      return false;
    }
    *ms = static_cast<int>(value);
    return true;
  }

  // Returns true when the directive ends the stream.
  bool directive(std::string_view text, std::string* fault) {
    const auto words = splitWords(text);
    if (words.empty()) {
      *fault = "empty directive";
      return false;
    }
    const std::string_view name = words[0];
    const std::size_t args = words.size() - 1;
    auto wantArgs = [&](std::size_t n) {
      if (args == n) return true;
      *fault = "@" + std::string(name) + " takes " + std::to_string(n) + " argument(s)";
      return false;
    };

    if (name == "pace") {
      // No flush here: bytes still pending are paced by the new value, since the pace is read when
      // a chunk is cut.
      if (wantArgs(1)) readMs(words[1], &pace_, fault);
    } else if (name == "delay") {
      int ms = 0;
      if (wantArgs(1) && readMs(words[1], &ms, fault)) delay(ms);
    } else if (name == "chunks") {
      if (args == 1 && (words[1] == "block" || words[1] == "line" || words[1] == "explicit")) {
        // Bytes gathered under the old mode go out as a chunk of their own before the new rule
        // applies.
        flush();
        mode_ = words[1] == "block" ? Mode::block : words[1] == "line" ? Mode::line : Mode::explicitOnly;
      } else if (args == 2 && words[1] == "bytes") {
        const long long n = util::parseNonNegative(words[2], -1);
        if (n < 1 || n > static_cast<long long>(kMaxChunkBytes)) {
          *fault = "@chunks bytes takes a size of 1 to " + std::to_string(kMaxChunkBytes);
        } else {
          flush();
          mode_ = Mode::bytes;
          byteSize_ = static_cast<std::size_t>(n);
        }
      } else {
        *fault = "@chunks takes block, line, explicit or bytes N";
      }
    } else if (name == "eol") {
      if (!wantArgs(1)) return false;
      if (words[1] == "lf")
        eol_ = "\n";
      else if (words[1] == "crlf")
        eol_ = "\r\n";
      else if (words[1] == "cr")
        eol_ = "\r";
      else
        *fault = "@eol takes lf, crlf or cr";
    } else if (name == "status") {
      if (!wantArgs(1)) return false;
      const long long status = util::parseNonNegative(words[1], -1);
      // @pace, @delay and skipped blank lines may come before @status, as they leave neither a
      // chunk nor pending bytes.
      if (status < 200 || status > 599) {
        *fault = "@status takes a status of 200 to 599";
      } else if (!plan_.chunks.empty() || !pending_.empty()) {
        *fault = "@status must come before the first line of the stream";
      } else {
        plan_.status = static_cast<int>(status);
      }
    } else if (name == "drop" || name == "stall") {
      if (!wantArgs(0)) return false;
      finish(name == "drop" ? StreamPlan::Ending::drop : StreamPlan::Ending::stall);
      return true;
    } else {
      *fault = "unknown directive @" + std::string(name);
    }
    return false;
  }

  // Literal text and marker values are appended from left to right. Inserted values are not
  // scanned again, so a prompt that contains "{{break}}" stays text.
  void wireLine(std::string_view line, std::string* fault) {
    // Blank lines before the first real line of the stream only space out the file.
    if (line.empty() && !started_) return;
    started_ = true;
    bool lineEnd = true;
    std::size_t i = 0;
    while (i < line.size()) {
      const std::size_t open = line.find("{{", i);
      if (open == std::string_view::npos) {
        append(line.substr(i));
        break;
      }
      append(line.substr(i, open - i));
      const std::size_t close = line.find("}}", open + 2);
      if (close == std::string_view::npos) {
        *fault = "marker without closing }}";
        return;
      }
      const std::string_view marker = line.substr(open + 2, close - open - 2);
      // Moved past the marker before it is handled, because break and noeol look at what follows
      // it.
      i = close + 2;
      const std::size_t colon = marker.find(':');
      const std::string_view name = marker.substr(0, colon);
      const std::string_view arg = colon == std::string_view::npos ? std::string_view() : marker.substr(colon + 1);
      const bool hasArg = colon != std::string_view::npos;

      if (name == "break" && !hasArg) {
        flush();
      } else if (name == "break") {
        const long long n = util::parseNonNegative(arg, -1);
        // At the end of the line the length is 0, and for ASCII it is 1, so no count passes the
        // test below. For a two-byte character just {{break:1}} does.
        const int length = i < line.size() ? util::utf8SequenceLength(static_cast<unsigned char>(line[i])) : 0;
        if (n < 1 || n >= length || i + length > line.size()) {
          *fault =
              "{{break:" + std::string(arg) + "}} must be followed by a UTF-8 character of more than that many bytes";
          return;
        }
        // The first n bytes end one chunk and the rest begin the next. Skipping the whole
        // character afterwards keeps its bytes from being appended twice.
        append(line.substr(i, static_cast<std::size_t>(n)));
        flush();
        append(line.substr(i + n, length - n));
        i += length;
      } else if (name == "pause" && hasArg) {
        int ms = 0;
        if (!readMs(arg, &ms, fault)) return;
        delay(ms);
      } else if (marker == "prompt") {
        // The order matters: HTML escaping turns a quote into &quot;, and JSON escaping then
        // handles what is left, such as line breaks. The other way round, the backslash put before
        // a quote would end up in the decoded text.
        append(util::jsonStringInner(util::htmlEscape(values_.prompt)));
      } else if (marker == "thread_id") {
        append(values_.threadId);
      } else if (marker == "base") {
        append(values_.base);
      } else if (marker == "nt") {
        append(values_.nt);
      } else if (marker == "noeol") {
        if (i != line.size()) {
          *fault = "{{noeol}} must end the line";
          return;
        }
        lineEnd = false;
      } else {
        *fault = "unknown marker {{" + std::string(marker) + "}}";
        return;
      }
    }
    if (lineEnd) append(eol_);
    // The flush follows the line ending, so in block mode "data: a" and a blank line make the one
    // chunk "data: a\n\n". A line holding just {{noeol}} is not empty and doesn't cut a block.
    if (mode_ == Mode::line || (mode_ == Mode::block && line.empty())) flush();
  }

  const ScenarioValues& values_;
  StreamPlan plan_;
  Mode mode_ = Mode::block;
  std::size_t byteSize_ = 0;
  int pace_ = 0;
  int pendingDelay_ = 0;
  std::string pending_;
  std::string eol_ = "\n";
  bool started_ = false;
};

}  // namespace

std::optional<StreamPlan> buildStreamPlan(std::string_view text, const ScenarioValues& values, std::string* error) {
  return PlanBuilder(values).build(text, error);
}

bool isValidScenarioName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'; });
}

namespace {

// The scenario files of `dir`: (name, path).
std::vector<std::pair<std::string, std::filesystem::path>> scenarioFiles(const std::string& dir) {
  namespace fs = std::filesystem;
  std::vector<std::pair<std::string, fs::path>> files;
  std::error_code ec;
  // A folder that can't be opened gives an empty list; an error on the way ends the scan and keeps
  // the files found so far.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    std::error_code statusError;
    // The link test is needed because is_regular_file follows links and would accept a link to a
    // regular file.
    if (entry.is_symlink(statusError) || !entry.is_regular_file(statusError)) continue;
    const fs::path& path = entry.path();
    if (path.extension() != ".scenario") continue;
    const std::string name = path.stem().string();
    if (isValidScenarioName(name)) files.emplace_back(name, path);
  }
  // Directory order is unspecified; the pairs sort by name first.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

std::vector<std::string> listScenarios(const std::string& dir) {
  std::vector<std::string> names;
  for (auto& [name, path] : scenarioFiles(dir)) names.push_back(name);
  return names;
}

std::optional<std::string> readScenario(const std::string& dir, const std::string& name) {
  if (!isValidScenarioName(name)) return std::nullopt;
  // The folder is scanned anew on each call, so files added while the server runs are found.
  for (const auto& [candidate, path] : scenarioFiles(dir)) {
    if (candidate != name) continue;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text;
    char buffer[8192];
    // The last, short read fails but still delivers bytes, hence the gcount test. A file of 10000
    // bytes comes as 8192 and then 1808.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
      text.append(buffer, static_cast<std::size_t>(in.gcount()));
      // Checked after each block, so an oversized file is given up early instead of being read
      // whole.
      if (text.size() > kMaxScenarioFileBytes) return std::nullopt;
    }
    return text;
  }
  return std::nullopt;
}

}  // namespace devserver
