// What the platform's start-up steps leave behind for the whole process.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/user/startup_p.h"

namespace {

// The display's socket, once the server is gone, is such a pipe: a write into it must
// fail, not end the process by SIGPIPE before Qt learns the connection broke.
TEST(Startup, AWriteToAPipeWithoutReaderFailsInsteadOfEndingTheProcess)
{
    quillet::user::PrepareApplication();
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    close(fds[0]);
    errno = 0;
    EXPECT_EQ(write(fds[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    close(fds[1]);
}

}  // namespace
