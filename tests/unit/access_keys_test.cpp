#include "inventory/access_keys.h"

#include <gtest/gtest.h>

TEST(AssignAccessKeys, GivesUnmarkedCaptionsTheirFirstFreeLetter) {
    struct Case {
        std::vector<std::u16string> captions, expected;
    };
    const Case cases[] = {
        // The tray menu: Chinese characters cannot be keys, so "R" is the first candidate.
        {{u"隐藏/还原(R)", u"-", u"退出(&X)"}, {u"隐藏/还原(&R)", u"-", u"退出(&X)"}},
        // A letter another item already uses is passed over, whatever its case.
        {{u"Exit", u"E&xtra"}, {u"&Exit", u"E&xtra"}},
        {{u"Xerox", u"退出(&X)"}, {u"X&erox", u"退出(&X)"}},
        // "&&" is a literal ampersand, not a key.
        {{u"A&&B"}, {u"&A&&B"}},
        // Nothing left to give: the caption stays as it is.
        {{u"ab", u"&a", u"&b"}, {u"ab", u"&a", u"&b"}},
        {{u"-", u"中文"}, {u"-", u"中文"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AssignAccessKeys(c.captions), c.expected);
    }
}

TEST(AccessKeyOf, ReadsTheMarkedLetter) {
    EXPECT_EQ(AccessKeyOf(u"退出(&X)"), u'X');
    EXPECT_EQ(AccessKeyOf(u"&refresh"), u'R');
    EXPECT_EQ(AccessKeyOf(u"a&&b"), 0);
    EXPECT_EQ(AccessKeyOf(u"trailing&"), 0);
}
