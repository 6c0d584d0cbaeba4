// Runs the tests inside a QApplication, as the program's own entry point would: the
// platform's start-up steps first, then the application object.
#include <gtest/gtest.h>

#include <QtWidgets/QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/user/startup_p.h"
#include "tests/support/tsan_qt_suppressions.h"

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // A private runtime folder keeps Qt from complaining about (or writing into) the
    // user's own.
    std::string runtimeDir = (std::filesystem::temp_directory_path() / "quillet-test-XXXXXX").string();
    bool madeRuntimeDir = mkdtemp(runtimeDir.data()) != nullptr;
    if (madeRuntimeDir)
        setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);

    // Qt's texts and the layer's own follow the user's language; the tests read the
    // English ones, whatever the machine's language, unless a test is about the
    // language itself (ctest then sets it).
    if (!std::getenv("QUILLET_TEST_KEEP_LOCALE")) {
        setenv("LANG", "C.UTF-8", 1);
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        unsetenv("LANGUAGE");
    }

    // The process end (a window's stop, when its worker outlives the bound) would end a
    // test program in the middle of a test with the status of success.
    std::at_quick_exit([] {
        std::fputs("the process ended in the middle of a test: a worker outlived its window's bound\n", stderr);
        std::_Exit(1);
    });

    testing::InitGoogleTest(&argc, argv);
    quillet::user::PrepareApplication();
    int result;
    {
        QApplication app(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        quillet::user::StartApplication();
        result = RUN_ALL_TESTS();
    }
    if (madeRuntimeDir) {
        std::error_code ec;
        std::filesystem::remove_all(runtimeDir, ec);
    }
    return result;
}
