// A new file that takes the place of the output in one step, once it is
// whole, so that the output path shows the old content or the new one and
// never anything between.
#ifndef PALCONV_OUTPUT_REPLACEMENT_HPP
#define PALCONV_OUTPUT_REPLACEMENT_HPP

#include "files.hpp"
#include "result.hpp"
#include "target.hpp"
#include "temporary_name.hpp"

#include <string>
#include <string_view>
#include <utility>

namespace platform {

class replacement {
public:
    // Makes the new file beside the target: with no name at all where the
    // file system allows, under a random name starting with `prefix`
    // otherwise. Check with operator bool. The target must outlive it.
    static replacement begin(const output_target& target, std::string_view prefix,
                             name_source source = random_number);

    replacement(replacement&& other) noexcept
        : target_(other.target_), prefix_(other.prefix_), source_(other.source_),
          file_(std::move(other.file_)), name_(std::exchange(other.name_, {}))
    {
    }
    replacement& operator=(replacement&&) = delete;
    replacement(const replacement&) = delete;
    replacement& operator=(const replacement&) = delete;
    // Without a commit, the new file is thrown away.
    ~replacement();

    explicit operator bool() const { return static_cast<bool>(file_); }
    [[nodiscard]] native_file file() const { return file_.get(); }

    // Makes the new file durable, closes it and puts it in the target's
    // place. Done once the new file is in place, whatever follows;
    // cannot_write_output if a sync or close failed, cannot_open_output if
    // naming or renaming it failed, and then the old output is intact.
    result commit();

private:
    replacement(const output_target& target, std::string_view prefix, name_source source)
        : target_(&target), prefix_(prefix), source_(source)
    {
    }
    void discard();
    // Throws the new file away and returns `what`.
    result abandon(result::fault what);
    result placed();

    const output_target* target_;
    std::string_view prefix_;
    name_source source_;
    unique_file file_;
    std::string name_; // empty while the file has no name
};

} // namespace platform

#endif
