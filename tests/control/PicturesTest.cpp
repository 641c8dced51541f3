// The picture reader every view loads the image list through: XPM text to RGBA pixels,
// the transparency rule of control/pictures, and the scaling to 16 x 16.

#include <gtest/gtest.h>

#include "control/Pictures.h"
#include "control/XpmReader.h"

namespace ruroviz {
namespace {

// The values line "2 2 3 1" gives 2 columns, 2 rows, 3 colours and 1 character per pixel. The
// character of the None colour is a space, so trimming the lines would lose it. The quoted word in
// the second comment must not be taken for picture data.
constexpr std::string_view kTwoByTwo = R"(/* XPM */
/* a "comment" with quotes */
static const char* const tiny[] = {
"2 2 3 1",
"  c None",
"r c #FF0000",
". c #C0C0C0",
"r ",
".r"
};
)";

TEST(XpmReader, ReadsColoursNoneAndRowsInOrder) {
    const RgbaPicture picture = ReadXpm(kTwoByTwo, "tiny.xpm");
    ASSERT_EQ(picture.width, 2);
    ASSERT_EQ(picture.height, 2);
    // At takes the column, then the row; a pixel is packed as alpha, red, green, blue. Row 0 is "r
    // ", so (0, 0) is opaque red and (1, 0) is None, which must be 0 in all four channels.
    EXPECT_EQ(picture.At(0, 0), 0xFFFF0000u);
    EXPECT_EQ(picture.At(1, 0), 0u);
    EXPECT_EQ(picture.At(0, 1), 0xFFC0C0C0u);
    EXPECT_EQ(picture.At(1, 1), 0xFFFF0000u);
}

TEST(XpmReader, BadTextIsAnErrorNamingThePictureAndWhat) {
    const struct {
        std::string_view text;
        std::string_view says;
    } cases[] = {
        {"", "no values line"},
        {R"("2 2 1")", "values line"},
        {R"("1 1 1 1", "x c red", "x")", "neither #RRGGBB nor None"},
        {R"("1 1 1 1", "x s thing", "x")", "no \"c\" colour"},
        {R"("2 1 1 1", "x c #000000", "x")", "pixel row 1 is not 2 pixels wide"},
        {R"("1 1 1 1", "x c #000000", "y")", "not in the table"},
        {R"("1 2 1 1", "x c #000000", "x")", "fewer colour or pixel lines"},
        {"\"1 1 1 1\n\"", "does not end on its line"},
        {"/* open", "comment does not end"},
    };
    for (const auto& c : cases) {
        try {
            ReadXpm(c.text, "bad.xpm");
            ADD_FAILURE() << c.says;
        } catch (const PictureError& error) {
            const std::string what = error.what();
            // Searching backwards from position 0 can match only at the start, so the message has
            // to open with the picture's name.
            EXPECT_EQ(what.rfind("reading picture bad.xpm: ", 0), 0u) << what;
            EXPECT_NE(what.find(c.says), std::string::npos) << what;
        }
    }
}

TEST(Pictures, ScalingAveragesOnlyOpaquePixels) {
    // Alpha is averaged over all four pixels, 510 / 4 = 127.5, rounded to 128. Red and blue are
    // divided by the two opaque pixels, 255 / 2, also 128; dividing by four would give 64.
    RgbaPicture picture{2, 2, {0xFFFF0000u, 0u, 0xFF0000FFu, 0u}};
    const RgbaPicture scaled = ScaledDown(picture, 1);
    ASSERT_EQ(scaled.pixels.size(), 1u);
    // Half covered: alpha 128, the colour of the two opaque pixels alone (no black halo).
    EXPECT_EQ(scaled.At(0, 0), 0x80800080u);
    // With no opaque pixel the colour average has no divisor, and the result must still be 0.
    EXPECT_EQ(ScaledDown(RgbaPicture{2, 2, {0, 0, 0, 0}}, 1).At(0, 0), 0u);
    EXPECT_THROW(ScaledDown(picture, 3), PictureError);
}

TEST(Pictures, TheTenFollowTheTransparencyRuleAt16By16) {
    for (int index = 1; index <= kPictureCount; ++index) {
        const RgbaPicture file = ReadXpm(PictureText(index), "picture");
        const bool bitmap = index <= 3;
        EXPECT_EQ(file.width, bitmap ? 16 : 32) << index;

        const RgbaPicture& picture = ImageListPicture(index);
        ASSERT_EQ(picture.width, kPictureSize) << index;
        ASSERT_EQ(picture.height, kPictureSize) << index;
        EXPECT_EQ(AlphaOf(picture.At(0, 0)), 0u) << "a transparent corner, picture " << index;
        int opaque = 0;
        bool opaqueMaskColour = false;
        for (const auto pixel : picture.pixels) {
            opaque += AlphaOf(pixel) == 255 ? 1 : 0;
            // Unlike the count above, this also looks at partly transparent pixels, where leftover
            // mask grey would show as a fringe.
            opaqueMaskColour |= AlphaOf(pixel) != 0 && RgbOf(pixel) == 0xC0C0C0u;
        }
        EXPECT_GT(opaque, 40) << index;
        if (bitmap) {
            EXPECT_FALSE(opaqueMaskColour) << index;
        }
    }
    // An index just outside 1 to kPictureCount gives an empty picture, not an error.
    EXPECT_TRUE(ImageListPicture(0).pixels.empty());
    EXPECT_TRUE(ImageListPicture(kPictureCount + 1).pixels.empty());
    EXPECT_TRUE(PictureText(11).empty());
}

}  // namespace
}  // namespace ruroviz
