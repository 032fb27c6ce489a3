// The colours the page offers for a swatch.
#ifndef PALCONV_WEB_PICKER_HPP
#define PALCONV_WEB_PICKER_HPP

#include <string>

namespace web {

// Every colour a word can hold, each once, as the word of its even codes;
// two bytes a word, low byte first. The page lays them out by colour
// itself, whatever their order here.
std::string picker_words();

} // namespace web

#endif
