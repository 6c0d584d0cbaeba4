// The program names itself to the desktop by its launcher entry: the desktop file name
// of the application object is what a Wayland compositor receives as the window's app
// id, and the desktop finds the entry, and through it the icon, by that name.
#include <QtGui/QGuiApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> EntryLines(const std::filesystem::path& file)
{
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace

TEST(DesktopEntry, ApplicationIsNamedByTheEntryThatLaunchesItAndCarriesItsIcon)
{
    const std::string id = QGuiApplication::desktopFileName().toStdString();
    ASSERT_EQ(id, "org.quillet.Quillet");

    const auto entry = std::filesystem::path(QUILLET_DESKTOP_DIR) / (id + ".desktop");
    const auto lines = EntryLines(entry);
    ASSERT_FALSE(lines.empty()) << entry << " is missing or empty";
    EXPECT_TRUE(Has(lines, "Icon=" + id));
    EXPECT_TRUE(Has(lines, "Exec=quillet %F"));
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(QUILLET_DESKTOP_DIR) /
                                                 (id + ".metainfo.xml")));
}
