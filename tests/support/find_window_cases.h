// Searches for a window by title, as one table for the fake desktop (native tests) and the
// real desktop layer (Windows tests under Wine), so that the fake keeps to what Windows does.
#pragma once

#include <string>
#include <vector>

struct FindWindowCase {
    std::u16string searched;
    std::u16string expectedTitle; // the title of the window found; empty: none is found
};

// The top-level windows that the cases search among, besides whatever else the desktop has.
inline std::vector<std::u16string> FindWindowTitles() {
    return {u"Exact Title", u"Café Crème", u"Отчёт за Ёлку", u"Αλφα Ωμέγα", u"ＡＢＣ Wide",
            u"周报 Draft", u"Straße"};
}

inline std::vector<FindWindowCase> FindWindowCases() {
    return {
        {u"Exact Title", u"Exact Title"},
        // The whole title, not a part of it.
        {u"Exact Title ", u""},
        {u" Exact Title", u""},
        {u"Exact Titl", u""},
        // Case does not count, letter for letter, beyond ASCII too.
        {u"exact title", u"Exact Title"},
        {u"EXACT TITLE", u"Exact Title"},
        {u"CAFÉ CRÈME", u"Café Crème"},
        {u"café crème", u"Café Crème"},
        {u"Cafe Creme", u""},
        {u"ОТЧЁТ ЗА ЁЛКУ", u"Отчёт за Ёлку"},
        {u"отчёт за ёлку", u"Отчёт за Ёлку"},
        {u"ΑΛΦΑ ΩΜΈΓΑ", u"Αλφα Ωμέγα"},
        {u"ａｂｃ wide", u"ＡＢＣ Wide"},
        {u"abc wide", u""},
        // Chinese has no case: the same characters or nothing.
        {u"周报 draft", u"周报 Draft"},
        {u"周報 Draft", u""},
        // One letter never stands for two.
        {u"STRASSE", u""},
        {u"strasse", u""},
    };
}
