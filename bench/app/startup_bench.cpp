// Start-up of the real program: from the moment the process is started to the moment
// its window shows painted on a private X server. The program is started again and
// again; the screen's centre, where the centred window's result box lies, is read
// until it shows the box's own colour.
//   startup-bench [RUNS]
// QT_SCALE_FACTOR, when set, is handed to the program (not used by the bench itself),
// so the start-up at a screen scale of 2 can be set beside that at 1.
#include <signal.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/x_session.h"

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// The result box's background, 0xFEFBF8.
bool IsBoxColour(QRgb c)
{
    return std::abs(qRed(c) - 248) <= 2 && std::abs(qGreen(c) - 251) <= 2 && std::abs(qBlue(c) - 254) <= 2;
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = argc > 1 ? std::atoi(argv[1]) : 15;
    quillet::e2e::EnsureRuntimeDir();
    quillet::e2e::XServer x;
    if (!x.Started()) {
        std::fprintf(stderr, "startup-bench: %s\n", x.Error().c_str());
        return 2;
    }
    const char* scaleEnv = std::getenv("QT_SCALE_FACTOR");
    const std::string scale = scaleEnv ? scaleEnv : "";
    unsetenv("QT_SCALE_FACTOR");
    setenv("DISPLAY", x.Display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    unsetenv("WAYLAND_DISPLAY");
    QGuiApplication app(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    const QPoint centre = screen->geometry().center();

    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "DISPLAY=" + x.Display(), "LANG=C.UTF-8"};
    if (const char* home = std::getenv("HOME"))
        env.push_back(std::string("HOME=") + home);
    if (const char* rt = std::getenv("XDG_RUNTIME_DIR"))
        env.push_back(std::string("XDG_RUNTIME_DIR=") + rt);
    if (!scale.empty())
        env.push_back("QT_SCALE_FACTOR=" + scale);

    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        pid_t pid = quillet::e2e::Spawn({QUILLET_BINARY}, env);
        if (pid < 0) {
            std::fprintf(stderr, "startup-bench: cannot start %s\n", QUILLET_BINARY);
            return 1;
        }
        bool painted = false;
        while (Clock::now() - start < 10s) {
            QImage pixel = screen->grabWindow(0, centre.x(), centre.y(), 1, 1).toImage();
            if (!pixel.isNull() && IsBoxColour(pixel.pixel(0, 0))) {
                painted = true;
                break;
            }
        }
        double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        kill(pid, SIGTERM);
        if (!quillet::e2e::WaitExit(pid, 5s))
            quillet::e2e::KillAndReap(pid);
        if (!painted) {
            std::fprintf(stderr, "startup-bench: run %d: no painted window after 10 s\n", i + 1);
            return 1;
        }
        ms.push_back(elapsed);
        // The screen is black again before the next run starts.
        while (Clock::now() - start < 20s) {
            QImage pixel = screen->grabWindow(0, centre.x(), centre.y(), 1, 1).toImage();
            if (!pixel.isNull() && !IsBoxColour(pixel.pixel(0, 0)))
                break;
            std::this_thread::sleep_for(5ms);
        }
    }
    std::sort(ms.begin(), ms.end());
    std::printf("process start to first painted window%s%s, %d runs: median %.1f ms, min %.1f ms, max %.1f ms "
                "(goal: under 150 ms)\n",
                scale.empty() ? "" : " at scale ", scale.c_str(), runs, ms[ms.size() / 2], ms.front(), ms.back());
    return 0;
}
