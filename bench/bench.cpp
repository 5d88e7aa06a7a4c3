// Times each operation beside its baseline and prints the ratios. Run it in the repository root, as scripts/bench does.
//
// For peak memory, run one side alone: /usr/bin/time -f %M build/bench/bench/tolvane-bench many-keys/ours
#include <benchmark/benchmark.h>
#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <vector>

#include "bench/baselines.hpp"
#include "platform/system_call.hpp"
#include "service/util.hpp"

namespace tolvane::bench {
namespace {

// The checks compare against these same constants, so an input and what is expected of it change
// together.
constexpr int recordCount = 50'000;
constexpr int lineCount = 1'000'000;
constexpr std::size_t lineSize = 80;

/// Writes the pattern `count` times, with the item's number for each "#". Nothing is held in memory.
void writeItems(std::ostream& out, int count, std::string_view pattern, std::string_view separator) {
  for (int i = 0; i < count; ++i) {
    // The separator goes before every item but the first, so a JSON list gets no trailing comma.
    if (i > 0) out << separator;
    // Every "#" of one item gets the same number: for i = 7, "project-#" becomes "project-7"
    // wherever it stands. A pattern therefore cannot hold a literal "#".
    for (const char c : pattern) c == '#' ? out << i : out.put(c);
  }
}

/// About 22 MB.
std::string makeManyRecords() {
  std::string path = INPUT_DIRECTORY "/many-records.json";
  std::ofstream out{path};
  const std::string project = R"(
    {
      "name": "project-#",
      "repo": "https://git.example.org/team/project-#.git",
      "cfgFilePath": "ci/tolvane.json",
      "defaultBranch": "main",
      "envVars": {"BUILD_TYPE": "release", "JOBS": "8", "CACHE_DIR": "/var/cache/tolvane/project-#"}
    })";
  const std::string user = R"(
    {
      "name": "user-#@example.org",
      "hashedPwd": "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
    })";
  out << R"({"authSecret": "secret", "projects": [)";
  writeItems(out, recordCount, project, ",");
  out << R"(], "users": [)";
  writeItems(out, recordCount, user, ",");
  out << "]}\n";
  // Returning destroys `out`, which flushes and closes the file before the caller can open it.
  return path;
}

std::string makeManyKeys() {
  std::string path = INPUT_DIRECTORY "/many-keys.json";
  std::ofstream out{path};
  out << R"({"authSecret": "secret", "users": [], "projects": [{"name": "p", "repo": "r", "envVars": {)";
  writeItems(out, recordCount, R"("VARIABLE_#": "value-#")", ",\n");
  out << "}}]}\n";
  return path;
}

std::string makeManyLines() {
  std::string path = INPUT_DIRECTORY "/many-lines.txt";
  std::ofstream out{path};
  // 79 letters and a line feed make 80 bytes a line, 80,000,000 in all.
  writeItems(out, lineCount, std::string(lineSize - 1, 'x') + '\n', "");
  return path;
}

void require(bool workWasDone) {
  if (!workWasDone) raiseEx("a measured operation gave the wrong result");
}

void requireRecords(const TolvaneConfig& config) {
  // The number of users tells the two inputs apart. many-records has 50,000 users and must have as
  // many projects; many-keys has none, and its first project must have 50,000 variables.
  require(config.users.size() == recordCount ? config.projects.size() == recordCount
                                             : config.projects.at(0).envVars->size() == recordCount);
}

void deliverLines(const std::string& path) {
  int lines = 0;
  const ExecResult result = exec("/bin/cat", "", {path}, nullptr, {}, [&](TextView, TextView, TextView) { ++lines; });
  // The callback has to have run once for each line, and the collected output still has to hold
  // all 80,000,000 bytes.
  require(lines == lineCount && result.stdoutText.size() == lineCount * lineSize);
}

struct Comparison {
  std::string name;
  double limit;  ///< the highest acceptable ratio of our time to the baseline's
  std::function<void()> ours;
  std::function<void()> baseline;
};

// Writes all the input files before it returns, so making them falls outside every measured time.
// Running a single side writes them all too.
std::vector<Comparison> makeComparisons() {
  const auto loading = [](const char* name, const std::string& path) {
    // `[=]` copies the path into each closure. A captured reference would dangle, as the string
    // passed in is a temporary that is gone before the closures run.
    return Comparison{name, 2.0, [=] { requireRecords(loadTolvaneConfig(path)); },
                      [=] { requireRecords(loadWithRapidJson(path)); }};
  };
  const std::string lines = makeManyLines();
  // Both sides of self-check share this descriptor and hold only its number, so it must stay open
  // while they can still run.
  const int nowhere = checked(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  return {
      loading("many-records", makeManyRecords()),
      loading("many-keys", makeManyKeys()),
      {"exec-true", 1.15, [] { require(exec("/bin/true").exitCode == 0); }, [] { spawnAndWait("/bin/true"); }},
      {"many-lines", 1.25, [=] { deliverLines(lines); },
       [=] { require(drainCat(lines).size() == lineCount * lineSize); }},
      {"self-check", 1.6, [=] { spawnAndWait(SELFCHECK_PATH, nowhere); },
       [=] { spawnAndWait(EMPTY_PROGRAM_PATH, nowhere); }},
  };
}

double millisecondsOf(const std::function<void()>& work) {
  // The steady clock is not moved by adjustments of the wall clock, so a difference cannot come
  // out negative.
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>{std::chrono::steady_clock::now() - start}.count();
}

// Takes a copy, because sorting the caller's list would lose the order of the rounds. The list
// must not be empty. Of an even count the upper middle value is taken: index 2 of 4.
double median(std::vector<double> values) {
  std::ranges::sort(values);
  return values[values.size() / 2];
}

/// Times the two sides back to back, each going first in turn, so that a drift in the machine's speed cancels out.
void measure(benchmark::State& state, const Comparison& comparison) {
  std::vector<double> ours;
  std::vector<double> baseline;
  std::vector<double> ratios;
  // One iteration runs both sides, so the library's own time covers the two together; the counters
  // below tell them apart.
  while (state.KeepRunning()) {
    // The number of finished rounds decides the order: rounds 0, 2 and 4 start with ours, rounds 1
    // and 3 with the baseline.
    const bool oursFirst = ratios.size() % 2 == 0;
    if (oursFirst) ours.push_back(millisecondsOf(comparison.ours));
    baseline.push_back(millisecondsOf(comparison.baseline));
    if (!oursFirst) ours.push_back(millisecondsOf(comparison.ours));
    // Pairs two runs that were neighbours in time: 30 ms against 20 ms gives 1.5. The limit is
    // held against the median of these ratios, not against the ratio of the two medians.
    ratios.push_back(ours.back() / baseline.back());
  }
  state.counters = {{"ours (ms)", median(ours)},
                    {"baseline (ms)", median(baseline)},
                    {"ratio", median(ratios)},
                    {"ratio limit", comparison.limit}};
  // A ratio equal to the limit still passes.
  if (median(ratios) > comparison.limit) state.SetLabel("MISSED");
}

void measureAll() {
  for (const Comparison& comparison : makeComparisons()) {
    // The vector is gone when the benchmarks run after the loop, so each works on the copy of its
    // comparison that is made here. Real time is used because CPU time would leave out the work of
    // child processes.
    benchmark::RegisterBenchmark(comparison.name.c_str(), measure, comparison)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
}

/// Runs the one side that is named, such as "many-keys/ours". False when there is none of that name.
bool runOnce(std::string_view side) {
  for (const Comparison& comparison : makeComparisons()) {
    const bool ours = side == comparison.name + "/ours";
    // Past this line the name has matched one side, so `ours` being false means the baseline.
    if (!ours && side != comparison.name + "/baseline") continue;
    (ours ? comparison.ours : comparison.baseline)();
    return true;
  }
  return false;
}

}  // namespace
}  // namespace tolvane::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // `Initialize` has already removed the library's own flags, so a count of 2 means one argument
  // is left. If it names no side, it falls through to the next line and is reported as
  // unrecognized.
  if (argc == 2 && tolvane::bench::runOnce(argv[1])) return 0;
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  tolvane::bench::measureAll();
}
