/*
 * Judges from the point size whether the far corner of the last box stays on the screen, and words
 * the verdict. The FitWords constructor takes the verdict first, then appends pieces to its fixed
 * buffer. It notes the size just before the closing clause, so that outcome() can return that tail
 * alone.
 */
#include "picture/point_size.h"

#include <cmath>

#include "picture/canvas.h"

namespace ulpa::picture {

Fit fit_of(float point_size) {
    // Written as a negation so that NaN, for which every comparison is false, ends here too.
    if (!(point_size > 0)) return Fit::OnePixel;
    // The far corner of the last box, as the program computes and rounds it.
    const float right = static_cast<float>(kColumns) * point_size - 1;
    const float bottom = static_cast<float>(kRows) * point_size - 1;
    // A size of 10 gives 639, still on the screen; 10.01 gives about 639.64, which rounds to 640
    // and is beyond.
    if (std::nearbyint(right) > kScreenWidth - 1 || std::nearbyint(bottom) > kScreenHeight - 1) return Fit::BeyondEdges;
    return Fit::Whole;
}

runtime::NumberText point_size_text(float point_size) {
    runtime::NumberText text = runtime::number_text(point_size);
    if (text.size > 0 && text.bytes[0] == ' ') {
        for (std::size_t i = 1; i < text.size; ++i) text.bytes[i - 1] = text.bytes[i];
        --text.size;
    }
    return text;
}

FitWords::FitWords(float point_size) : fit_(fit_of(point_size)) {
    switch (fit_) {
        case Fit::Whole:
            return;
        case Fit::OnePixel:
            add("every box lies off the screen but for the top-left pixel: ");
            outcome_at_ = size_;
            add("the program draws nothing to see");
            return;
        case Fit::BeyondEdges:
            add("the picture is ");
            add(point_size_text(static_cast<float>(kColumns) * point_size).view());
            add(" x ");
            add(point_size_text(static_cast<float>(kRows) * point_size).view());
            add(" pixels: ");
            outcome_at_ = size_;
            add("what lies beyond the 640 x 480 screen is not drawn");
            return;
    }
}

// Bytes that no longer fit are dropped silently.
void FitWords::add(std::string_view part) {
    for (const char c : part)
        if (size_ < sizeof bytes_) bytes_[size_++] = c;
}

}  // namespace ulpa::picture
