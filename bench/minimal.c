/* The start-up limit: a converter in plain C, linked statically, that does
 * for a small input the work that palconv's output path does on Linux and no
 * more: read the input to its end; open the output's directory; make the new
 * file there without a name (O_TMPFILE), or under a fresh name made
 * exclusively where the file system has no unnamed files; give it the old
 * output's permissions; write it in one go and make it durable; name it
 * through /proc and rename it over the old output, or name it as the output
 * where there was none; make the directory durable.
 *
 * minimal [--back] INPUT OUTPUT: colour words to a raw palette, or with
 * --back a raw palette to colour words. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#define PALETTE_SIZE 768

static const unsigned char levels[16] = {0x00, 0x00, 0x20, 0x20, 0x4A, 0x4A, 0x6A, 0x6A,
                                         0x94, 0x94, 0xBD, 0xBD, 0xDE, 0xDE, 0xFF, 0xFF};

static unsigned char input[65536];
static unsigned char output[sizeof input / 2 * 3 + PALETTE_SIZE];

/* The size of the palette made in `output` from `size` bytes of colour words:
 * one entry a word, padded with zero entries to 256. */
static size_t words_to_palette(size_t size)
{
    size_t made = 0;
    for (size_t i = 0; i < size; i += 2) {
        const unsigned word = input[i] | (i + 1 < size ? (unsigned)input[i + 1] << 8 : 0);
        output[made++] = levels[word & 15];
        output[made++] = levels[word >> 4 & 15];
        output[made++] = levels[word >> 8 & 15];
    }
    return made < PALETTE_SIZE ? PALETTE_SIZE : made; /* the padding is already zero */
}

/* The even code whose level is nearest to `value`, the lower of two as near. */
static unsigned nearest_code(unsigned value)
{
    unsigned code = 0;
    for (unsigned next = 2; next < 16 && 2 * value > (unsigned)levels[code] + levels[next]; next += 2) {
        code = next;
    }
    return code;
}

/* The size of the colour words made in `output` from `size` bytes of palette. */
static size_t palette_to_words(size_t size)
{
    size_t made = 0;
    for (size_t i = 0; i + 3 <= size; i += 3) {
        output[made++] = (unsigned char)(nearest_code(input[i]) | nearest_code(input[i + 1]) << 4);
        output[made++] = (unsigned char)nearest_code(input[i + 2]);
    }
    return made;
}

/* The bytes read from `path` into `input`, or -1. */
static ssize_t read_input(const char* path)
{
    const int in = open(path, O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return -1;
    }
    size_t size = 0;
    ssize_t got = 0;
    while (size < sizeof input && (got = read(in, input + size, sizeof input - size)) > 0) {
        size += (size_t)got;
    }
    return close(in) == 0 && got >= 0 ? (ssize_t)size : -1;
}

/* The new file in `directory`, unnamed where the file system allows, else
 * under the fresh `name`, which stays empty for an unnamed one; -1 on
 * failure. */
static int create_new(int directory, mode_t mode, char* name, size_t capacity)
{
    name[0] = '\0';
    const int file = openat(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (file >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) {
        return file;
    }
    snprintf(name, capacity, ".minimal-%ld.tmp", (long)getpid());
    return openat(directory, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
}

/* Puts the whole new `file` at `target`; 0 on success. */
static int place(int directory, int file, char* name, size_t capacity, const char* target, int occupied)
{
    if (name[0] == '\0') {
        char entry[64];
        snprintf(entry, sizeof entry, "/proc/self/fd/%d", file);
        if (!occupied) {
            return linkat(AT_FDCWD, entry, directory, target, AT_SYMLINK_FOLLOW);
        }
        snprintf(name, capacity, ".minimal-%ld.tmp", (long)getpid());
        if (linkat(AT_FDCWD, entry, directory, name, AT_SYMLINK_FOLLOW) != 0) {
            name[0] = '\0';
            return -1;
        }
    }
    return renameat(directory, name, directory, target);
}

/* Replaces `target` in `directory` by the `size` bytes in `output`; 0 on
 * success. */
static int replace(int directory, const char* target, size_t size)
{
    struct stat old;
    const int occupied = fstatat(directory, target, &old, AT_SYMLINK_NOFOLLOW) == 0;
    char name[64];
    const int file = create_new(directory, occupied ? 0600 : 0666, name, sizeof name);
    if (file < 0) {
        return -1;
    }
    if ((occupied && fchmod(file, old.st_mode & 07777) != 0) || write(file, output, size) != (ssize_t)size ||
        fsync(file) != 0 || place(directory, file, name, sizeof name, target, occupied) != 0) {
        close(file);
        if (name[0] != '\0') {
            unlinkat(directory, name, 0);
        }
        return -1;
    }
    return close(file);
}

int main(int argc, char* argv[])
{
    const int back = argc == 4 && strcmp(argv[1], "--back") == 0;
    if (argc != 3 + back) {
        return 2;
    }
    const char* path = argv[2 + back];
    const char* slash = strrchr(path, '/');
    char directory_path[4096] = ".";
    if (slash != NULL) {
        const int length = slash == path ? 1 : (int)(slash - path);
        if (snprintf(directory_path, sizeof directory_path, "%.*s", length, path) >=
            (int)sizeof directory_path) {
            return 2;
        }
    }
    const ssize_t got = read_input(argv[1 + back]);
    if (got < 0) {
        return 1;
    }
    const size_t size = back ? palette_to_words((size_t)got) : words_to_palette((size_t)got);
    const int directory = open(directory_path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0 || replace(directory, slash != NULL ? slash + 1 : path, size) != 0) {
        return 1;
    }
    return fsync(directory) == 0 && close(directory) == 0 ? 0 : 1;
}
