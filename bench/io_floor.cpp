// The I/O floor: reads the input in blocks and writes as many bytes as its
// palette would have, from a buffer made ready in advance, computing nothing.
// With --back, as many as the colour words that a palette input gives.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>

namespace {

constexpr std::size_t BLOCK = 65536;
constexpr std::size_t PALETTE_SIZE = 768;

char input_block[BLOCK];
char output_block[BLOCK / 2 * 3];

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

} // namespace

int main(int argc, char* argv[])
{
    const bool back = argc == 4 && argv[1][0] == '-';
    if (argc != 3 && !back) {
        return 2;
    }
    const int in = open(argv[argc - 2], O_RDONLY);
    const int out = open(argv[argc - 1], O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (in < 0 || out < 0) {
        return 1;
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
