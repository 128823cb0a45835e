// A picture painted in the editor, saved with point size 10 and viewed again:
// the canvas comes back pixel for pixel, 40 rows higher, with black below.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "hosts/picture_file.h"
#include "machine/null_host.h"
#include "picture/reader.h"
#include "tests/harness.h"
#include "viewer/draw.h"

namespace ulpa::test {
namespace {

std::string paint(int colour, int x, int y) { return paint_at(colour, x, y); }

std::string painting_script() {
    std::string s;
    // Cells of every colour scattered over the canvas, the four corner cells
    // among them, then a drag in colour 4 across a row.
    for (int k = 0; k < 48; ++k) s += paint(k % 16, (k * 149) % 640, 40 + (k * 97) % 440);
    s += paint(13, 0, 40) + paint(5, 639, 40) + paint(11, 0, 479) + paint(14, 639, 479);
    s += "mouse 180 20 1\npass 2\nmouse 5 300 1\npass 2\n";
    for (int x = 15; x < 640; x += 10) s += "mouse " + std::to_string(x) + " 300 1\npass 2\n";
    s += "mouse 635 300 0\npass 2\n";
    // The arrow rests on the palette bar, away from the canvas, while saving.
    s += "mouse 300 10\npass 2\nkey s\npass\ntype 10\nkey Enter\npass 2\nkey Esc\npass\n";
    return s;
}

TEST(ViewRoundTrip, TheSavedPictureComesBackFortyRowsHigher) {
    TempDir dir;
    SimRun editor = run_editor(painting_script());
    ASSERT_EQ(editor.exit_code, 0) << editor.transcript;
    ASSERT_TRUE(std::filesystem::exists("ulpa.bas"));

    // The canvas holds many colours, or the comparison would prove little.
    int colours_seen = 0;
    for (int c = 0; c < 16; ++c) {
        bool seen = false;
        for (int y = 40; y < 480 && !seen; y += 10)
            for (int x = 0; x < 640 && !seen; x += 10) seen = editor.pixel(x, y) == c;
        colours_seen += seen;
    }
    EXPECT_EQ(colours_seen, 16);

    picture::PictureProgram program;
    std::string error;
    ASSERT_TRUE(hosts::load_picture_program("ulpa.bas", program, error)) << error;
    EXPECT_EQ(program.point_size, 10.0f);
    machine::NullHost host;
    machine::Machine pc(host);
    const viewer::ViewResult viewed = viewer::run_viewer(pc, program, false);
    ASSERT_TRUE(viewed.shown);
    EXPECT_TRUE(viewed.outcome.complete);

    machine::Vga expected = pc.adapter();  // mode and palette as the viewer left them
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const int want = y < 440 ? editor.pixel(x, y + 40) : 0;
            expected.plot(x, y, static_cast<std::uint8_t>(want));
            ASSERT_EQ(pc.adapter().at(x, y), want) << "pixel (" << x << ", " << y << ")";
        }

    // The same through the command: its PNG is the shifted canvas's.
    const std::string cmd = std::string(ULPA_VIEW_BINARY) + " --png out.png";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(png_differs_from_screen("out.png", expected, 1), "");
}

}  // namespace
}  // namespace ulpa::test
