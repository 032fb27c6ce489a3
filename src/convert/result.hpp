// What a run, or any step of it, came to: done, or the one thing that went
// wrong, with the text the message needs. Every step returns one and hands
// on the first that is not done, so that nothing is read back later from
// errno or from an object's state.
#ifndef PALCONV_CONVERT_RESULT_HPP
#define PALCONV_CONVERT_RESULT_HPP

#include <string>
#include <utility>

struct result {
    enum class outcome {
        done,
        cannot_open_input,
        cannot_read_input,
        refused_input, // the input is not what the program takes; `detail` says why
        same_file,
        cannot_open_output,
        cannot_write_output,
        refused_output, // the output is not one to write; `detail` is the whole message
        // The same three as for the input, for the file that words are
        // patched into.
        cannot_open_into,
        cannot_read_into,
        refused_into,
    };

    outcome what = outcome::done;
    // For refused_input and refused_into: the words that follow the quoted
    // file name in the message, such as "is not a palette: line 3: expected
    // three numbers". For refused_output: the message, names and all.
    std::string detail;

    [[nodiscard]] bool done() const { return what == outcome::done; }

    static result failed(outcome what) { return {what, {}}; }
    static result refused(std::string detail) { return {outcome::refused_input, std::move(detail)}; }
};

#endif
