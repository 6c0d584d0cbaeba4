// The long form is the system's answer to its own path limit; where full paths start
// with '/' there is no such limit, and every path goes to the system as it was given.
#include "digest/long_path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LongPathForm, LeavesSlashPathsAsGiven)
{
    const std::u16string x300(300, u'x');
    const std::u16string cases[] = {
        u"/",
        u"/tmp/file",
        u"/" + x300,
        u"/" + x300 + u"/" + x300 + u"/" + x300 + u"/f",
        u"/" + x300 + u"/./sub/../f",
        u"relative/name",
        x300 + u"/" + x300,
        u"\\\\server\\share\\" + x300,  // a name with backslashes: its full path starts with '/'
    };
    for (const auto& path : cases)
        EXPECT_EQ(LongPathForm(path.c_str()).Str(), path) << path.size();
}

TEST(FullPathName, IsThePathMadeAbsolute)
{
    EXPECT_EQ(FullPathName(u"/a//b/./c").Str(), u"/a/b/c");
    const std::u16string here = FullPathName(u".").Str();
    ASSERT_FALSE(here.empty());
    EXPECT_EQ(here[0], u'/');
    EXPECT_EQ(FullPathName(u"name").Str(), here + u"/name");
    EXPECT_TRUE(FullPathName(u"").IsEmpty());
}

}  // namespace
