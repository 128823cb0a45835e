// The picture of the editor at the top of the README is what its committed
// script draws today: run on ulpa-sim, the script's shot must equal
// doc/editor.png pixel for pixel (compared as pixels, so that another libpng
// or zlib, which may pack the same image into other bytes, does not matter).
#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

#include "tests/harness.h"

namespace ulpa::test {
namespace {

const std::string kDoc = std::string(ULPA_TEST_DATA) + "/../../doc/";

struct Pixels {
    png_uint_32 width = 0, height = 0;
    std::vector<png_byte> rgb;
};

bool load(const std::string& path, Pixels& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    out.width = image.width;
    out.height = image.height;
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
}

TEST(DocPicture, IsWhatItsScriptDrawsToday) {
    const std::string script = read_file(kDoc + "editor.sim");
    ASSERT_FALSE(script.empty());
    Pixels committed;
    ASSERT_TRUE(load(kDoc + "editor.png", committed)) << "cannot read doc/editor.png";

    TempDir dir;
    const Command run = run_sim_binary("script.txt", script);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    Pixels today;
    ASSERT_TRUE(load("editor.png", today)) << "the script wrote no editor.png";
    ASSERT_EQ(today.width, committed.width);
    ASSERT_EQ(today.height, committed.height);
    std::size_t differ = 0, first = 0;
    for (std::size_t i = 0; i < today.rgb.size(); i += 3)
        if (today.rgb[i] != committed.rgb[i] || today.rgb[i + 1] != committed.rgb[i + 1] ||
            today.rgb[i + 2] != committed.rgb[i + 2])
            if (differ++ == 0) first = i / 3;
    EXPECT_EQ(differ, 0u) << "first at (" << first % today.width << ", " << first / today.width
                          << "); make it again with: cd doc && ../build/ulpa-sim editor.sim";
}

}  // namespace
}  // namespace ulpa::test
