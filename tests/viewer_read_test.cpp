// Reading a saved picture program back: what is taken, and each refusal with
// the place and words the user sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <random>

#include "runtime/number_parse.h"
#include "runtime/number_text.h"
#include "tests/viewer_fixture.h"
#include "picture/reader.h"

namespace ulpa::test {
namespace {

using picture::PictureProgram;
using picture::ReadError;

// ASSERT_TRUE cannot be used in a function that returns a value, so a refusal is recorded and the
// caller goes on with the program as the reader left it.
PictureProgram read_ok(const std::string& text) {
    PictureProgram p;
    ReadError e;
    EXPECT_TRUE(picture::read_picture_program(text, p, e)) << e.text();
    return p;
}

TEST(ReadPictureProgram, TakesTheEditorsFileWithEveryCode) {
    Colours colours = pattern_colours();
    // The pattern uses 1 to 15 only, so black has to be put in by hand for all sixteen codes to
    // occur. The first and the last cell carry the two ends of the range.
    colours[0][0] = 0;
    colours[43][63] = 15;
    colours[7][9] = 10;
    const std::string text = program_text(" 10", colours);
    // The 44 DATA lines of 198 bytes make 8712, and the nine lines before them 203 with this size.
    // A fixture that drifts from the file's form is caught here, before the reader is blamed.
    ASSERT_EQ(text.size(), 8915u);  // 8912 bytes and the three of " 10"
    const PictureProgram p = read_ok(text);
    EXPECT_EQ(p.point_size, 10.0f);
    // The accessor takes the column first, whereas the array is indexed by row first.
    for (int r = 0; r < 44; ++r)
        for (int c = 0; c < 64; ++c) ASSERT_EQ(p.colour(c, r), colours[r][c]) << c << "," << r;
}

TEST(ReadPictureProgram, LineFeedsAloneAreTakenToo) {
    const PictureProgram crlf = read_ok(program_text(" 2.5"));
    // The same lines are joined with the other line end, so whatever differs between the two
    // results comes from the ends alone.
    const PictureProgram lf = read_ok(join_lines(program_lines(" 2.5", pattern_colours()), "\n"));
    EXPECT_EQ(lf.point_size, crlf.point_size);
    EXPECT_EQ(lf.colours, crlf.colours);
}

TEST(ReadPictureProgram, PointSizeInEveryFormTheEditorWrites) {
    struct Case {
        const char* text;
        float value;
    };
    // The list type is spelled out because bare braces inside braces give the loop no element type
    // to deduce. The cases run from plain numbers through both signs of exponent to the texts of
    // the smallest and the largest single.
    for (const Case& c : std::initializer_list<Case>{
             {" 5", 5.0f},
             {" 0", 0.0f},
             {"-3", -3.0f},
             {"-.5", -0.5f},
             {" .1", 0.1f},
             {" 2.5", 2.5f},
             {" 1234567", 1234567.0f},
             {" 1.234568E+07", 12345680.0f},
             {" 1E+07", 1e7f},
             {" 1E+20", 1e20f},
             {" .0000001", 1e-7f},
             {" 1E-08", 1e-8f},
             {" 1.234567E-02", 0.01234567f},
             {" 3.141593", 3.141593f},
             {"-1.401298E-45", -1.401298e-45f},
             {" 3.402823E+38", 3.402823e38f},
         }) {
        // The comparison is exact on purpose: the reader must arrive at the same single as the
        // compiler does for the literal.
        EXPECT_EQ(read_ok(program_text(c.text)).point_size, c.value) << c.text;
    }
}

// Whatever single the editor's number text writes, the reader takes it and
// gets the value that the text stands for.
TEST(ReadPictureProgram, PointSizeOfAnyNumberText) {
    // The program is written once, with a mark where each size goes.
    const std::string marked = program_text("@");
    // The mark occurs once in the program, as no other line holds an "@", so its position stays
    // good for each size put in.
    const std::size_t mark = marked.find('@');
    // A fixed seed gives the same sequence on each run, so a failure can be repeated.
    std::mt19937 random(20261224);
    int tried = 0;
    while (tried < 3000) {
        // Random bits, unlike random numbers in a range, spread over all exponents, so tiny, huge
        // and negative values come up alike. The cast fixes the width at the 32 bits that bit_cast
        // needs, since the generator's result type may be wider.
        const float v = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        // Infinities and NaNs are drawn too but have no place in a program; they are skipped
        // before the count, so 3000 finite values are really tried.
        if (!std::isfinite(v)) continue;
        ++tried;
        const auto text = runtime::number_text(v);
        PictureProgram p;
        ReadError e;
        // The size text brings its own blank or minus sign in front, so it replaces the mark and
        // nothing around it.
        const std::string program = std::string(marked).replace(mark, 1, text.view());
        ASSERT_TRUE(picture::read_picture_program(program, p, e))
            << "\"" << text.view() << "\": " << e.text();
        // The value is held against the text and not against v, because seven digits do not always
        // identify a single.
        EXPECT_EQ(p.point_size, runtime::parse_number(text.view()).value) << text.view();
        // Seven digits come back within half a unit of the seventh.
        if (v != 0) {
            // The worst case is a number that starts 1.000000: half a unit of its last digit is
            // .0000005, or 5e-7 of the value. Larger leading digits give less, and the bound
            // leaves a little over for rounding.
            EXPECT_LE(std::fabs(p.point_size - v), std::fabs(v) * 5.1e-7f) << text.view();
        }
    }
}

TEST(ReadPictureProgram, ARefusedFileLeavesTheProgramAlone) {
    PictureProgram p;
    // Both marks differ from what the file holds, 10 for the size and 11 for this cell, so a value
    // copied over before the refusal would show.
    p.point_size = 7;
    p.colours[3][4] = 9;
    const PictureProgram before = p;
    std::string text = program_text(" 10");
    // The text ends in the two digits of the last code, CR and LF, so this is the last digit. All
    // before it is good, which makes the reader refuse as late as a code can make it.
    text[text.size() - 3] = 'x';
    ReadError e;
    EXPECT_FALSE(picture::read_picture_program(text, p, e));
    EXPECT_EQ(p.point_size, before.point_size);
    EXPECT_EQ(p.colours, before.colours);
}

// Any damage is either harmless (a code changed into another code) or named
// at a place inside the file, and the first damaged line is never passed over.
TEST(ReadPictureProgram, DamagedFilesAreNamedWhereTheyFirstDiffer) {
    const std::string good = program_text(" 10");
    std::mt19937 random(4437);
    for (int round = 0; round < 3000; ++round) {
        std::string text = good;
        // One to three edits are made in each round, so that damage in one place can also hide or
        // shift damage in another.
        const int edits = 1 + static_cast<int>(random() % 3);
        // The start value lies past the last byte, so the first edit replaces it.
        std::size_t first = text.size();
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = random() % text.size();
            // The bytes before the smallest position are untouched by all the edits, because an
            // edit at or after it moves nothing in front of it.
            first = std::min(first, at);
            // The three kinds are a byte overwritten, which may hit on the same value, one to four
            // bytes taken out, and one byte put in. An erase near the end takes what is left.
            switch (random() % 3) {
                case 0: text[at] = static_cast<char>(random() % 256); break;
                case 1: text.erase(at, 1 + random() % 4); break;
                default: text.insert(at, 1, static_cast<char>(random() % 256)); break;
            }
        }
        PictureProgram p;
        ReadError e;
        // Accepted damage is passed over without a look at the result; this test is about where a
        // refusal points.
        if (picture::read_picture_program(text, p, e)) continue;
        // Lines of the damaged text up to the first edit are those of the good one.
        const int first_line = 1 + static_cast<int>(std::count(good.begin(), good.begin() + static_cast<long>(first), '\n'));
        ASSERT_GE(e.line, first_line) << e.text();
        // The program has 53 lines, so 54 is the place where the end of the file is expected and
        // something else is found.
        ASSERT_LE(e.line, 54) << e.text();
        ASSERT_GE(e.column, 1) << e.text();
        // A DATA line has 196 characters, with its end at column 197. The bound rounds this up and
        // allows four columns for each edit.
        ASSERT_LE(e.column, 200 + 4 * edits) << e.text();
    }
}

// Each case carries a function that builds its text, not the text itself, so the table stays small
// and the file is made when its test runs.
struct Refusal {
    // The name becomes part of the test's name, so it must be unique in the table and made of
    // letters and digits.
    const char* name;
    std::function<std::string()> text;
    const char* message;
    // GoogleTest finds this by argument lookup and prints the name where it would otherwise dump
    // the bytes of the structure.
    friend void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }
};

// The file of point size 10 with its lines changed by `edit`, CR LF ends.
std::function<std::string()> edited(std::function<void(std::vector<std::string>&)> edit) {
    // `edit` is captured by value because the returned function is called long after this one has
    // ended. The lines are built anew on each call, so no case sees the changes of another.
    return [edit] {
        auto lines = program_lines(" 10", pattern_colours());
        edit(lines);
        return join_lines(lines);
    };
}

// Lines count from 1, as in the messages. The text goes in without a line end, which join_lines()
// adds.
std::function<std::string()> line_set(int n, std::string text) {
    return edited([n, text](std::vector<std::string>& l) { l[static_cast<std::size_t>(n - 1)] = text; });
}

// Line n with the bytes at `column` (1-based) replaced by `with`.
std::function<std::string()> spliced(int n, int column, std::size_t length, std::string with) {
    // The new text need not have the old length: putting "007" in place of two digits moves the
    // rest of the line one column on.
    return edited([=](std::vector<std::string>& l) {
        l[static_cast<std::size_t>(n - 1)].replace(static_cast<std::size_t>(column - 1), length, with);
    });
}

// This works on the joined text, for damage that a list of lines cannot express, such as a cut in
// mid-line, a single different line end or bytes before the first line.
std::function<std::string()> bytes(std::function<void(std::string&)> edit) {
    return [edit] {
        std::string text = program_text(" 10");
        edit(text);
        return text;
    };
}

// The class adds nothing of its own; it ties the parameter type to the test so that the table
// below can feed it.
class Refused : public testing::TestWithParam<Refusal> {};

TEST_P(Refused, WithItsPlaceAndWords) {
    PictureProgram p;
    ReadError e;
    // Asserted, since an error text has a meaning only after a refusal.
    ASSERT_FALSE(picture::read_picture_program(GetParam().text(), p, e));
    EXPECT_EQ(e.text(), GetParam().message);
}

const Refusal kRefusals[] = {
    {"EmptyFile", [] { return std::string(); }, "line 1, column 1: expected \"SCREEN 12\", found the end of the file"},
    {"OtherScreen", line_set(1, "SCREEN 13"), "line 1, column 9: expected \"2\", found \"3\""},
    {"LowerCaseKeyword", spliced(6, 5, 4, "line"),
     "line 6, column 5: expected \"LINE (x * pistekoko, y *...\", found \"line (x * pistekoko, y *...\""},
    {"ChangedExpression", spliced(6, 87, 1, "+"),
     "line 6, column 87: expected \"- 1), piste, BF\", found \"+ 1), piste, BF\""},
    {"LoopLineWithoutIndent", line_set(4, "FOR x = 0 TO 63"), "line 4, column 1: expected \"  FOR x = 0 TO 63\", found \"FOR x = 0 TO 63\""},
    {"TrailingBlankOnAProgramLine", line_set(8, "NEXT y "), "line 8, column 7: expected the end of the line, found \" \""},
    {"OtherVariable", line_set(2, "pistekok = 10 "), "line 2, column 9: expected \"o =\", found \" = 10 \""},
    {"NoSignPosition", line_set(2, "pistekoko =10 "), "line 2, column 12: expected a blank or \"-\" before the point size, found \"10 \""},
    {"PlusSign", line_set(2, "pistekoko = +5 "),
     "line 2, column 13: expected the point size, a number such as 10, 2.5 or 1E+07, found \"+5 \""},
    {"SignAfterBlank", line_set(2, "pistekoko = -5 "),
     "line 2, column 13: expected the point size, a number such as 10, 2.5 or 1E+07, found \"-5 \""},
    {"NoValue", line_set(2, "pistekoko = "),
     "line 2, column 13: expected the point size, a number such as 10, 2.5 or 1E+07, found the end of the line"},
    {"Word", line_set(2, "pistekoko = INF "),
     "line 2, column 13: expected the point size, a number such as 10, 2.5 or 1E+07, found \"INF \""},
    {"NoTrailingBlank", line_set(2, "pistekoko = 5"), "line 2, column 14: expected one blank after the point size, found the end of the line"},
    {"TwoTrailingBlanks", line_set(2, "pistekoko = 5  "), "line 2, column 15: expected the end of the line, found \" \""},
    {"TwoPoints", line_set(2, "pistekoko = 1.5.5 "), "line 2, column 16: expected one blank after the point size, found \".5 \""},
    {"ExponentWithoutSign", line_set(2, "pistekoko = 1E7 "),
     "line 2, column 14: expected an exponent of a sign and two digits such as E+07, found \"E7 \""},
    {"ExponentOfOneDigit", line_set(2, "pistekoko = 1E+7 "),
     "line 2, column 14: expected an exponent of a sign and two digits such as E+07, found \"E+7 \""},
    {"LowerCaseExponent", line_set(2, "pistekoko = 1e+07 "), "line 2, column 14: expected one blank after the point size, found \"e+07 \""},
    {"BeyondSingle", line_set(2, "pistekoko = 1E+39 "), "line 2, column 13: expected a point size within single precision, found \"1E+39\""},
    {"LineNineNotEmpty", line_set(9, "REM"), "line 9, column 1: expected an empty line, found \"REM\""},
    {"EmptyLineMissing", edited([](auto& l) { l.erase(l.begin() + 8); }),
     "line 9, column 1: expected an empty line, found \"DATA 01,02,03,04,05,06,0...\""},
    {"DataLowerCase", spliced(10, 1, 4, "data"), "line 10, column 1: expected \"DATA \", found \"data 01,02,03,04,05,06,0...\""},
    {"BlankAfterData", spliced(10, 5, 1, "  "), "line 10, column 6: expected a colour code 00..15, found \" 01\""},
    {"ShortDataLine", edited([](auto& l) { l[16].resize(l[16].size() - 3); }),
     "line 17, column 194: expected \",\" and 1 more colour code (64 in a row), found the end of the line"},
    {"OnlyTheWord", line_set(12, "DATA "), "line 12, column 6: expected a colour code 00..15, found the end of the line"},
    {"HalfALine", edited([](auto& l) { l[11].resize(5 + 32 * 3 - 1); }),
     "line 12, column 101: expected \",\" and 32 more colour codes (64 in a row), found the end of the line"},
    {"LongDataLine", edited([](auto& l) { l[20] += ",00"; }),
     "line 21, column 197: expected the end of the line after 64 colour codes, found \",00\""},
    {"CommaAtTheEnd", edited([](auto& l) { l[20] += ","; }),
     "line 21, column 197: expected the end of the line after 64 colour codes, found \",\""},
    {"CodeSixteen", spliced(20, 21, 2, "16"), "line 20, column 21: expected a colour code 00..15, found \"16\""},
    {"CodeNinetyNine", spliced(53, 195, 2, "99"), "line 53, column 195: expected a colour code 00..15, found \"99\""},
    {"LetterInCode", spliced(17, 42, 2, "1x"), "line 17, column 42: expected a colour code 00..15, found \"1x\""},
    {"OneDigit", spliced(17, 42, 2, "7"), "line 17, column 42: expected a colour code 00..15, found \"7\""},
    {"ThreeDigits", spliced(17, 42, 2, "007"), "line 17, column 42: expected a colour code 00..15, found \"007\""},
    {"NegativeCode", spliced(17, 42, 2, "-1"), "line 17, column 42: expected a colour code 00..15, found \"-1\""},
    {"BlankInsideCode", spliced(30, 9, 2, "0 "), "line 30, column 9: expected a colour code 00..15, found \"0 \""},
    {"BlankBeforeCode", spliced(30, 9, 2, " 3"), "line 30, column 9: expected a colour code 00..15, found \" 3\""},
    {"TabAtTheEnd", edited([](auto& l) { l[52] += "\t"; }), "line 53, column 195: expected a colour code 00..15, found \"15\\t\""},
    {"MissingCode", spliced(30, 9, 2, ""), "line 30, column 9: expected a colour code 00..15, found \",13,14,15,01,02,03,04,05...\""},
    {"MissingLastLine", edited([](auto& l) { l.pop_back(); }),
     "line 53, column 1: expected the DATA line for y = 43, found the end of the file"},
    {"MissingProgramLine", edited([](auto& l) { l.erase(l.begin() + 6); }),
     "line 7, column 1: expected \"  NEXT x\", found \"NEXT y\""},
    {"ExtraLine", edited([](auto& l) { l.push_back(l.back()); }),
     "line 54, column 1: expected the end of the file, found \"DATA 12,13,14,15,01,02,0...\""},
    {"ExtraEmptyLine", edited([](auto& l) { l.push_back(""); }), "line 54, column 1: expected the end of the file, found \"\\r\\n\""},
    {"EndOfFileMark", bytes([](std::string& t) { t += '\x1A'; }), "line 54, column 1: expected the end of the file, found \"\\x1A\""},
    {"TextAfterTheEnd", bytes([](std::string& t) { t += "GOTO 1"; }), "line 54, column 1: expected the end of the file, found \"GOTO 1\""},
    {"CutInACode", bytes([](std::string& t) { t.resize(t.size() - 2 - 196 - 2 - 100); }),
     "line 52, column 96: expected a colour code 00..15, found \"1\" and the end of the file"},
    {"CutAfterAComma", bytes([](std::string& t) { t.resize(t.size() - 2 - 101); }),
     "line 53, column 96: expected a colour code 00..15, found the end of the file"},
    {"NoFinalLineEnd", bytes([](std::string& t) { t.resize(t.size() - 2); }),
     "line 53, column 197: expected a line end (CR LF), found the end of the file"},
    {"FinalCrWithoutLf", bytes([](std::string& t) { t.pop_back(); }),
     "line 53, column 197: expected a line end (CR LF), found CR and the end of the file"},
    {"OneLineEndsWithLf", bytes([](std::string& t) { t.erase(t.find("\r\nFOR y"), 1); }),
     "line 2, column 16: expected the line end CR LF as on line 1, found LF"},
    {"OneLineEndsWithCrLf",
     [] {
         // The first line end sets the rule for the whole file, so here LF is the right one and
         // the single CR LF is refused, the reverse of the case above.
         std::string t = join_lines(program_lines(" 10", pattern_colours()), "\n");
         t.insert(t.find("\n  NEXT x"), "\r");
         return t;
     },
     "line 6, column 102: expected the line end LF as on line 1, found CR LF"},
    {"OnlyCarriageReturns", [] { return join_lines(program_lines(" 10", pattern_colours()), "\r"); },
     "line 1, column 10: expected the end of the line, found \"\\rpistekoko = 10 \\rFOR y =...\""},
    {"FirstLineWithoutEnd", [] { return std::string("SCREEN 12"); },
     "line 1, column 10: expected a line end (CR LF or LF), found the end of the file"},
    {"ByteOrderMark", bytes([](std::string& t) { t.insert(0, "\xEF\xBB\xBF"); }),
     "line 1, column 1: expected \"SCREEN 12\", found \"\\xEF\\xBB\\xBFSCREEN 12\""},
    {"NulInALine", spliced(3, 4, 1, std::string(1, '\0')), "line 3, column 4: expected \" y = 0 TO 43\", found \"\\x00y = 0 TO 43\""},
};

// The last argument names each test after its case instead of its index, so inserting a case does
// not rename the others.
INSTANTIATE_TEST_SUITE_P(Cases, Refused, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace ulpa::test
