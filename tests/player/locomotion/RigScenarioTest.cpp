#include <gtest/gtest.h>
TEST(RigScenario, Placeholder) { GTEST_SKIP(); }
