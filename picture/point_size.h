// What a saved picture program shows of its picture at its point size, and
// the words that say so, one wording wherever a point size is told: the
// viewer's check, the converter, the notice of a save.
//
// The program draws what it is given, as the editor saved it; this is only
// for telling the user that a well-formed program shows little or nothing.
#pragma once

#include <cstddef>
#include <string_view>

#include "runtime/number_text.h"

namespace ulpa::picture {

enum class Fit {
    Whole,        // every box on the 640 x 480 screen
    OnePixel,     // 0 or negative: every box but the top-left pixel lies off the screen
    BeyondEdges,  // the last column or row of boxes reaches past the screen's edge
};
Fit fit_of(float point_size);

// The point size as line 2 of the program writes it, without the blank that
// stands for a plus sign: "5", "2.5", "-1", "1E+38".
runtime::NumberText point_size_text(float point_size);

// What a program of this point size shows when it is not the whole picture:
// "every box lies off the screen but for the top-left pixel: the program
// draws nothing to see", "the picture is 704 x 484 pixels: what lies beyond
// the 640 x 480 screen is not drawn"; empty when it is whole. Made without
// allocating, for the session that tells it after a save.
class FitWords {
public:
    explicit FitWords(float point_size);
    Fit fit() const { return fit_; }
    std::string_view text() const { return {bytes_, size_}; }
    // Its last part, what it comes to ("the program draws nothing to see"),
    // where there is room for little.
    std::string_view outcome() const { return text().substr(outcome_at_); }

private:
    void add(std::string_view part);

    Fit fit_;
    char bytes_[128] = {};
    std::size_t size_ = 0;
    std::size_t outcome_at_ = 0;
};

}  // namespace ulpa::picture
