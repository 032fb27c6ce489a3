// Numbers stored a byte at a time: most significant byte first, as PNG and
// Adobe's swatch files store them, or least significant first, as RIFF,
// BMP and the colour words do. Read from bytes in memory, and stored or
// appended to a file being made. Each is an inline template the compiler
// folds into the loops that call it.
#ifndef PALCONV_CONVERT_BYTE_ORDER_HPP
#define PALCONV_CONVERT_BYTE_ORDER_HPP

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace byte_order_detail {

enum class order : unsigned char { most_first, least_first };

// How far the Kth of BYTES bytes in ORDER is shifted in its number.
template <order ORDER, std::size_t BYTES, std::size_t K> constexpr unsigned shift_of()
{
    static_assert(BYTES >= 1 && BYTES <= 4 && K < BYTES);
    return 8 * static_cast<unsigned>(ORDER == order::most_first ? BYTES - 1 - K : K);
}

// The number in the BYTES bytes from `first`, in ORDER: one expression of
// a pointer and constant offsets, which the compiler makes one load where
// the host's order is ORDER, or one load and a swap. (Offsets from a
// variable index, or a loop, keep it to a load a byte.)
template <order ORDER, std::size_t BYTES, typename Byte, std::size_t... K>
constexpr std::uint32_t number_from(const Byte* first, std::index_sequence<K...> /*bytes*/)
{
    return ((std::uint32_t{static_cast<std::uint8_t>(first[K])} << shift_of<ORDER, BYTES, K>()) | ...);
}

template <order ORDER, std::size_t BYTES, typename Bytes>
constexpr std::uint32_t number_of(const Bytes& bytes, std::size_t offset)
{
    return number_from<ORDER, BYTES>(&bytes[offset], std::make_index_sequence<BYTES>());
}

template <order ORDER, std::size_t BYTES, typename Byte, std::size_t... K>
constexpr Byte* store_from(Byte* out, std::uint32_t value, std::index_sequence<K...> /*bytes*/)
{
    static_assert(sizeof(Byte) == 1);
    ((out[K] = static_cast<Byte>(value >> shift_of<ORDER, BYTES, K>() & 0xFFU)), ...);
    return out + BYTES;
}

// Stores the low BYTES bytes of `value` at `out`, in ORDER; returns where
// the next byte goes.
template <order ORDER, std::size_t BYTES, typename Byte>
constexpr Byte* store_number(Byte* out, std::uint32_t value)
{
    return store_from<ORDER, BYTES>(out, value, std::make_index_sequence<BYTES>());
}

// Appends the low BYTES bytes of `value`, in ORDER.
template <order ORDER, std::size_t BYTES> void put_number(std::string& out, std::uint32_t value)
{
    std::array<char, BYTES> bytes{};
    out.append(bytes.data(), store_number<ORDER, BYTES>(bytes.data(), value));
}

} // namespace byte_order_detail

// The number in the BYTES bytes of `bytes` from `offset`, most significant
// first or least significant first, which the caller has checked are there;
// `bytes` is anything indexed by byte, char or std::uint8_t alike: a
// string_view, an array or a pointer.
template <std::size_t BYTES, typename Bytes>
constexpr std::uint32_t big_endian_of(const Bytes& bytes, std::size_t offset = 0)
{
    return byte_order_detail::number_of<byte_order_detail::order::most_first, BYTES>(bytes, offset);
}

template <std::size_t BYTES, typename Bytes>
constexpr std::uint32_t little_endian_of(const Bytes& bytes, std::size_t offset = 0)
{
    return byte_order_detail::number_of<byte_order_detail::order::least_first, BYTES>(bytes, offset);
}

inline std::uint32_t big_endian(std::string_view bytes, std::size_t offset)
{
    return big_endian_of<4>(bytes, offset);
}

inline std::uint32_t big_endian_16(std::string_view bytes, std::size_t offset)
{
    return big_endian_of<2>(bytes, offset);
}

// Stores the low BYTES bytes of `value` at `out`, in either order;
// returns where the next byte goes.
template <std::size_t BYTES, typename Byte> constexpr Byte* store_big_endian(Byte* out, std::uint32_t value)
{
    return byte_order_detail::store_number<byte_order_detail::order::most_first, BYTES>(out, value);
}

template <std::size_t BYTES, typename Byte>
constexpr Byte* store_little_endian(Byte* out, std::uint32_t value)
{
    return byte_order_detail::store_number<byte_order_detail::order::least_first, BYTES>(out, value);
}

// Appends the low BYTES bytes of `value`, in either order.
template <std::size_t BYTES> void put_big_endian(std::string& out, std::uint32_t value)
{
    byte_order_detail::put_number<byte_order_detail::order::most_first, BYTES>(out, value);
}

template <std::size_t BYTES> void put_little_endian(std::string& out, std::uint32_t value)
{
    byte_order_detail::put_number<byte_order_detail::order::least_first, BYTES>(out, value);
}

#endif
