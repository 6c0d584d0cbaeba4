// The Windows tests' entry point: the build links every program as a wide-character one
// (wmain), so GoogleTest gets its arguments in UTF-16.
#include <gtest/gtest.h>

int wmain(int argc, wchar_t** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
