#include "unpalconv_run.hpp"

#include "refusals.hpp"

namespace {

result check_replaced_output(old_output* replaced)
{
    if (replaced == nullptr) {
        return {};
    }
    // What cannot be read cannot be judged, and is replaced as ever.
    const std::optional<old_output::first_bytes> old = replaced->head();
    return old ? check_replaced(old->head, old->size) : result{};
}

result check_into(const unpalconv_ends& ends, const word_range& range)
{
    return ends.into == nullptr ? result{} : check_patch_range(ends.into->size, range).of(result::file::into);
}

// The words, or the patched file, written from the palette that `reader`
// has started on.
result write_words(const unpalconv_request& request, unpalconv_ends& ends, palette_reader& reader)
{
    if (ends.into == nullptr) {
        return reader.finish(ends.output.sink());
    }
    patching_sink patch(ends.into->original, request.range, reader.format() == palette_format::raw,
                        ends.output.sink());
    const result outcome = reader.finish(patch);
    return outcome.done() ? patch.finish() : outcome;
}

} // namespace

result run_unpalconv(const unpalconv_request& request, unpalconv_ends& ends)
{
    result outcome = check_into(ends, request.range);
    if (outcome.done()) {
        outcome = check_replaced_output(ends.replaced);
    }
    palette_reader reader(ends.pictures);
    if (outcome.done()) {
        outcome = reader.start(request.format, ends.palette_name, ends.palette, ends.palette_size);
    }
    // A palette whose first bytes could not be read is told by its read
    // fault, not taken for a raw one.
    if (outcome.done() && ends.into != nullptr && reader.told()) {
        outcome =
            check_palette_count(reader.format() == palette_format::raw, request.range.count, std::nullopt);
    }
    if (outcome.done()) {
        outcome = ends.output.open();
    }
    if (outcome.done()) {
        outcome = write_words(request, ends, reader);
    }
    return outcome.done() ? ends.output.finish() : outcome;
}

result run_patch_words(std::string_view file, const word_range& range, std::string_view words,
                       output_end& output)
{
    if (result fits = check_patch_range(file.size(), range).of(result::file::into); !fits.done()) {
        return fits;
    }
    memory_source original(file);
    patching_sink patch(original, range, false, output.sink());
    result outcome = output.open();
    if (outcome.done()) {
        outcome = patch.write(reinterpret_cast<const std::uint8_t*>(words.data()), words.size());
    }
    if (outcome.done()) {
        outcome = patch.finish();
    }
    return outcome.done() ? output.finish() : outcome;
}
