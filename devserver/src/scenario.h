// Scenario files of the streamed-answer endpoint: parsing into a plan of chunks and delays, and
// lookup of the files present in the scenarios folder. The format is described in
// devserver/scenarios/README.md.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace devserver {

struct StreamChunk {
  int delayMs = 0;  // wait this long, then write the bytes as one chunk
  std::string bytes;
};

struct StreamPlan {
  enum class Ending {
    complete,  // the body ends normally
    drop,      // the connection is closed mid-body (no terminating chunk)
    stall,     // nothing more is sent; the connection stays open until the client leaves or the server stops
  };
  int status = 200;
  std::vector<StreamChunk> chunks;
  int finalDelayMs = 0;  // wait before the ending
  Ending ending = Ending::complete;
};

// Values that markers in a scenario stand for.
struct ScenarioValues {
  std::string prompt;    // {{prompt}}: HTML-escaped, then escaped for the inside of a JSON string
  std::string threadId;  // {{thread_id}}
  std::string nt;        // {{nt}}
  std::string base;      // {{base}}: the server's address as the client reached it, ending in "/"
};

// Longest single wait a scenario may ask for.
inline constexpr int kMaxScenarioDelayMs = 60'000;

// Parses a scenario. On a fault returns nothing and sets `error` to "line N: what is wrong".
std::optional<StreamPlan> buildStreamPlan(std::string_view text, const ScenarioValues& values, std::string* error);

// A scenario name is 1 to 64 characters of [a-z0-9_-].
bool isValidScenarioName(std::string_view name);

// Names of the regular files NAME.scenario in `dir` (symbolic links are not followed), sorted.
std::vector<std::string> listScenarios(const std::string& dir);

// The text of scenario `name`. The name is looked up among the files listed in `dir`; it never
// becomes part of a path by itself.
std::optional<std::string> readScenario(const std::string& dir, const std::string& name);

}  // namespace devserver
