#include "refusals.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using bytes = std::string;
using namespace std::string_literals;

// The files that swapped paths put where colour words go, and colour words,
// which pass: what palconv says of each as its input, and what unpalconv's
// guard names it as an output it will not replace.
const struct {
    const char* from;
    bytes head;
    const char* as_words; // empty for done
    const char* held;     // empty for done
} HEADS[] = {
    {"a PNG picture", "\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR"s,
     "is a PNG picture, not colour words (unpalconv reads it)", "a PNG picture"},
    {"a GIMP palette", "GIMP Palette\nName: colours\n"s,
     "is a GIMP palette, not colour words (unpalconv reads it)", "a GIMP palette"},
    {"a JPEG picture", "\xFF\xD8\xFF\xE0\0\x10JFIF\0"s, "", "a JPEG picture"},
    // The two text palettes without a header line, which nothing but text
    // tells, and text in UTF-16.
    {"a hex palette", "ff0000\n00ff00\n", "is text, not colour words", "text"},
    {"a Paint.NET palette", "; paint.net Palette File\r\nFFFF0000\r\n", "is text, not colour words", "text"},
    {"UTF-16 text", "\xFF\xFE;\0 \0p\0\r\0\n\0"s, "is UTF-16 text, not colour words", "UTF-16 text"},
    {"colour words", "\x21\x03\x0E\x00\xFF\x0F\x00\x00\x37\x0A"s, "", ""},
    {"no bytes", "", "", ""},
};

TEST(CheckColourWords, RefusesPalettesPicturesAndText)
{
    for (const auto& c : HEADS) {
        const result checked = check_colour_words(c.head);
        EXPECT_EQ(checked.detail, c.as_words) << c.from;
        EXPECT_EQ(checked.what, *c.as_words == '\0' ? result::fault::none : result::fault::refused) << c.from;
    }
}

TEST(CheckReplaced, RefusesToReplacePalettesPicturesAndText)
{
    for (const auto& c : HEADS) {
        const result checked = check_replaced(c.head);
        const std::string refusal = *c.held == '\0' ? "" : "it holds "s + c.held + ", not colour words";
        EXPECT_EQ(checked.detail, refusal) << c.from;
        EXPECT_EQ(checked.action, refusal.empty() ? "" : "won't replace") << c.from;
        EXPECT_EQ(checked.what, refusal.empty() ? result::fault::none : result::fault::refused) << c.from;
    }
}

} // namespace
