// Speed of the interpreter on a loop of arithmetic and Set commands, with
// the parts of one command measured alone (expansion, evaluation, parsing)
// and a plain C++ loop doing the same work on the same variable table as the
// reference.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bookviewer/script/expander.h"
#include "bookviewer/script/fake_host.h"
#include "bookviewer/script/interpreter.h"

namespace {

using namespace bv::script;

// Must equal the While bound in kLoopScript and the "100000" checked after each run, so that the
// native loop does the same number of passes.
constexpr int kIterations = 100000;

// The doubled backslash in the C++ literal leaves a single `\` operator in the script text.
const char* kLoopScript =
    "Set('i',0)\n"
    "Set('s',0)\n"
    "While([i]<100000)\n"
    "  Set('i',[i]+1)\n"
    "  Set('s',([s]+[i]*3)\\1000)\n"
    "EndWhile()\n";

void BM_WhileLoopScript(benchmark::State& state) {
    // The process id in the name keeps benchmark runs started at the same time from sharing or
    // deleting each other's folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bvscript_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "loop.scr") << kLoopScript;
    long commands = 0;
    for (auto _ : state) {
        // A new context and interpreter on every iteration, so each run starts with an empty
        // variable table.
        bv::ProjectContext context;
        FakeHost host;
        // The trailing '/' is added because the run below names the file as "!:loop.scr", relative
        // to the host's extraction folder, where it was written above.
        host.extractionFolder = dir.string() + "/";
        Interpreter interp(context, host);
        interp.RunScriptFile("!:loop.scr");
        if (context.Variables["i"] != "100000") state.SkipWithError("loop did not finish");
        commands += interp.CommandsExecuted();
    }
    // The commands are summed over all iterations; kIsRate divides that sum by the elapsed time,
    // which gives commands per second.
    state.SetItemsProcessed(commands);
    state.counters["commands/s"] =
        benchmark::Counter(static_cast<double>(commands), benchmark::Counter::kIsRate);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_WhileLoopScript)->Unit(benchmark::kMillisecond);

// The same loop in plain C++ over the same kind of variable table (texts).
void BM_NativeLoopReference(benchmark::State& state) {
    for (auto _ : state) {
        bv::ProjectContext context;
        auto& v = context.Variables;
        v["i"] = "0";
        v["s"] = "0";
        while (std::stoi(v["i"]) < kIterations) {
            v["i"] = std::to_string(std::stoi(v["i"]) + 1);
            v["s"] = std::to_string((std::stoi(v["s"]) + std::stoi(v["i"]) * 3) % 1000);
        }
        benchmark::DoNotOptimize(v);
    }
    // Four items per pass, one for each line of the script's loop (While, two Sets, EndWhile), so
    // the rate can be compared with the script's count.
    state.SetItemsProcessed(state.iterations() * kIterations * 4);
}
BENCHMARK(BM_NativeLoopReference)->Unit(benchmark::kMillisecond);

// One command's parts alone.
void BM_ExpandArgument(benchmark::State& state) {
    bv::ProjectContext context;
    context.Variables = {{"i", "4711"}, {"s", "12"}};
    FakeHost host;
    TextExpander expander(context, host);
    for (auto _ : state)
        benchmark::DoNotOptimize(expander.ExpandKeepingBlanks("([s]+[i]*3)\\1000"));
}
BENCHMARK(BM_ExpandArgument);

void BM_EvaluateExpression(benchmark::State& state) {
    ExpressionEvaluator ev;
    std::int32_t v = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(ev.Evaluate("(12+4711*3)\\1000", v));
}
BENCHMARK(BM_EvaluateExpression);

void BM_ParseCommand(benchmark::State& state) {
    bv::ProjectContext context;
    context.Variables = {{"i", "4711"}, {"s", "12"}};
    FakeHost host;
    Interpreter interp(context, host);
    for (auto _ : state)
        benchmark::DoNotOptimize(interp.Parse("Set('s',([s]+[i]*3)\\1000)"));
}
BENCHMARK(BM_ParseCommand);

void BM_ExecuteSet(benchmark::State& state) {
    bv::ProjectContext context;
    FakeHost host;
    Interpreter interp(context, host);
    // Parsed once outside the loop, so that only Execute is timed.
    const ParseResult parsed = interp.Parse("Set('s',42)");
    ControlStack stack;
    for (auto _ : state)
        benchmark::DoNotOptimize(interp.Execute(parsed.call, stack, nullptr));
}
BENCHMARK(BM_ExecuteSet);

}  // namespace

BENCHMARK_MAIN();
