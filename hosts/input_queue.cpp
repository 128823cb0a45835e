/*
 * Keeps mouse states and keys in arrival order in a fixed ring until the machine takes them. A
 * call of take delivers at most one mouse state and then the keys behind it; collapse drains the
 * queue as far as the keyboard buffer allows and lets the latest mouse state stand for those it
 * skips. latest_ and lost_ carry that state past a full ring.
 */
#include "hosts/input_queue.h"

#include "hosts/recorder.h"

namespace ulpa::hosts {

// The caller checks for room first: on a full ring this would overwrite the oldest entry.
void InputQueue::push(const Entry& e) {
    ring_[(head_ + size_) % kCapacity] = e;
    ++size_;
    keys_ += e.is_key;
}

InputQueue::Entry InputQueue::pop() {
    Entry e = ring_[head_];
    head_ = (head_ + 1) % kCapacity;
    --size_;
    keys_ -= e.is_key;
    return e;
}

void InputQueue::type(Machine& pc, KeyPair k) {
    type_key(pc, k);
    if (recorder_) recorder_->key(k);
}

void InputQueue::mouse(MouseState m) {
    latest_ = m;
    if (size_ < kCapacity) {
        push({false, m, {}});
        lost_ = false;  // the newest state is queued; only states in between were lost
        return;
    }
    Entry& newest = at(size_ - 1);
    if (!newest.is_key)
        newest.mouse = m;
    else
        lost_ = true;
}

void InputQueue::key(KeyPair k) {
    if (size_ < kCapacity) push({true, {}, k});
}

InputQueue::Taken InputQueue::take(Machine& pc, MouseState& sample) {
    Taken t;
    if (size_ == 0 && lost_) {
        lost_ = false;
        sample = latest_;
        t.mouse = true;
    } else if (size_ > 0 && !at(0).is_key) {
        sample = pop().mouse;
        t.mouse = true;
    }
    if (t.mouse) {
        move_mouse(pc, sample.x, sample.y, sample.buttons);
        if (recorder_) recorder_->mouse(sample);
    }
    // Stops at the next mouse state to keep the order: of mouse, key, mouse, the first two can go
    // now and the last waits for another call.
    while (size_ > 0 && at(0).is_key && !key_buffer_full(pc)) {
        type(pc, pop().key);
        t.keys = true;
    }
    return t;
}

void InputQueue::collapse(Machine& pc) {
    bool had_mouse = lost_;
    lost_ = false;
    while (size_ > 0 && !(at(0).is_key && key_buffer_full(pc))) {
        Entry e = pop();
        if (e.is_key)
            type(pc, e.key);
        else
            had_mouse = true;
    }
    // Keys held back for want of room may have mouse states behind them; the
    // newest of those is the latest state already.
    if (!had_mouse || (size_ > 0 && !at(size_ - 1).is_key)) return;
    if (size_ < kCapacity)
        push({false, latest_, {}});
    else
        lost_ = true;
}

}  // namespace ulpa::hosts
