// Timing shared by the benchmark programs. A figure is never one run: it is the median of
// several repetitions, each measured in turn with its reference (A, B, A, B, ...) after warm-up
// rounds that are thrown away, and printed with its spread (the fastest and the slowest
// repetition) beside its goal; the verdict is taken on the median. A stall is the worst of its
// repetitions, since a reader meets the worst.
//
// Work on one thread is timed by that thread's processor time: on a busy machine the wall clock
// also counts the time other programs had the processor, which would make a figure measure the
// machine. Where even that spreads too far, a ratio is judged on the instructions counted under
// callgrind (InstructionCounter), which do not depend on the machine at all.
#pragma once

#include <time.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace benchtiming {

// Runs a shell command and gives its status, for the calls whose status is of no interest (a
// tidy-up, or a child whose output is what is read).
inline int Shell(const std::string& command) { return std::system(command.c_str()); }

// Repetitions of every figure, and the warm-up rounds before them.
constexpr int kRepetitions = 7;
constexpr int kWarmUp = 1;

// The warm-up rounds the counting child keeps (at most one): a program whose actions are large
// (a page of a megabyte) sets none, which halves the child's time.
inline int& CountingWarmUp() {
  static int rounds = 1;
  return rounds;
}

// Instructions counted by callgrind. A program whose CPU-bound ratios spread too far on a busy
// machine calls CountInChild before its checks: it starts itself again under callgrind
// (valgrind --tool=callgrind --instr-atstart=no) with NUX_BENCH_COUNT set. In that child every
// measurement of the thread's processor time counts the action's instructions instead, each
// figure is one counted repetition after a warm-up, and each check prints its figure as a
// "count" line; back in the program, each check is judged on its count, with the time's median
// and spread printed beside it.
class InstructionCounter {
 public:
  // Whether this is the counting child.
  static bool Counting() {
    static const bool counting = std::getenv("NUX_BENCH_COUNT") != nullptr && RUNNING_ON_VALGRIND != 0;
    return counting;
  }

  // Instructions of one action (callgrind only).
  static double Count(const std::function<void()>& action) {
    CALLGRIND_ZERO_STATS;
    CALLGRIND_START_INSTRUMENTATION;
    action();
    CALLGRIND_STOP_INSTRUMENTATION;
    CALLGRIND_DUMP_STATS_AT("bench");
    return LastDump();
  }

  // Runs this program again under callgrind; the child's "count" lines, in order (empty when
  // valgrind is not to be had or the child failed).
  static std::vector<double> InChild(const char* what) {
    std::vector<double> out;
    if (std::system("valgrind --version > /dev/null 2>&1") != 0) return out;
    char folder[] = "/tmp/nux-bench-count-XXXXXX";
    if (!mkdtemp(folder)) return out;
    const std::string dir = folder;
    const std::string command = "NUX_BENCH_COUNT='" + std::string(what) + "' NUX_BENCH_COUNT_DIR='" + dir +
                                "' valgrind --tool=callgrind --instr-atstart=no --collect-atstart=yes "
                                "--callgrind-out-file='" + dir + "/out.%p' -q /proc/" + std::to_string(getpid()) +
                                "/exe > '" + dir + "/counts' 2> '" + dir + "/log'";
    Shell(command);  // its exit status is its verdicts': the counts are what is read
    std::ifstream in(dir + "/counts");
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("count ", 0) == 0) out.push_back(std::atof(line.c_str() + 6));
    Shell("rm -rf '" + dir + "'");
    return out;
  }

 private:
  // The newest dump's total of instructions ("summary:" or "totals:" line).
  static double LastDump() {
    const char* dir = std::getenv("NUX_BENCH_COUNT_DIR");
    if (!dir) return 0;
    static int dumps = 0;
    ++dumps;
    const std::string file = std::string(dir) + "/out." + std::to_string(getpid()) + "." + std::to_string(dumps);
    std::ifstream in(file);
    std::string line;
    double total = 0;
    while (std::getline(in, line)) {
      if (line.rfind("summary:", 0) == 0 || line.rfind("totals:", 0) == 0)
        total = std::atof(line.c_str() + line.find(':') + 1);
    }
    return total;
  }
};

// Wall-clock seconds of an action.
inline double Seconds(const std::function<void()>& action) {
  const auto start = std::chrono::steady_clock::now();
  action();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double ThreadNow() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Processor seconds the calling thread spent on an action (its instructions in the counting
// child).
inline double CpuSeconds(const std::function<void()>& action) {
  if (InstructionCounter::Counting()) return InstructionCounter::Count(action);
  const double start = ThreadNow();
  action();
  return ThreadNow() - start;
}

// The fastest of a few runs (for a figure printed for information only).
inline double Best(int runs, const std::function<void()>& action) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) best = std::min(best, CpuSeconds(action));
  return best;
}

// The repetitions of one figure.
struct Figure {
  std::vector<double> samples;

  double median() const {
    if (samples.empty()) return 0;
    std::vector<double> s = samples;
    std::sort(s.begin(), s.end());
    const size_t n = s.size();
    return n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
  }
  double min() const { return samples.empty() ? 0 : *std::min_element(samples.begin(), samples.end()); }
  double max() const { return samples.empty() ? 0 : *std::max_element(samples.begin(), samples.end()); }
  // The same figure in other units (seconds as milliseconds ...).
  Figure Scaled(double factor) const {
    Figure f;
    for (double v : samples) f.samples.push_back(v * factor);
    return f;
  }
};

// Repetition by repetition, a / b: each ratio of two measurements taken next to each other.
inline Figure Ratio(const Figure& a, const Figure& b) {
  Figure r;
  for (size_t i = 0; i < a.samples.size() && i < b.samples.size(); ++i)
    r.samples.push_back(b.samples[i] > 0 ? a.samples[i] / b.samples[i] : 0);
  return r;
}

// Measures each of `measures` (each returns its measurement, seconds as a rule) in turn:
// `warmUp` rounds thrown away, then `repetitions` rounds kept; one figure for each.
inline std::vector<Figure> InTurn(const std::vector<std::function<double()>>& measures,
                                  int repetitions = kRepetitions, int warmUp = kWarmUp) {
  if (InstructionCounter::Counting()) {
    // Instructions do not vary: one repetition, after one warm-up round (the first round sets
    // up what later ones find ready: statements, caches), unless the program's actions are
    // large enough to leave it out (CountingWarmUp).
    repetitions = 1;
    warmUp = std::min(warmUp, CountingWarmUp());
  }
  std::vector<Figure> figures(measures.size());
  for (int round = 0; round < warmUp + repetitions; ++round)
    for (size_t i = 0; i < measures.size(); ++i) {
      const double v = measures[i]();
      if (round >= warmUp) figures[i].samples.push_back(v);
    }
  return figures;
}

// One action, per call: the processor seconds of `repeat` calls over `repeat`.
inline std::function<double()> PerCall(int repeat, std::function<void()> action) {
  return [repeat, action = std::move(action)] {
    return CpuSeconds([&] {
             for (int i = 0; i < repeat; ++i) action();
           }) /
           repeat;
  };
}

inline std::function<double()> Cpu(std::function<void()> action) { return PerCall(1, std::move(action)); }

// The counts of the counting child, one for each check in turn (empty without them).
inline std::vector<double>& ChildCounts() {
  static std::vector<double> counts;
  return counts;
}

// Whether the checks are judged on the counts, or the counts only printed beside the time.
inline bool& JudgedOnCounts() {
  static bool judged = true;
  return judged;
}

// The program's checks are judged on instructions from here on (see InstructionCounter); with
// `judge` false the counts are printed beside the time, which is judged.
inline void CountInChild(const char* what, bool judge = true) {
  JudgedOnCounts() = judge;
  if (!InstructionCounter::Counting()) ChildCounts() = InstructionCounter::InChild(what);
}

// The figure's line: median [fastest-slowest] beside its goal.
inline void Line(const char* what, const Figure& f, const char* unit, const char* goal, bool ok) {
  std::printf("%-72s %8.2f%-2s [%.2f-%.2f]  (goal %s)  %s\n", what, f.median(), unit, f.min(), f.max(), goal,
              ok ? "ok" : "MISSED");
}

// A figure printed for information, without a goal.
inline void Info(const char* what, const Figure& f, const char* unit = "") {
  std::printf("%-72s %8.2f%-2s [%.2f-%.2f]\n", what, f.median(), unit, f.min(), f.max());
}

// A check of a ratio's median against `limit` (at most, or at least): in the counting child its
// count is printed; with counts from the child, the verdict is on the count.
inline bool Judge(const char* what, const Figure& f, double limit, const char* unit, bool atMost) {
  static size_t index = 0;
  const size_t i = index++;
  if (InstructionCounter::Counting()) {
    std::printf("count %.6f\n", f.median());
    return true;
  }
  char goal[48];
  std::snprintf(goal, sizeof goal, "%s %.2f%s", atMost ? "<=" : ">=", limit, unit);
  if (i < ChildCounts().size()) {
    Figure counted;
    counted.samples.push_back(ChildCounts()[i]);
    if (!JudgedOnCounts()) {
      Info((std::string(what) + ", instructions").c_str(), counted, unit);
    } else {
      Info((std::string(what) + ", time").c_str(), f, unit);
      const bool ok = atMost ? counted.median() <= limit : counted.median() >= limit;
      Line((std::string(what) + ", instructions").c_str(), counted, unit, goal, ok);
      return ok;
    }
  }
  const bool ok = atMost ? f.median() <= limit : f.median() >= limit;
  Line(what, f, unit, goal, ok);
  return ok;
}

// At most `limit`, by the median; true when met.
inline bool Check(const char* what, const Figure& f, double limit, const char* unit = "x") {
  return Judge(what, f, limit, unit, true);
}

// At least `limit`, by the median; true when met.
inline bool CheckAtLeast(const char* what, const Figure& f, double limit, const char* unit = "x") {
  return Judge(what, f, limit, unit, false);
}

// A stall: the worst repetition must stay within `limit`.
inline bool CheckWorst(const char* what, const Figure& f, double limit, const char* unit) {
  char goal[48];
  std::snprintf(goal, sizeof goal, "worst <= %.0f%s", limit, unit);
  const bool ok = f.max() <= limit;
  std::printf("%-72s %8.2f%-2s [%.2f-%.2f]  (goal %s)  %s\n", what, f.max(), unit, f.min(), f.max(), goal,
              ok ? "ok" : "MISSED");
  return ok;
}

}  // namespace benchtiming
