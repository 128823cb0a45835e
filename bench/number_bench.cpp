// What the number prompt's parts cost: the written form of a number (line 2
// of every export), reading an answer, and the line editor taking a key.
//
// The number code's figures come with the cost of the standard library doing
// a comparable job in the same run ("peer_ns") and the ratio of the two
// ("x_peer"): the goal is to stay within a small factor of it, far below
// anything a person at the prompt could notice.
#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <string>

#include "machine/keys.h"
#include "machine/machine.h"
#include "machine/null_host.h"
#include "runtime/console.h"
#include "runtime/line_editor.h"
#include "runtime/number_parse.h"
#include "runtime/number_text.h"
#include "runtime/program.h"
#include "runtime/screen.h"

namespace {

using namespace ulpa;

// Plain, fractional, exponent-form, rounding and extreme values.
constexpr std::array<float, 12> kValues = {
    5.0f, -3.0f, 0.5f, 10.0f, 1234567.0f, 12345678.0f, 1.2e-7f, 0.1f, 3.402823e38f, 1.401298e-45f, 9999999.5f, -0.0f};

constexpr std::array<std::string_view, 10> kAnswers = {
    "5", "-3", ".5", "1 2", "1.5E+3", "&HFFFF", "2.5%", "123456789012345678901234567890", "1E39", "x"};

// Nanoseconds per call of `round`, which makes `calls` calls, over a few
// thousand rounds.
template <typename Round>
double ns_per_call(Round round, std::size_t calls) {
    constexpr int kRounds = 2000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i) round();
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    return took.count() / (kRounds * static_cast<double>(calls));
}

// The peer's figure and the ratio, both rounds timed the same way.
template <typename Own, typename Peer>
void against_peer(benchmark::State& s, Own own, Peer peer, std::size_t calls) {
    const double peer_ns = ns_per_call(peer, calls);
    s.counters["peer_ns"] = peer_ns;
    s.counters["x_peer"] = ns_per_call(own, calls) / peer_ns;
}

void BM_NumberText(benchmark::State& s) {
    const auto own = [] {
        for (float v : kValues) benchmark::DoNotOptimize(runtime::number_text(v));
    };
    for (auto _ : s) own();
    s.SetItemsProcessed(static_cast<std::int64_t>(s.iterations() * kValues.size()));
    against_peer(
        s, own,
        [] {
            for (float v : kValues) {
                char out[32];
                benchmark::DoNotOptimize(std::to_chars(out, out + sizeof out, v, std::chars_format::general, 7));
            }
        },
        kValues.size());
    s.SetLabel("goal: x_peer below 10 (std::to_chars)");
}
BENCHMARK(BM_NumberText);

void BM_ParseNumber(benchmark::State& s) {
    const auto own = [] {
        for (auto answer : kAnswers) benchmark::DoNotOptimize(runtime::parse_number(answer));
    };
    for (auto _ : s) own();
    s.SetItemsProcessed(static_cast<std::int64_t>(s.iterations() * kAnswers.size()));
    static std::array<std::string, kAnswers.size()> terminated;
    for (std::size_t i = 0; i < kAnswers.size(); ++i) terminated[i] = std::string(kAnswers[i]);
    against_peer(
        s, own,
        [] {
            for (const auto& answer : terminated) benchmark::DoNotOptimize(std::strtof(answer.c_str(), nullptr));
        },
        kAnswers.size());
    s.SetLabel("goal: x_peer below 10 (std::strtof)");
}
BENCHMARK(BM_ParseNumber);

// Typing a 40-character answer and taking it back with Backspace, on the
// simulated PC's screen: one item is one key.
benchmark::State* typing = nullptr;
void BM_LineEditorKey(benchmark::State& s) {
    typing = &s;
    machine::NullHost host;
    machine::Machine pc(host);
    runtime::run_program(pc, "ULPA", [] {
        runtime::set_screen_mode();
        const auto backspace = *machine::key_by_name("Backspace");
        runtime::LineEditor editor;
        for (auto _ : *typing) {
            for (int i = 0; i < 40; ++i) editor.press(machine::key_for_char(static_cast<std::uint8_t>('0' + i % 10)));
            for (int i = 0; i < 40; ++i) editor.press(backspace);
        }
    });
    s.SetItemsProcessed(static_cast<std::int64_t>(s.iterations() * 80));
    s.SetLabel("goal: a key well under 1 ms");
}
BENCHMARK(BM_LineEditorKey);

}  // namespace
