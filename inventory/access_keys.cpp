#include "inventory/access_keys.h"

#include <algorithm>

namespace {

bool CanBeAccessKey(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

char16_t Upper(char16_t c) {
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

} // namespace

char16_t AccessKeyOf(const std::u16string& caption) {
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&') {
            continue;
        }
        if (caption[i + 1] == u'&') {
            ++i; // "&&" is a literal ampersand
            continue;
        }
        return CanBeAccessKey(caption[i + 1]) ? Upper(caption[i + 1]) : 0;
    }
    return 0;
}

std::vector<std::u16string> AssignAccessKeys(const std::vector<std::u16string>& captions) {
    std::vector<char16_t> used;
    for (const std::u16string& caption : captions) {
        if (const char16_t key = AccessKeyOf(caption)) {
            used.push_back(key);
        }
    }
    std::vector<std::u16string> result = captions;
    for (std::u16string& caption : result) {
        if (caption == u"-" || AccessKeyOf(caption) != 0) {
            continue;
        }
        for (std::size_t i = 0; i < caption.size(); ++i) {
            const char16_t c = caption[i];
            if (CanBeAccessKey(c) && std::find(used.begin(), used.end(), Upper(c)) == used.end()) {
                used.push_back(Upper(c));
                caption.insert(i, 1, u'&');
                break;
            }
        }
    }
    return result;
}
