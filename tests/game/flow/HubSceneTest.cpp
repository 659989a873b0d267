// placeholder
#include <gtest/gtest.h>
TEST(Hub, Placeholder) {}
