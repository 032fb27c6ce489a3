// Bytes that no test had to write out, the same on every run from one seed.
#ifndef PALCONV_TESTS_CONVERT_RANDOM_BYTES_HPP
#define PALCONV_TESTS_CONVERT_RANDOM_BYTES_HPP

#include <cstddef>
#include <random>
#include <string>

inline std::string random_bytes(std::size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string result(count, '\0');
    for (char& c : result) {
        c = static_cast<char>(byte(generator));
    }
    return result;
}

#endif
