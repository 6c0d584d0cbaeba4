// Compares the pictures make-pictures draws with the committed ones, as pictures rather
// than as bytes. Qt's raster engine rounds anti-aliased and premultiplied pixels through
// different code paths on different processors, so the same drawing can come out a unit
// or two apart in a channel from one machine to the next. What must not change is
// everything else: which pictures there are, how many frames each holds, their file
// format, sizes and pixel formats, and every pixel beyond that rounding.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace pictures {

// How far apart two pixels may be in any channel, alpha included, compared
// premultiplied: a pixel that is nearly transparent shows almost nothing of its colour,
// so its colour may differ as much as it likes once multiplied by its alpha.
constexpr int kChannelTolerance = 2;

// What differs between `made` and `committed`, one line each: empty when they match.
// A file that decodes as no picture must match byte for byte.
QStringList CompareFiles(const QString& made, const QString& committed, int tolerance = kChannelTolerance);

// Every file under `madeDir` (sub-folders included) against the file of the same
// relative name under `committedDir`. Files only in `committedDir` are not looked at.
// Finding no file under `madeDir` is itself a difference.
QStringList CompareFolders(const QString& madeDir, const QString& committedDir, int tolerance = kChannelTolerance);

}  // namespace pictures
