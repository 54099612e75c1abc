// Access keys for menu captions that mark none: each such caption gets the first letter or
// digit that no other item of the menu uses.
#pragma once

#include <string>
#include <vector>

// Separators ("-") are left alone; captions that already have an '&' key keep it.
std::vector<std::u16string> AssignAccessKeys(const std::vector<std::u16string>& captions);

// The access key of a caption ('&' followed by a letter or digit, upper-cased), or 0.
char16_t AccessKeyOf(const std::u16string& caption);
