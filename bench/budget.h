// Benchmark budgets: a reporter that prints each figure and fails the run when one is over.
#pragma once

// Each benchmark prints its figure beside its budget as counters; this reporter also holds the
// figure to the budget, and the program fails when one is over, so `make bench` fails too:
//   budget_ms, budget_us  the time per iteration at most (for repeated runs: their median);
//   budget_allocs         every allocs_per_* counter at most;
//   budget_times          times_real_time at least;
//   budget_NAME           the counter NAME at most (budget_p99_ms: p99_ms);
//   budget_min_NAME       the counter NAME at least (budget_min_puts_per_s: puts_per_s).
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdio>
#include <string>
#include <vector>

namespace budget {

class Reporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) check(run);
    }
    bool allWithin() const { return failures_ == 0; }

  private:
    void check(const Run& run) {
        const std::string name = run.benchmark_name();
        if (run.error_occurred) return fail(name, "did not run: " + run.error_message);
        const auto& c = run.counters;
        const bool repeated = run.run_type == Run::RT_Aggregate;
        if (repeated && run.aggregate_name != "median") return;
        const double seconds =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        if (auto b = c.find("budget_ms"); b != c.end())
            atMost(name, "ms", seconds * 1e3, b->second);
        if (auto b = c.find("budget_us"); b != c.end())
            atMost(name, "us", seconds * 1e6, b->second);
        if (auto b = c.find("budget_allocs"); b != c.end())
            for (const auto& [counter, value] : c)
                if (counter.rfind("allocs_per_", 0) == 0) atMost(name, counter, value, b->second);
        if (auto b = c.find("budget_times"); b != c.end())
            if (auto f = c.find("times_real_time"); f != c.end())
                atLeast(name, "times_real_time", f->second, b->second);
        for (const auto& [counter, limit] : c) {
            if (counter.rfind("budget_", 0) != 0) continue;
            std::string figure = counter.substr(7);
            const bool minimum = figure.rfind("min_", 0) == 0;
            if (minimum) figure = figure.substr(4);
            const auto f = c.find(figure);
            if (f == c.end()) continue;  // ms, us, allocs and times above
            if (minimum) {
                atLeast(name, figure, f->second, limit);
            } else {
                atMost(name, figure, f->second, limit);
            }
        }
    }
    void atLeast(const std::string& name, const std::string& figure, double value, double limit) {
        if (value < limit)
            fail(name, figure + " " + std::to_string(value) + " below its budget of " +
                           std::to_string(limit));
    }
    void atMost(const std::string& name, const std::string& figure, double value, double limit) {
        if (value > limit)
            fail(name, figure + " " + std::to_string(value) + " over its budget of " +
                           std::to_string(limit));
    }
    void fail(const std::string& name, const std::string& why) {
        ++failures_;
        std::fprintf(stderr, "OVER BUDGET: %s: %s\n", name.c_str(), why.c_str());
    }
    int failures_ = 0;
};

// The time this thread has run, in milliseconds: a frame's own cost, without the time a busy
// machine gave to others.
inline double threadCpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Runs the registered benchmarks through the budget reporter: 0 when every figure is within
// its budget.
inline int runAll(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.allWithin() ? 0 : 1;
}

}  // namespace budget

// BENCHMARK_MAIN, with a non-zero exit status when a figure is over its budget.
#define YUMBLER_BENCHMARK_MAIN() \
    int main(int argc, char** argv) { return budget::runAll(argc, argv); }
