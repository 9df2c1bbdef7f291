// Unit tests of the foundation: checked vector, failure functions and
// index-list operations.
#include <gtest/gtest.h>

#include <sstream>

#include "numerics/vectornumerics.h"
#include "tools2/Vec.h"
#include "tools2/debug.h"

TEST(Vec, CountConstructorValueInitialisesAndIndexIsChecked) {
    Vec<double> v(3);
    EXPECT_EQ(v.size(), 3u);
    EXPECT_EQ(v[2], 0.0);
    EXPECT_EXIT(v[3], ::testing::ExitedWithCode(1), "^Range error.\n$");
}
