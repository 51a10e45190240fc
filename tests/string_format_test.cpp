/*
 * Compares string_format with literal results: zero padding, six decimals for %f, a 5000-character
 * argument that must arrive whole, and an empty string.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/StringFormat.h"

TEST(StringFormat, FormatsAndGrowsPastTheInitialBuffer) {
    EXPECT_EQ(string_format("%010d\n$%09d", 1500, 42), "0000001500\n$000000042");
    EXPECT_EQ(string_format("time_played=%f", 2.5), "time_played=2.500000");
    std::string long_name(5000, 'x');
    EXPECT_EQ(string_format("name=%s&", long_name.c_str()), "name=" + long_name + "&");
    EXPECT_EQ(string_format("%s", ""), "");
}
