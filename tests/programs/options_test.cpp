/*
 * Checks how a command line becomes a command_line record: which action it asks for, the options
 * and two paths it carries, and the exact message when it is refused. Tables of argument lists go
 * through one helper that adds the program name, and each result is compared with the values
 * written beside its arguments. Accepted lines must leave the message empty, while refused ones
 * must give the whole expected text. Shorter lines are held to a rule of their own, since there a
 * usage error carries no message at all.
 */
#include "options.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

#ifdef _WIN32
// The L prefix makes a literal match arg_char on Windows, where arguments are wide. It is pasted
// on with ##, so ARG takes a string literal and not a variable.
#define ARG(text) L##text
#else
#define ARG(text) text
#endif

using arg_list = std::vector<const arg_char*>;
using arg_string = std::basic_string<arg_char>;

constexpr auto PALCONV = program_kind::palconv;
constexpr auto UNPALCONV = program_kind::unpalconv;

// Builds the argv that the parser expects, so the tables list only what a user types after the
// program's name. The result may outlive the array, which goes when this returns: the pointers in
// it have to be to the strings, and those are literals that last for the whole run.
command_line parse(program_kind program, arg_list args)
{
    // Without a name in front, the first real argument would sit in argv[0]. The insertion is into
    // a copy, so a caller's args.size() still leaves the name out.
    args.insert(args.begin(), ARG("prog"));
    // No null pointer follows the last argument, as one does in main's argv, so the parser has to
    // stop by the count.
    return parse_command_line(program, static_cast<int>(args.size()), args.data());
}

// Makes arguments comparable by their characters instead of their addresses, and gives a null
// pointer a text of its own, since a string cannot be built from null. A case must not use
// "(none)" as a real argument, or it would compare equal to an absent one.
arg_string text_of(const arg_char* arg)
{
    return arg != nullptr ? arg_string(arg) : arg_string(ARG("(none)"));
}

TEST(ParseCommandLine, TakesWhatEachProgramTakes)
{
    // Cases are filled in by position, so the order of these fields is the order of the values
    // below. An empty {} means that the option was not given, which differs from a given zero.
    const struct {
        const char* why;
        program_kind program;
        arg_list args;
        std::optional<palette_format> format;
        // In bytes, and it may be odd: 0x1001 has to arrive as 4097.
        std::optional<std::uint64_t> offset;
        // In words, not bytes. Empty means up to the end of the input.
        std::optional<std::uint64_t> count;
        // The value of --into, or null when the option is absent.
        const arg_char* into;
        const arg_char* first;
        const arg_char* second;
    } cases[] = {
        {"two paths", PALCONV, {ARG("in"), ARG("out")}, {}, {}, {}, nullptr, ARG("in"), ARG("out")},
        // Two arguments are always the paths, however they begin.
        {"two arguments", PALCONV, {ARG("-x"), ARG("in")}, {}, {}, {}, nullptr, ARG("-x"), ARG("in")},
        {"two arguments, one an option",
         UNPALCONV,
         {ARG("--offset=4"), ARG("in")},
         {},
         {},
         {},
         nullptr,
         ARG("--offset=4"),
         ARG("in")},
        // The README's own recipe: 64 words from byte 4096.
        {"a range",
         PALCONV,
         {ARG("--offset=4096"), ARG("--count=64"), ARG("game.rom"), ARG("colours.png")},
         {},
         4096,
         64,
         nullptr,
         ARG("game.rom"),
         ARG("colours.png")},
        {"a range in hexadecimal, as separate values",
         PALCONV,
         {ARG("--offset"), ARG("0x1000"), ARG("--count"), ARG("0X40"), ARG("game.rom"), ARG("out")},
         {},
         4096,
         64,
         nullptr,
         ARG("game.rom"),
         ARG("out")},
        {"an odd offset, to the end",
         PALCONV,
         {ARG("--offset=0x1001"), ARG("game.rom"), ARG("out")},
         {},
         4097,
         {},
         nullptr,
         ARG("game.rom"),
         ARG("out")},
        {"leading zeros, not octal",
         PALCONV,
         {ARG("--offset=010"), ARG("in"), ARG("out")},
         {},
         10,
         {},
         nullptr,
         ARG("in"),
         ARG("out")},
        {"hexadecimal digits in either case",
         PALCONV,
         {ARG("--offset=0xaBcD"), ARG("in"), ARG("out")},
         {},
         0xABCD,
         {},
         nullptr,
         ARG("in"),
         ARG("out")},
        {"the largest of each",
         PALCONV,
         {ARG("--offset=9223372036854775807"), ARG("--count=0x3FFFFFFFFFFFFFFF"), ARG("in"), ARG("out")},
         {},
         (std::uint64_t{1} << 63U) - 1,
         (std::uint64_t{1} << 62U) - 1,
         nullptr,
         ARG("in"),
         ARG("out")},
        {"the last of one option given twice",
         PALCONV,
         {ARG("--offset=1"), ARG("--offset=2"), ARG("in"), ARG("out")},
         {},
         2,
         {},
         nullptr,
         ARG("in"),
         ARG("out")},
        {"into the file itself",
         UNPALCONV,
         {ARG("--into=game.rom"), ARG("colours.png"), ARG("game.rom")},
         {},
         {},
         {},
         ARG("game.rom"),
         ARG("colours.png"),
         ARG("game.rom")},
        {"every option",
         UNPALCONV,
         {ARG("--into"), ARG("game.rom"), ARG("--offset=4096"), ARG("--count"), ARG("64"), ARG("-f"),
          ARG("gpl"), ARG("colours.gpl"), ARG("edited.rom")},
         palette_format::gpl,
         4096,
         64,
         ARG("game.rom"),
         ARG("colours.gpl"),
         ARG("edited.rom")},
        {"a path after --",
         PALCONV,
         {ARG("-f"), ARG("raw"), ARG("--"), ARG("-in"), ARG("out")},
         palette_format::raw,
         {},
         {},
         nullptr,
         ARG("-in"),
         ARG("out")},
        {"standard input and output",
         PALCONV,
         {ARG("--format=hex"), ARG("-"), ARG("-")},
         palette_format::hex,
         {},
         {},
         nullptr,
         ARG("-"),
         ARG("-")},
    };
    // The limits are taken from both sides: here the largest offset, 2^63 - 1, and the largest
    // count, 2^62 - 1, have to pass, and the table of faults refuses each of them plus one.
    for (const auto& c : cases) {
        const command_line parsed = parse(c.program, c.args);
        // This one is an ASSERT, so a refused line ends the test here with the parser's message
        // shown, instead of going on to compare fields of a line that was not accepted.
        ASSERT_EQ(parsed.what, command_line::action::run) << c.why << ": " << parsed.message;
        EXPECT_EQ(parsed.format, c.format) << c.why;
        EXPECT_EQ(parsed.offset, c.offset) << c.why;
        EXPECT_EQ(parsed.count, c.count) << c.why;
        EXPECT_EQ(text_of(parsed.into), text_of(c.into)) << c.why;
        EXPECT_EQ(text_of(parsed.first), text_of(c.first)) << c.why;
        EXPECT_EQ(text_of(parsed.second), text_of(c.second)) << c.why;
        EXPECT_EQ(parsed.message, "") << c.why;
    }
}

// Each is a single argument, fewer than the two paths a run needs, yet it must not fall under the
// bare usage text that other short lines get.
TEST(ParseCommandLine, HelpAndVersionAlone)
{
    EXPECT_EQ(parse(PALCONV, {ARG("--help")}).what, command_line::action::help);
    EXPECT_EQ(parse(UNPALCONV, {ARG("--version")}).what, command_line::action::version);
}

// Each line here has at least three arguments, the fewest that earn a message. Some cases settle
// which fault is named: in "-f -in out" the word after -f is its value, so the fault is an unknown
// format and not an unknown option, and after "--" even "-x" counts as a path, which makes three.
TEST(ParseCommandLine, NamesTheFaultOfAUsageError)
{
    // The order of the names is part of the expected text, so a format added or moved in the
    // parser's list has to be changed here too.
    const std::string formats = "one of raw, act, jasc, gpl, riff, hex, paintnet, png, aco, ase";
    const std::string numbers = "decimal, or hexadecimal after 0x";
    const struct {
        program_kind program;
        arg_list args;
        // The whole text, compared exactly. It also labels the case when the action is wrong, as
        // this table has no separate description.
        std::string message;
    } cases[] = {
        {PALCONV, {ARG("-x"), ARG("in"), ARG("out")}, "unknown option \"-x\""},
        {PALCONV, {ARG("-in"), ARG("out"), ARG("-f"), ARG("raw")}, "unknown option \"-in\""},
        {PALCONV, {ARG("--into=game.rom"), ARG("in"), ARG("out")}, "unknown option \"--into=game.rom\""},
        {PALCONV, {ARG("--offsets=4"), ARG("in"), ARG("out")}, "unknown option \"--offsets=4\""},
        {PALCONV, {ARG("--format=bogus"), ARG("in"), ARG("out")}, "no format \"bogus\": " + formats},
        {PALCONV, {ARG("-f"), ARG("-in"), ARG("out")}, "no format \"-in\": " + formats},
        // A name as given, in UTF-8 from Windows' UTF-16 too.
        {UNPALCONV,
         {ARG("--format=caf\u00e9"), ARG("in"), ARG("out")},
         "no format \"caf\xC3\xA9\": " + formats},
        {PALCONV, {ARG("--format="), ARG("in"), ARG("out")}, "\"--format=\" needs a format: " + formats},
        {PALCONV,
         {ARG("in"), ARG("--format=gpl"), ARG("out")},
         "\"--format=gpl\" comes after a path: options go before the paths"},
        {PALCONV,
         {ARG("in"), ARG("out"), ARG("-x")},
         "\"-x\" comes after a path: options go before the paths"},
        {UNPALCONV,
         {ARG("-f"), ARG("gpl"), ARG("in"), ARG("--into=x")},
         "\"--into=x\" comes after a path: options go before the paths"},
        {PALCONV, {ARG("in"), ARG("out"), ARG("extra")}, "expected two paths, found 3"},
        {PALCONV, {ARG("--"), ARG("in"), ARG("-x"), ARG("out")}, "expected two paths, found 3"},
        {PALCONV,
         {ARG("--help"), ARG("in"), ARG("out")},
         "\"--help\" goes alone, without paths or other options"},
        {UNPALCONV,
         {ARG("-f"), ARG("gpl"), ARG("--version")},
         "\"--version\" goes alone, without paths or other options"},
        {PALCONV, {ARG("--offset=12x"), ARG("in"), ARG("out")}, "no number \"12x\" for --offset: " + numbers},
        {PALCONV, {ARG("--offset=0x"), ARG("in"), ARG("out")}, "no number \"0x\" for --offset: " + numbers},
        {PALCONV, {ARG("--offset=-1"), ARG("in"), ARG("out")}, "no number \"-1\" for --offset: " + numbers},
        {PALCONV, {ARG("--offset=4=5"), ARG("in"), ARG("out")}, "no number \"4=5\" for --offset: " + numbers},
        {PALCONV,
         {ARG("--offset=1"), ARG("--count= 4"), ARG("in"), ARG("out")},
         "no number \" 4\" for --count: " + numbers},
        {PALCONV,
         {ARG("--offset=0x10g"), ARG("in"), ARG("out")},
         "no number \"0x10g\" for --offset: " + numbers},
        {PALCONV, {ARG("--offset="), ARG("in"), ARG("out")}, "\"--offset=\" needs a number: " + numbers},
        {UNPALCONV,
         {ARG("--into=x"), ARG("-f"), ARG("gpl"), ARG("--count")},
         "\"--count\" needs a number: " + numbers},
        {PALCONV,
         {ARG("--offset=0x8000000000000000"), ARG("in"), ARG("out")},
         "--offset \"0x8000000000000000\" is past the end of any file"},
        // Past 2^64, so that the number cannot wrap round to a small one.
        {PALCONV,
         {ARG("--offset=18446744073709551617"), ARG("in"), ARG("out")},
         "--offset \"18446744073709551617\" is past the end of any file"},
        {PALCONV,
         {ARG("--offset=0"), ARG("--count=4611686018427387904"), ARG("in"), ARG("out")},
         "--count \"4611686018427387904\" is more words than any file holds"},
        {PALCONV,
         {ARG("--offset=0"), ARG("--count=0x0"), ARG("in"), ARG("out")},
         "--count \"0x0\" asks for no words: it takes 1 or more"},
        {PALCONV,
         {ARG("--count=64"), ARG("in"), ARG("out")},
         "--count needs --offset, the byte the words start at"},
        {UNPALCONV,
         {ARG("--offset=4096"), ARG("in"), ARG("out")},
         "--offset needs --into, the file to patch the words into"},
        {UNPALCONV,
         {ARG("--count=64"), ARG("in"), ARG("out")},
         "--count needs --into, the file to patch the words into"},
        {UNPALCONV,
         {ARG("--into="), ARG("in"), ARG("out")},
         "\"--into=\" needs a file to patch the words into"},
        {UNPALCONV,
         {ARG("-f"), ARG("gpl"), ARG("--into")},
         "\"--into\" needs a file to patch the words into"},
    };
    // Limits traced: 0x8000000000000000 is 2^63, one past the largest offset, and
    // 4611686018427387904 is 2^62, one past the largest count. 18446744073709551617 is 2^64 + 1,
    // which would wrap to 1 in 64 bits and look like a good offset.
    for (const auto& c : cases) {
        const command_line parsed = parse(c.program, c.args);
        EXPECT_EQ(parsed.what, command_line::action::usage_error) << c.message;
        EXPECT_EQ(parsed.message, c.message);
    }
}

// The last list has four arguments and must give a message, so a parser that never explained
// itself would fail too. The shorter ones include "--format" without its value, a fault that is
// named only in longer lines.
TEST(ParseCommandLine, FewerThanThreeArgumentsGetTheUsageTextAlone)
{
    // As before there were messages: nothing but the usage text.
    for (const arg_list& args : std::vector<arg_list>{{},
                                                      {ARG("--")},
                                                      {ARG("in")},
                                                      {ARG("--format")},
                                                      {ARG("-x"), ARG("in"), ARG("out"), ARG("extra")}}) {
        const command_line parsed = parse(PALCONV, args);
        EXPECT_EQ(parsed.what, command_line::action::usage_error);
        // The size leaves out the program name: one argument gives 1 < 3, so the message must be
        // empty, and four give 4 < 3, false, so it must not be.
        EXPECT_EQ(parsed.message.empty(), args.size() < 3) << args.size() << " arguments";
    }
}

} // namespace
