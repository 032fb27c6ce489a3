// What --palette looks for: a palette's entries, or a picture's colours.
#include "../convert/png_maker.hpp"
#include "formats/png_decoder.hpp"
#include "needle.hpp"

#include <gtest/gtest.h>

namespace {

const formats::png::file_decoder pictures;

// The request only points at the source, the name and the shared decoder, so it is built and used
// within this one call; what was found goes to the caller's `found`.
result read(const std::string& file, std::string_view name, find::needle& found)
{
    memory_source palette(file);
    find::find_request request;
    request.palette = &palette;
    request.palette_file_name = name;
    request.pictures = &pictures;
    return find::read_needle(request, found);
}

// A picture of `width` x `height` whose pixels take `colours` (RGB) in turn.
std::string picture(std::uint32_t width, std::uint32_t height, std::vector<std::vector<unsigned>> colours)
{
    png_maker::image image;
    image.width = width;
    image.height = height;
    image.colour_type = 2;
    // Seven steps along a row and one down a column: with two or three colours, each pixel differs
    // from its neighbours to the right and below. The colours are captured by value, so the
    // picture keeps its own copy.
    image.pixel = [=](std::uint32_t x, std::uint32_t y) { return colours[(x * 7 + y) % colours.size()]; };
    return png_maker::encode(image);
}

TEST(Needle, ReadsAPaletteAsUnpalconvDoes)
{
    find::needle found;
    ASSERT_TRUE(read("GIMP Palette\n0 0 0 black\n255 0 0 red\n", "a.gpl", found).done());
    EXPECT_FALSE(found.is_set);
    // Entries stay in the file's order, with red in the lowest digit: 255 0 0 becomes 0x00e.
    EXPECT_EQ(found.palette, (std::vector<std::uint16_t>{0x000, 0x00e}));
}

TEST(Needle, ReadsAPictureThatIsNoGridAsItsColoursSnappedToLevels)
{
    const std::string file = picture(300, 2000, {{0, 0, 0}, {250, 10, 0}, {0, 0, 0x94}});
    find::needle found;
    ASSERT_TRUE(read(file, "shot.png", found).done());
    ASSERT_TRUE(found.is_set);
    // Black, a red of 250 with a trace of green that snaps to 0x00e, and a blue of 0x94 that snaps
    // to 0x800.
    EXPECT_EQ(found.colours.count(), 3U);
    EXPECT_TRUE(found.colours.test(find::colour_key(0x00e)));
    EXPECT_TRUE(found.colours.test(find::colour_key(0x800)));
}

TEST(Needle, HoldsAPictureToItsOwnLimits)
{
    // Past 4096 on a side is refused; 2048 x 2048, too many pixels for a
    // palette picture, is read for its colours.
    find::needle found;
    // One pixel past the limit and a single row high, so that only the width can be the reason.
    EXPECT_FALSE(read(picture(4097, 1, {{0, 0, 0}}), "wide.png", found).done());
    const std::string large = picture(2048, 2048, {{0, 0, 0}, {1, 2, 3}});
    formats::png::picture decoded;
    // Shows that the plain decoder does refuse these 4,194,304 pixels; without it, the read below
    // would not prove that a picture has a limit of its own.
    EXPECT_FALSE(formats::png::decode(large, decoded).done());
    ASSERT_TRUE(read(large, "large.png", found).done());
    EXPECT_TRUE(found.is_set);
}

TEST(Needle, RefusesAPictureWithNoColour)
{
    png_maker::image image;
    image.width = 5;
    image.height = 3;
    image.colour_type = 6;
    // The fourth sample is alpha, 0 throughout. Red changes with x, so a reader that ignored alpha
    // would find colours here.
    image.pixel = [](std::uint32_t x, std::uint32_t) { return std::vector<unsigned>{x, 2, 3, 0}; };
    find::needle found;
    const result refusal = read(png_maker::encode(image), "clear.png", found);
    EXPECT_EQ(refusal.what, result::fault::refused);
    EXPECT_EQ(refusal.detail, "is a picture with no colour: every pixel is transparent");
}

TEST(Needle, RefusesWhatUnpalconvRefuses)
{
    find::needle found;
    EXPECT_EQ(read("GIMP Palette\nno entry\n", "a.gpl", found).what, result::fault::refused);
    EXPECT_EQ(read(std::string(16U << 20U, '\0') + "xyz", "big.bin", found).what, result::fault::refused);
}

} // namespace
