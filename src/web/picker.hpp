// The colours the page offers for a swatch.
#ifndef PALCONV_WEB_PICKER_HPP
#define PALCONV_WEB_PICKER_HPP

#include <string>

namespace web {

// Every colour a word can hold, each once, as the word of its even codes:
// eight squares of eight by eight, red across and green down, blue rising
// from square to square, four squares a row; two bytes a word, low byte
// first, in the order they are shown.
std::string picker_words();

} // namespace web

#endif
