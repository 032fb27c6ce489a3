// The one message of each failed run, as every host shows it. The expected
// texts are those the programs have printed since each message was made,
// which scripts match.
#include "messages.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// In order: input, output, the --into file and the palette. All four differ, so a message that
// picks the wrong file cannot pass.
const run_names NAMES = {"in.bin", "out.pal", "game.rom", "shot.png"};

// One failure with the words expected for it. The program is part of the case because the same
// failure can read differently in each.
struct message_case {
    const char* what;
    program_kind program;
    // Where refused is given no file, the message names the input. The declined case puts its verb
    // before the output's name and its reason after it.
    result failure;
    const char* message;
};

// The first two cases differ only in the program, and so in the apostrophe: "Cant" belongs to
// palconv's output alone, as its input gets "Can't". For palfind, a failed write names standard
// output and not the output name in NAMES.
const message_case CASES[] = {
    {"palconv's own spelling", program_kind::palconv,
     result::failed(result::fault::cannot_open, result::file::output), "Cant open \"out.pal\""},
    {"unpalconv's, which the page takes", program_kind::unpalconv,
     result::failed(result::fault::cannot_open, result::file::output), "Can't open \"out.pal\""},
    {"the input", program_kind::palconv, result::failed(result::fault::cannot_open, result::file::input),
     "Can't open \"in.bin\""},
    {"a read of --into", program_kind::unpalconv,
     result::failed(result::fault::cannot_read, result::file::into), "Can't read \"game.rom\""},
    {"a write", program_kind::unpalconv, result::failed(result::fault::cannot_write, result::file::output),
     "Can't write \"out.pal\""},
    {"palfind's standard output", program_kind::palfind,
     result::failed(result::fault::cannot_write, result::file::output), "Can't write standard output"},
    {"palfind's palette", program_kind::palfind,
     result::failed(result::fault::cannot_open, result::file::palette), "Can't open \"shot.png\""},
    {"one file as both", program_kind::palconv,
     result::failed(result::fault::same_file, result::file::output),
     "Can't use \"out.pal\" as both input and output"},
    {"--into as the output's stream", program_kind::unpalconv,
     result::failed(result::fault::same_file, result::file::into),
     "Can't use \"game.rom\" as both --into and output: it would be written as it is read"},
    {"a refusal", program_kind::unpalconv,
     result::refused("is not a palette: line 3: expected three numbers"),
     "\"in.bin\" is not a palette: line 3: expected three numbers"},
    {"a refusal of --into", program_kind::unpalconv,
     result::refused("changed while it was read", result::file::into),
     "\"game.rom\" changed while it was read"},
    {"a refusal with its verb", program_kind::unpalconv,
     result::declined("won't replace", "it holds a PNG picture, not colour words"),
     "won't replace \"out.pal\": it holds a PNG picture, not colour words"},
};

// Compares whole messages, so a change in punctuation fails as well.
TEST(FailureMessage, SaysEachFaultOfEachFileInItsProgramsWords)
{
    for (const message_case& each : CASES) {
        EXPECT_EQ(failure_message(each.failure, NAMES, each.program), each.message) << each.what;
    }
}

TEST(FailureMessage, QuotesANameSoThatItCannotForgeALine)
{
    // Control bytes as \xHH, whatever else is in the name kept; a % is no
    // placeholder in a name.
    const run_names names = {"a\nb\x1b[2J\x7f%s.bin", {}, {}, {}};
    // Newline, escape and delete become \x0A, \x1B and \x7F, with capital digits, while the
    // printable "[2J" after the escape stays as it is.
    EXPECT_EQ(failure_message(result::failed(result::fault::cannot_read, result::file::input), names,
                              program_kind::palconv),
              "Can't read \"a\\x0Ab\\x1B[2J\\x7F%s.bin\"");
    // Bytes from 0x80 up must pass unchanged. Where char is signed they are negative, so a plain
    // comparison with 0x20 would take them for control bytes and break UTF-8 names.
    EXPECT_EQ(quoted_name("n\xC3\xA9.bin"), "\"n\xC3\xA9.bin\"");
}

} // namespace
