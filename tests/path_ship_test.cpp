/*
 * Checks how a ship group finds points on its path and how it is copied. Groups are built in
 * memory by a helper, with no catalogue involved. Lookups by position, next and previous agree on
 * one rule: a repeating group wraps round in both directions, and any other group gives null
 * outside its list.
 */
#include <gtest/gtest.h>

#include "formations/PathPoint.h"
#include "formations/PathShip.h"

namespace {

// Each point's x is its position in the list, and any repeat other than 0 makes a loop. Zero
// points gives an empty path, which the lookup must survive.
std::shared_ptr<PathShip> group_of(int points, int repeat) {
    auto group = std::make_shared<PathShip>();
    group->repeat = repeat;
    for (int i = 0; i < points; ++i) {
        auto point = std::make_shared<PathPoint>();
        point->point = Vec2f(static_cast<float>(i), 0);
        group->path.push_back(point);
    }
    return group;
}

TEST(PathShip, PointWrapsOnlyOnALoop) {
    struct Case {
        int points, repeat, i;
        int expected;  // position in the list, -1 for none
    };
    // On a loop of three, 5 wraps to 2, and -7 also gives 2, since -7 + 9 = 2; a plain C++
    // remainder would give -1 there. An empty path has nothing to wrap to and gives none, even
    // when it repeats.
    const Case cases[] = {
        {3, 0, 0, 0}, {3, 0, 2, 2},  {3, 0, 3, -1}, {3, 0, 5, -1}, {3, 0, -1, -1}, {3, 1, 2, 2},   {3, 1, 3, 0},
        {3, 1, 5, 2}, {3, 1, -1, 2}, {3, 1, -7, 2}, {1, 1, 4, 0},  {0, 1, 0, -1},  {0, 1, -1, -1}, {0, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.points << " points, repeat " << c.repeat << ", point(" << c.i << ")");
        auto group = group_of(c.points, c.repeat);
        auto found = group->point(c.i);
        // Pointers are compared, so the lookup must return the stored point itself and not an
        // equal copy.
        if (c.expected < 0)
            EXPECT_EQ(found, nullptr);
        else
            EXPECT_EQ(found, group->path[c.expected]);
    }
}

TEST(PathShip, NextAndPreviousAreTheNeighbours) {
    auto loop = group_of(3, 1);
    // The last point of a loop is followed by the first, and the first is preceded by the last.
    EXPECT_EQ(loop->next(2), loop->path[0]);
    EXPECT_EQ(loop->previous(0), loop->path[2]);
    auto line = group_of(3, 0);
    EXPECT_EQ(line->next(1), line->path[2]);
    EXPECT_EQ(line->next(2), nullptr);
    EXPECT_EQ(line->previous(0), nullptr);
}

TEST(PathShip, CloneCopiesTheScheduleAndSharesThePoints) {
    auto group = group_of(2, 1);
    group->index = 4;
    group->tier = 3;
    group->type = 2;
    group->qty = 7;
    group->creation_delay = 1.25f;
    group->separation_delay = 0.5f;

    auto copy = group->clone();
    ASSERT_NE(copy, group);
    EXPECT_EQ(copy->index, 4);
    EXPECT_EQ(copy->tier, 3);
    EXPECT_EQ(copy->type, 2);
    EXPECT_EQ(copy->qty, 7);
    EXPECT_EQ(copy->repeat, 1);
    EXPECT_FLOAT_EQ(copy->creation_delay, 1.25f);
    EXPECT_FLOAT_EQ(copy->separation_delay, 0.5f);
    // Comparing the lists compares the pointers in them. A change to a point through the copy
    // would therefore show in the original too.
    EXPECT_EQ(copy->path, group->path);  // the same point objects

    // the list is the copy's own: changing it leaves the catalogue's group alone
    copy->index = 9;
    copy->creation_delay += 2;
    // Removes the pointer from the copy's list only; the original still holds both points.
    copy->path.pop_back();
    EXPECT_EQ(group->index, 4);
    EXPECT_FLOAT_EQ(group->creation_delay, 1.25f);
    EXPECT_EQ(group->path.size(), 2u);
}

}  // namespace
