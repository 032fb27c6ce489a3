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
    };

    outcome what = outcome::done;
    // For refused_input: the words that follow the quoted input name in the
    // message, such as "is not a palette: line 3: expected three numbers".
    std::string detail;

    [[nodiscard]] bool done() const { return what == outcome::done; }

    static result failed(outcome what) { return {what, {}}; }
    static result refused(std::string detail) { return {outcome::refused_input, std::move(detail)}; }
};

#endif
