/*
 * Checks how a click cycles a tick box and how the list sorts: unchecked and partly checked go to
 * checked, checked goes to unchecked, and unknown stays as it is.
 */
#include "inventory/tree_items.h"

#include <gtest/gtest.h>

TEST(NextCheckState, FlipsLikeAClickOnTheBox) {
    struct Case {
        TRzCheckState before, after;
    };
    const Case cases[] = {
        {TRzCheckState::csUnchecked, TRzCheckState::csChecked},
        {TRzCheckState::csChecked, TRzCheckState::csUnchecked},
        {TRzCheckState::csPartiallyChecked, TRzCheckState::csChecked},
        {TRzCheckState::csUnknown, TRzCheckState::csUnknown},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NextCheckState(c.before), c.after) << static_cast<int>(c.before);
    }
}

TEST(TreeItemList, SortKeepsTheOrderOfEqualTexts) {
    TreeItemList list;
    list.AddObject(u"b", 1);
    list.AddObject(u"a", 2);
    list.AddObject(u"b", 3);
    list.AddObject(u"a", 4);
    // AlphaSort takes a three-way comparison, negative, zero or positive as compare gives, not a
    // less-than test.
    list.AlphaSort([](const std::u16string& x, const std::u16string& y) { return x.compare(y); });
    ASSERT_EQ(list.Count(), 4u);
    // Equal texts keep the order they were added in, so the data comes out as 2, 4, 1, 3, and each
    // added item starts unchecked.
    EXPECT_EQ(list.Item(0).data, 2u);
    EXPECT_EQ(list.Item(1).data, 4u);
    EXPECT_EQ(list.Item(2).data, 1u);
    EXPECT_EQ(list.Item(3).data, 3u);
    EXPECT_EQ(list.Item(0).state, TRzCheckState::csUnchecked);
}
