// The samples of a row turned into 8-bit RGBA: grey to RGB, a tRNS colour
// key or a palette's tRNS entries to alpha, and no alpha to an opaque one.
// A sample of fewer than 8 bits is scaled to the full 8, and a 16-bit one
// rounded to the nearest 8-bit value; no gamma is applied.
#include "byte_order.hpp"
#include "png_rows.hpp"

#include <cstring>

namespace formats::png {

namespace {

constexpr std::uint8_t OPAQUE = 0xFF;

// The `depth`-bit sample at `index` of `row`, whatever the depth.
std::uint32_t sample(const std::uint8_t* row, std::size_t index, unsigned depth)
{
    if (depth == 16) {
        return big_endian_of<2>(row, 2 * index);
    }
    if (depth == 8) {
        return row[index];
    }
    const std::size_t bit = index * depth;
    const unsigned shift = 8 - depth - static_cast<unsigned>(bit % 8);
    return static_cast<std::uint32_t>(row[bit / 8] >> shift) & ((1U << depth) - 1);
}

// A sample of `depth` bits as 8: scaled up, or rounded down from 16.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a value, then its width, as sample() gives them
std::uint8_t to_8_bits(std::uint32_t value, unsigned depth)
{
    switch (depth) {
    case 1:
        return static_cast<std::uint8_t>(value * 0xFF);
    case 2:
        return static_cast<std::uint8_t>(value * 0x55);
    case 4:
        return static_cast<std::uint8_t>(value * 0x11);
    case 16:
        return static_cast<std::uint8_t>((value * 255 + 32895) >> 16U);
    default:
        return static_cast<std::uint8_t>(value);
    }
}

} // namespace

colour_expander::colour_expander(const layout& found)
    : found_(found), keyed_(found.has_transparency && (found.colours == grey || found.colours == rgb))
{
    // A key's sample has 16 bits; it is compared in as many as the depth has.
    const std::uint32_t mask = found.depth == 16  ? 0xFFFFU
                               : found.depth == 8 ? 0xFFU
                                                  : (1U << found.depth) - 1;
    for (std::size_t i = 0; keyed_ && i < found.transparency.size() / 2; ++i) {
        key_[i] = big_endian_of<2>(found.transparency, 2 * i) & mask;
    }
}

void colour_expander::expand_grey(const std::uint8_t* row, std::size_t count, std::uint8_t* out) const
{
    for (std::size_t i = 0; i < count; ++i, out += CHANNELS) {
        const std::uint32_t level = sample(row, i, found_.depth);
        out[0] = out[1] = out[2] = to_8_bits(level, found_.depth);
        out[3] = keyed_ && level == key_[0] ? 0 : OPAQUE;
    }
}

void colour_expander::expand_rgb(const std::uint8_t* row, std::size_t count, std::uint8_t* out) const
{
    if (found_.depth == 8 && !keyed_) {
        for (std::size_t i = 0; i < count; ++i, out += CHANNELS, row += 3) {
            out[0] = row[0];
            out[1] = row[1];
            out[2] = row[2];
            out[3] = OPAQUE;
        }
        return;
    }
    for (std::size_t i = 0; i < count; ++i, out += CHANNELS) {
        bool on_key = keyed_;
        for (std::size_t channel = 0; channel < 3; ++channel) {
            const std::uint32_t value = sample(row, 3 * i + channel, found_.depth);
            out[channel] = to_8_bits(value, found_.depth);
            on_key = on_key && value == key_[channel];
        }
        out[3] = on_key ? 0 : OPAQUE;
    }
}

std::size_t colour_expander::expand_indexed(const std::uint8_t* row, std::size_t count,
                                            std::uint8_t* out) const
{
    const std::size_t entries = found_.palette.size() / 3;
    std::size_t stray = count;
    for (std::size_t i = 0; i < count; ++i, out += CHANNELS) {
        const std::size_t index = sample(row, i, found_.depth);
        if (index >= entries) {
            stray = stray == count ? i : stray;
            continue;
        }
        for (std::size_t channel = 0; channel < 3; ++channel) {
            out[channel] = static_cast<std::uint8_t>(found_.palette[3 * index + channel]);
        }
        const bool has_alpha = found_.has_transparency && index < found_.transparency.size();
        out[3] = has_alpha ? static_cast<std::uint8_t>(found_.transparency[index]) : OPAQUE;
    }
    return stray;
}

void colour_expander::expand_alpha(const std::uint8_t* row, std::size_t count, std::uint8_t* out) const
{
    const bool grey_level = found_.colours == grey_alpha;
    if (!grey_level && found_.depth == 8) {
        std::memcpy(out, row, count * CHANNELS); // already what it becomes
        return;
    }
    const std::size_t samples = grey_level ? 2 : 4;
    for (std::size_t i = 0; i < count; ++i, out += CHANNELS) {
        for (std::size_t channel = 0; channel < CHANNELS; ++channel) {
            const std::size_t taken = grey_level ? (channel == 3 ? 1 : 0) : channel;
            out[channel] = to_8_bits(sample(row, samples * i + taken, found_.depth), found_.depth);
        }
    }
}

std::size_t colour_expander::index_at(const std::uint8_t* row, std::size_t column) const
{
    return sample(row, column, found_.depth);
}

std::size_t colour_expander::expand(const std::uint8_t* row, std::size_t count, std::uint8_t* out) const
{
    switch (found_.colours) {
    case grey:
        expand_grey(row, count, out);
        break;
    case rgb:
        expand_rgb(row, count, out);
        break;
    case indexed:
        return expand_indexed(row, count, out);
    case grey_alpha:
    case colour_type::rgba:
        expand_alpha(row, count, out);
        break;
    }
    return count;
}

} // namespace formats::png
