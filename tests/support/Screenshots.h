#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace scrivlet::testing {

// The folder screenshots go to: $SCRIVLET_SCREENSHOTS, else /tmp/scrivlet-screenshots (made on
// first use).
QString screenshotFolder();

// Draws `widget` (a window, or a view inside a Themed root) into <folder>/<name>.png and returns
// the file's path; empty when it could not be written.
QString writeScreenshot(QWidget& widget, const QString& name);

// The same in the light and in the dark look (<name>-light.png, <name>-dark.png), the shared
// theme's appearance mode put back afterwards; returns both paths.
QStringList writeLightAndDarkScreenshots(QWidget& widget, const QString& name);

} // namespace scrivlet::testing
