// The keys a script types ahead, read again from the script (a file) or from
// the lines kept for it (a pipe) as the program takes them: every key comes,
// in order, whatever the program takes between the commands.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/sim/script.h"
#include "hosts/sim/typed_keys.h"
#include "machine/keys.h"
#include "session/options.h"
#include "tests/harness.h"

namespace ulpa::test {
namespace {

using hosts::sim::Command;
using hosts::sim::ScriptFile;
using hosts::sim::TypedKeys;
using machine::KeyPair;

// Key and type lines of every length up to a whole line's worth, among the
// commands that type nothing, as a script has them.
std::string long_script(unsigned seed) {
    std::mt19937 rng(seed);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::string s = "# typed ahead\nundo\n";
    for (int i = 0; i < 400; ++i) {
        if (i == 200) s += "type " + std::string(65000, 'x') + "\n";
        switch (pick(0, 7)) {
            case 0: s += "mouse " + std::to_string(pick(0, 639)) + " 100 1\n"; break;
            case 1: s += "pass " + std::to_string(pick(0, 9)) + "\n"; break;
            case 2: s += "dump d.txt\n\n# a comment\n"; break;
            case 3: s += "type\n"; break;  // no keys at all
            case 4: s += "key code " + std::to_string(pick(0, 255)) + " " + std::to_string(pick(0, 255)) + "\n"; break;
            case 5: s += "key F" + std::to_string(pick(1, 12)) + "\n"; break;
            default: {
                std::string text(static_cast<std::size_t>(pick(1, 300)), 'a');
                for (char& c : text) c = static_cast<char>(pick(' ', '~'));
                s += "type " + text + "\n";
            }
        }
    }
    return s;
}

// Reads `script` as the host does, handing each key or type line to `keys`
// as it runs, and takes up to `take` of the keys waiting after each command
// (all of them at the end); every `discard_every`th command, when not 0,
// discards what waits then. Each key taken must be the oldest of those typed
// and neither taken nor discarded.
void run_and_compare(std::istream& in, int take, int discard_every, const std::string& what) {
    TypedKeys keys(in);
    hosts::sim::ScriptInput input(in);
    std::optional<hosts::sim::ScriptError> error;
    session::Options options;
    hosts::sim::read_header(input, options, error);
    ASSERT_FALSE(error) << what;
    std::deque<KeyPair> model;
    std::size_t taken = 0;
    const auto take_one = [&] {
        ASSERT_FALSE(model.empty()) << what << ": a key more than was typed";
        const KeyPair k = keys.take();
        ASSERT_EQ(k, model.front()) << what << ": key " << taken;
        model.pop_front();
        ++taken;
    };
    int commands = 0;
    while (const Command* c = hosts::sim::parse_script(input, error)) {
        if (c->kind == Command::Kind::Key || c->kind == Command::Kind::Type) {
            model.insert(model.end(), c->keys.begin(), c->keys.end());
            keys.typed(*c, input.buffer);
        }
        for (int i = 0; i < take && keys.waiting(); ++i) take_one();
        if (discard_every && ++commands % discard_every == 0) {
            keys.discard();
            model.clear();
        }
        ASSERT_EQ(keys.waiting(), !model.empty()) << what << ", line " << c->line;
    }
    ASSERT_FALSE(error) << what << ": line " << error->line << ": " << error->message;
    while (keys.waiting()) take_one();
    EXPECT_TRUE(model.empty()) << what;
    if (!discard_every) {
        EXPECT_GT(taken, 65000u) << what;  // a whole line's worth and more
    }
}

TEST(TypedKeys, EveryKeyComesInOrderFromTheScriptOrItsKeptLines) {
    TempDir dir;
    const std::string script = long_script(33);
    put_file("script.txt", script);
    struct Pace {
        int take;  // keys taken after each command
        int discard_every;
    };
    // All typed ahead before one is taken; one taken a command, so that
    // nothing waits for long; a few at a time, typing outrunning taking;
    // and the program discarding what waits now and then.
    const Pace paces[] = {{0, 0}, {1, 0}, {1000, 0}, {3, 0}, {2, 7}, {0, 50}};
    for (const Pace& pace : paces) {
        const std::string what = "take " + std::to_string(pace.take) + ", discard every " +
                                 std::to_string(pace.discard_every);
        {
            ScriptFile file;
            ASSERT_EQ(file.open("script.txt"), 0);
            std::istream in(&file);
            run_and_compare(in, pace.take, pace.discard_every, what + ", from the file");
        }
        std::istringstream stream(script);  // read once only, as a pipe is
        run_and_compare(stream, pace.take, pace.discard_every, what + ", from a stream");
    }
}

// A script file changed under the run no longer holds the keys it typed: the
// host says so, instead of handing over other keys or none.
TEST(TypedKeys, AScriptChangedWhileItRunsIsReported) {
    TempDir dir;
    put_file("script.txt", "type abc\ntype def\n");
    ScriptFile file;
    ASSERT_EQ(file.open("script.txt"), 0);
    std::istream in(&file);
    TypedKeys keys(in);
    hosts::sim::ScriptInput input(in);
    std::optional<hosts::sim::ScriptError> error;
    while (const Command* c = hosts::sim::parse_script(input, error)) keys.typed(*c, input.buffer);
    std::filesystem::resize_file("script.txt", 0);
    for (char ch : std::string("abc")) EXPECT_EQ(keys.take().ch, ch);  // the first line's are at hand
    try {
        keys.take();
        ADD_FAILURE() << "no refusal";
    } catch (const hosts::sim::ScriptFailed& f) {
        EXPECT_EQ(f.error.message, "the script changed while it ran: the keys it typed are no longer in it");
    }
}

}  // namespace
}  // namespace ulpa::test
