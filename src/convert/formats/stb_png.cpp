// stb's PNG decoder and encoder, compiled here once and nowhere else: only
// the PNG decoder, no file access of its own, and no picture larger on a
// side than a palette picture can be, so that a header's dimensions alone
// can never make it allocate much.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 4096
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image.h>
#include <stb_image_write.h>
