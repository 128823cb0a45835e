// A host's mouse and keyboard events, in the order its window system
// reported them, until the program takes them.
//
// The program reads the mouse once per pass of its loop, so a burst of events
// (a fast drag, a click shorter than a pass) must wait here rather than
// overwrite each other: each mouse read takes exactly one reported state. A
// key stays behind the mouse states that came before it, so a key pressed
// right after a drag is seen only once the drag has been painted. While the
// program does not read the mouse (it waits for a key), the mouse states
// collapse to the latest one.
//
// What the queue hands the machine is what a recording of the session notes
// (recorder.h), so it is noted here, as it is handed over.
//
// Fixed capacity; nothing is allocated per event.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "machine/host.h"
#include "hosts/seam.h"

namespace ulpa::hosts {

class Recorder;

class InputQueue {
public:
    static constexpr std::size_t kCapacity = 4096;

    // A new mouse state. When the queue is full it replaces the newest one
    // (the path in between is lost, the latest state never is).
    void mouse(MouseState m);
    // A key. When the queue is full it is dropped, as a full keyboard buffer does.
    void key(KeyPair k);

    struct Taken {
        bool mouse = false;  // `sample` holds a new mouse state
        bool keys = false;   // keys went into the keyboard buffer
        bool any() const { return mouse || keys; }
    };
    // The program reads the mouse. Keys at the front go into the keyboard buffer and no new
    // mouse state is given (the program sees them with the sample it already
    // has); otherwise the oldest mouse state goes to the machine's mouse and into `sample`, and the keys
    // that followed it, up to the next mouse state, into the keyboard buffer. Keys that find
    // the buffer full wait here, in order, until the program has taken some.
    Taken take(Machine& pc, MouseState& sample);

    // The program is not reading the mouse: every key goes into the keyboard buffer, in
    // order, as far as it has room, and only the latest mouse state stays.
    void collapse(Machine& pc);

    bool empty() const { return size_ == 0 && !lost_; }
    // How many more mouse states or keys it takes before one is lost: a host
    // that hands over no more than this loses nothing of a burst.
    std::size_t room() const { return kCapacity - size_; }
    // Keys queued that have not reached the keyboard buffer yet.
    std::size_t keys() const { return keys_; }

    // Every mouse state and key handed to the machine from now on goes to
    // `recorder` too (null: to none).
    void record_to(Recorder* recorder) { recorder_ = recorder; }
    Recorder* recorder() const { return recorder_; }
    std::size_t size() const { return size_; }

private:
    struct Entry {
        bool is_key;
        MouseState mouse;
        KeyPair key;
    };
    Entry& at(std::size_t i) { return ring_[(head_ + i) % kCapacity]; }
    void push(const Entry& e);
    Entry pop();
    void type(Machine& pc, KeyPair k);

    std::array<Entry, kCapacity> ring_{};
    std::size_t head_ = 0, size_ = 0;
    std::size_t keys_ = 0;  // of size_, keys
    MouseState latest_;   // the newest mouse state ever queued
    bool lost_ = false;   // a mouse state was dropped: give `latest_` once the queue drains
    Recorder* recorder_ = nullptr;
};

}  // namespace ulpa::hosts
