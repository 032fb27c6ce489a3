// stb's PNG encoder, compiled here once and nowhere else, with no file
// access of its own. Reading goes through libpng (png_decode.cpp).
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>
