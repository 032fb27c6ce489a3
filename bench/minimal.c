/* The start-up limit: a converter in plain C, linked statically, that makes
 * the system calls palconv must make for a small input and no others: open
 * the input, read it, create a temporary file exclusively, write the palette
 * in one go, make it durable, close it, rename it over the output and make
 * the directory durable. */
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

static const unsigned char levels[16] = {0x00, 0x00, 0x20, 0x20, 0x4A, 0x4A, 0x6A, 0x6A,
                                         0x94, 0x94, 0xBD, 0xBD, 0xDE, 0xDE, 0xFF, 0xFF};

static unsigned char words[65536];
static unsigned char palette[65536 / 2 * 3 + 768];

int main(int argc, char* argv[])
{
    char temporary[4096];
    if (argc != 3 || snprintf(temporary, sizeof temporary, "%s.minimal.tmp", argv[2]) >= (int)sizeof temporary) {
        return 2;
    }
    const int in = open(argv[1], O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return 1;
    }
    const ssize_t got = read(in, words, sizeof words);
    if (got < 0) {
        return 1;
    }
    size_t size = 0;
    for (ssize_t i = 0; i < got; i += 2) {
        const unsigned word = words[i] | (unsigned)words[i + 1] << 8;
        palette[size++] = levels[word & 15];
        palette[size++] = levels[word >> 4 & 15];
        palette[size++] = levels[word >> 8 & 15];
    }
    if (size < 768) {
        size = 768; /* the padding is already zero */
    }
    const int out = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        return 1;
    }
    if (write(out, palette, size) != (ssize_t)size || fsync(out) != 0 || close(out) != 0 ||
        rename(temporary, argv[2]) != 0) {
        unlink(temporary);
        return 1;
    }
    const int directory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0 || fsync(directory) != 0 || close(directory) != 0) {
        return 1;
    }
    close(in);
    return 0;
}
