// The window's mouse and key events on their way to the program's mouse reads.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "hosts/input_queue.h"
#include "machine/machine.h"
#include "machine/null_host.h"

namespace {

using ulpa::machine::KeyPair;
using ulpa::machine::Keyboard;
using ulpa::hosts::InputQueue;
using ulpa::hosts::MouseState;

// The keyboard buffer the queue fills: a machine's, with nobody behind it.
class KeyBuffer {
public:
    operator ulpa::machine::Machine&() { return *pc_; }
    bool type(KeyPair k) { return ulpa::machine::type_key(*pc_, k); }
    bool waiting() const { return pc_->key_waiting(); }
    KeyPair take() { return pc_->take_key(); }

private:
    ulpa::machine::NullHost host_;
    // On the heap: the machine holds the whole screen.
    std::unique_ptr<ulpa::machine::Machine> pc_ = std::make_unique<ulpa::machine::Machine>(host_);
};

struct Read {
    bool mouse;
    MouseState sample;
    std::vector<KeyPair> keys;  // what reached the keyboard buffer with it
};

Read read(InputQueue& q) {
    KeyBuffer kb;
    Read r{};
    r.mouse = q.take(kb, r.sample).mouse;
    while (kb.waiting()) r.keys.push_back(kb.take());
    return r;
}

constexpr KeyPair kS{'s', 31};
constexpr KeyPair kEsc{27, 1};

TEST(InputQueue, EveryReportedStateReachesOneReadInOrder) {
    InputQueue q;
    // A fast drag across three cells, then the release.
    const MouseState drag[] = {{100, 100, 1}, {110, 100, 1}, {120, 100, 1}, {130, 101, 1}, {130, 101, 0}};
    for (auto m : drag) q.mouse(m);
    for (auto m : drag) {
        Read r = read(q);
        ASSERT_TRUE(r.mouse);
        EXPECT_EQ(r.sample, m);
        EXPECT_TRUE(r.keys.empty());
    }
    EXPECT_FALSE(read(q).mouse);
    EXPECT_TRUE(q.empty());
}

TEST(InputQueue, ClickShorterThanAPassIsSeen) {
    InputQueue q;
    q.mouse({50, 60, 1});
    q.mouse({50, 60, 0});
    EXPECT_EQ(read(q).sample.buttons, 1);
    EXPECT_EQ(read(q).sample.buttons, 0);
}

TEST(InputQueue, KeyWaitsBehindTheMouseStatesBeforeIt) {
    InputQueue q;
    q.mouse({1, 1, 1});
    q.mouse({2, 1, 1});
    q.key(kS);  // pressed once the drag had reached (2, 1)
    q.mouse({3, 1, 1});

    Read r = read(q);
    EXPECT_EQ(r.sample, (MouseState{1, 1, 1}));
    EXPECT_TRUE(r.keys.empty());
    r = read(q);
    EXPECT_EQ(r.sample, (MouseState{2, 1, 1}));
    EXPECT_EQ(r.keys, std::vector<KeyPair>{kS});  // seen in the pass of the sample it followed
    r = read(q);
    EXPECT_EQ(r.sample, (MouseState{3, 1, 1}));
    EXPECT_TRUE(r.keys.empty());
}

TEST(InputQueue, KeyBeforeAnyNewMouseStateComesWithTheOldSample) {
    InputQueue q;
    q.key(kEsc);
    q.mouse({9, 9, 0});
    Read r = read(q);
    EXPECT_FALSE(r.mouse);
    EXPECT_EQ(r.keys, std::vector<KeyPair>{kEsc});
    EXPECT_EQ(read(q).sample, (MouseState{9, 9, 0}));
}

TEST(InputQueue, WhileTheMouseIsNotReadItCollapsesToTheLatestState) {
    InputQueue q;
    q.mouse({1, 2, 0});
    q.key({'5', 6});
    q.mouse({3, 4, 1});
    q.key({13, 28});
    q.mouse({5, 6, 0});
    KeyBuffer kb;
    q.collapse(kb);
    ASSERT_TRUE(kb.waiting());
    EXPECT_EQ(kb.take(), (KeyPair{'5', 6}));
    ASSERT_TRUE(kb.waiting());
    EXPECT_EQ(kb.take(), (KeyPair{13, 28}));
    EXPECT_FALSE(kb.waiting());
    Read r = read(q);
    EXPECT_TRUE(r.mouse);
    EXPECT_EQ(r.sample, (MouseState{5, 6, 0}));
    EXPECT_FALSE(read(q).mouse);

    // With no mouse state queued nothing is left behind.
    q.key(kS);
    q.collapse(kb);
    EXPECT_TRUE(q.empty());
    EXPECT_EQ(kb.take(), kS);
}

TEST(InputQueue, FullQueueKeepsOrderAndNeverLosesTheLatestState) {
    InputQueue q;
    const int n = static_cast<int>(InputQueue::kCapacity);
    for (int i = 0; i < n + 10; ++i) q.mouse({i, 0, 0});
    EXPECT_EQ(q.size(), InputQueue::kCapacity);
    for (int i = 0; i < n - 1; ++i) ASSERT_EQ(read(q).sample.x, i);
    EXPECT_EQ(read(q).sample.x, n + 9);  // the path in between is given up, the end of it is not
    EXPECT_FALSE(read(q).mouse);
}

TEST(InputQueue, FullQueueBehindAKeyStillGivesTheLatestState) {
    InputQueue q;
    const int n = static_cast<int>(InputQueue::kCapacity);
    for (int i = 0; i < n - 1; ++i) q.mouse({i, 0, 0});
    q.key(kS);
    q.mouse({7000, 1, 2});
    q.key(kEsc);  // no room: dropped, as a full keyboard buffer drops a key
    std::vector<KeyPair> keys;
    int last = -1;
    for (;;) {
        Read r = read(q);
        if (!r.mouse && r.keys.empty()) break;
        keys.insert(keys.end(), r.keys.begin(), r.keys.end());
        if (r.mouse) last = r.sample.x;
    }
    EXPECT_EQ(keys, std::vector<KeyPair>{kS});
    EXPECT_EQ(last, 7000);
}

KeyPair nth_key(std::size_t i) { return {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)}; }

TEST(Keyboard, FixedRingKeepsTheOrderAroundItsEndAndRefusesWhenFull) {
    Keyboard kb;
    const std::size_t n = Keyboard::kCapacity;
    std::size_t typed = 0, taken = 0;
    // Fill it, take most, fill it again across the end of the ring.
    for (; typed < n; ++typed) ASSERT_TRUE(kb.type(nth_key(typed)));
    EXPECT_TRUE(kb.full());
    EXPECT_FALSE(kb.type({'!', 2}));  // refused; the keys before it stay
    for (; taken < n - 10; ++taken) ASSERT_EQ(kb.take(), nth_key(taken));
    for (; typed < 2 * n - 10; ++typed) ASSERT_TRUE(kb.type(nth_key(typed)));
    EXPECT_TRUE(kb.full());
    EXPECT_FALSE(kb.type({'!', 2}));
    EXPECT_EQ(kb.size(), n);
    for (; kb.waiting(); ++taken) ASSERT_EQ(kb.take(), nth_key(taken));
    EXPECT_EQ(taken, typed);
    EXPECT_FALSE(kb.full());
    kb.type(kS);
    kb.flush();
    EXPECT_FALSE(kb.waiting());
    EXPECT_EQ(kb.size(), 0u);
}

// A host's keys without a limit, counted out as they are taken.
class CountedKeys : public ulpa::machine::TypedAhead {
public:
    bool waiting() const override { return next_ < end_; }
    KeyPair take() override { return nth_key(next_++); }
    void discard() override { next_ = end_; }
    void type(std::size_t n) { end_ += n; }
    std::size_t next_ = 1'000'000, end_ = 1'000'000;  // apart from the ring's keys
};

TEST(Keyboard, KeysTypedAheadComeBehindTheRingInOrder) {
    Keyboard kb;
    CountedKeys more;
    kb.stand_behind(&more);
    const std::size_t n = Keyboard::kCapacity;
    for (std::size_t i = 0; i < n; ++i) ASSERT_TRUE(kb.type(nth_key(i)));
    more.type(3 * n);
    // The ring's limit stays the ring's: what the host holds beyond it is its own.
    EXPECT_TRUE(kb.full());
    EXPECT_FALSE(kb.type({'!', 2}));
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(kb.take(), nth_key(i));
    for (std::size_t i = 0; i < 3 * n; ++i) {
        ASSERT_TRUE(kb.waiting());
        ASSERT_EQ(kb.take(), nth_key(1'000'000 + i));
        EXPECT_EQ(more.next_, 1'000'000 + i + 1) << "taken from the host only as the program takes it";
    }
    EXPECT_FALSE(kb.waiting());
    // Discarded together, the ring's and the host's.
    kb.type(kS);
    more.type(5);
    kb.flush();
    EXPECT_FALSE(kb.waiting());
    EXPECT_EQ(kb.size(), 0u);
}

TEST(InputQueue, KeysWaitWhileTheKeyboardBufferIsFull) {
    // Room for one key at a time: each waits its turn, in order, none is lost.
    for (bool collapsing : {false, true}) {
        InputQueue q;
        KeyBuffer kb;
        std::size_t next = 0;
        for (; next < Keyboard::kCapacity; ++next) kb.type(nth_key(next));
        q.key(kS);
        q.mouse({4, 5, 0});
        q.key(kEsc);
        MouseState sample{};
        if (collapsing)
            q.collapse(kb);
        else
            EXPECT_FALSE(q.take(kb, sample).any());
        EXPECT_EQ(q.size(), 3u) << collapsing;
        std::vector<KeyPair> keys;
        auto make_room = [&] { keys.push_back(kb.take()); };
        make_room();
        if (collapsing) {
            q.collapse(kb);
            make_room();
            q.collapse(kb);
            EXPECT_EQ(read(q).sample, (MouseState{4, 5, 0})) << "the latest state stays";
        } else {
            EXPECT_TRUE(q.take(kb, sample).keys);
            const auto taken = q.take(kb, sample);
            EXPECT_TRUE(taken.mouse);
            EXPECT_FALSE(taken.keys);
            EXPECT_EQ(sample, (MouseState{4, 5, 0}));
            make_room();
            EXPECT_TRUE(q.take(kb, sample).keys);
        }
        EXPECT_TRUE(q.empty()) << collapsing;
        while (kb.waiting()) keys.push_back(kb.take());
        ASSERT_EQ(keys.size(), Keyboard::kCapacity + 2) << collapsing;
        for (std::size_t i = 0; i < Keyboard::kCapacity; ++i) ASSERT_EQ(keys[i], nth_key(i)) << collapsing;
        EXPECT_EQ(keys[Keyboard::kCapacity], kS) << collapsing;
        EXPECT_EQ(keys[Keyboard::kCapacity + 1], kEsc) << collapsing;
    }
}

}  // namespace
