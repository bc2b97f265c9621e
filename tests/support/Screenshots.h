#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace scrivlet::testing {

// Pictures are for people to look at, not checks: they are taken only when $SCRIVLET_SCREENSHOTS
// names a folder for them (scripts/screenshots.sh sets it); `make test` takes none.
bool takingScreenshots();

// The folder screenshots go to: $SCRIVLET_SCREENSHOTS (made on first use); empty when none are
// taken.
QString screenshotFolder();

// Draws `widget` (a window, or a view inside a Themed root) into <folder>/<name>.png and returns
// the file's path; nothing, and empty, when no pictures are taken or it could not be written.
QString writeScreenshot(QWidget& widget, const QString& name);

// The same in the light and in the dark look (<name>-light.png, <name>-dark.png), the shared
// theme's appearance mode put back afterwards; returns the paths written.
QStringList writeLightAndDarkScreenshots(QWidget& widget, const QString& name);

} // namespace scrivlet::testing

// The first line of a slot that only takes pictures: skipped unless pictures are wanted.
#define SCRIVLET_PICTURES_ONLY()                                                                                       \
    do {                                                                                                               \
        if (!scrivlet::testing::takingScreenshots())                                                                   \
            QSKIP("pictures only: scripts/screenshots.sh takes them");                                                 \
    } while (false)
