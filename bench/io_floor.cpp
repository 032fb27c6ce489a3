// The I/O floor: reads the input in blocks and writes as many bytes as its
// palette would have, from a buffer made ready in advance, computing nothing.
// With --back, as many as the colour words that a palette input gives; with
// --to N, N bytes in all, written as the input is read, in proportion.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t BLOCK = 65536;
constexpr std::size_t PALETTE_SIZE = 768;

char input_block[BLOCK];
char output_block[BLOCK * 16];

bool write_all(int fd, const char* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t written = write(fd, bytes, count);
        if (written < 0) {
            return false;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

// Writes `count` bytes from the ready buffer, a buffer at a time.
bool write_ready(int fd, std::size_t count)
{
    while (count > 0) {
        const std::size_t step = std::min(count, sizeof output_block);
        if (!write_all(fd, output_block, step)) {
            return false;
        }
        count -= step;
    }
    return true;
}

// --to N: after k of the input's S bytes, k * N / S bytes are out.
int write_in_proportion(int in, int out, std::uint64_t wanted)
{
    struct stat status = {};
    if (fstat(in, &status) != 0 || status.st_size <= 0) {
        return 1;
    }
    const auto size = static_cast<std::uint64_t>(status.st_size);
    std::uint64_t read_so_far = 0;
    std::uint64_t written = 0;
    for (;;) {
        const ssize_t got = read(in, input_block, BLOCK);
        if (got <= 0) {
            break;
        }
        read_so_far += static_cast<std::uint64_t>(got);
        const std::uint64_t due = read_so_far * wanted / size;
        if (!write_ready(out, static_cast<std::size_t>(due - written))) {
            return 1;
        }
        written = due;
    }
    return close(out) == 0 && close(in) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    const bool to = argc == 5 && std::strcmp(argv[1], "--to") == 0;
    const bool back = argc == 4 && argv[1][0] == '-';
    if (argc != 3 && !back && !to) {
        return 2;
    }
    const int in = open(argv[argc - 2], O_RDONLY);
    const int out = open(argv[argc - 1], O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (in < 0 || out < 0) {
        return 1;
    }
    if (to) {
        return write_in_proportion(in, out, std::strtoull(argv[2], nullptr, 10));
    }
    std::size_t total = 0;
    for (;;) {
        const ssize_t got = read(in, input_block, BLOCK);
        if (got <= 0) {
            break;
        }
        const auto bytes = static_cast<std::size_t>(got);
        const std::size_t size = back ? bytes / 3 * 2 : (bytes + 1) / 2 * 3;
        if (!write_all(out, output_block, size)) {
            return 1;
        }
        total += size;
    }
    if (!back && total < PALETTE_SIZE && !write_all(out, output_block, PALETTE_SIZE - total)) {
        return 1;
    }
    return close(out) == 0 && close(in) == 0 ? 0 : 1;
}
