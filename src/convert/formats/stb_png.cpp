// stb's PNG encoder, compiled here once and nowhere else, with no file
// access of its own. Reading goes through the decoder of src/png_decoder.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>
