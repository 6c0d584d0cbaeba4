// pictures-compare DRAWN_DIR COMMITTED_DIR
// Every picture under DRAWN_DIR against the committed one of the same name under
// COMMITTED_DIR. Prints what differs and exits 1, or says how many match.
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>

#include <cstdio>

#include "tests/controls/pictures_compare.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);  // where the image format plug-ins (the icon's) are found
    if (argc != 3) {
        std::fprintf(stderr, "usage: pictures-compare DRAWN_DIR COMMITTED_DIR\n");
        return 2;
    }
    const QString drawn = QString::fromLocal8Bit(argv[1]);
    const QStringList problems = pictures::CompareFolders(drawn, QString::fromLocal8Bit(argv[2]));
    for (const QString& problem : problems)
        std::fprintf(stderr, "%s\n", qPrintable(problem));
    if (!problems.isEmpty()) {
        std::fprintf(stderr, "The committed pictures are not what make-pictures draws: "
                             "rerun it and commit the result.\n");
        return 1;
    }
    int count = 0;
    for (QDirIterator it(drawn, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext(); it.next())
        ++count;
    std::printf("%d pictures match\n", count);
    return 0;
}
