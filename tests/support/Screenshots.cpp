/*
 * Saves pictures of widgets as PNG files, but only while SCRIVLET_SCREENSHOTS is non-empty;
 * otherwise the functions return empty results before touching the disk or the theme. The
 * light-and-dark variant calls the single-picture one twice and switches the shared theme in
 * between.
 */
#include "Screenshots.h"

#include "ui/Theme.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace scrivlet::testing {

bool takingScreenshots()
{
    return !qEnvironmentVariableIsEmpty("SCRIVLET_SCREENSHOTS");
}

QString screenshotFolder()
{
    if (!takingScreenshots())
        return {};
    const QString folder = qEnvironmentVariable("SCRIVLET_SCREENSHOTS");
    QDir().mkpath(folder);
    return folder;
}

QString writeScreenshot(QWidget& widget, const QString& name)
{
    if (!takingScreenshots())
        return {};
    // Layouts settle and pending repaints run before the picture is taken.
    QApplication::processEvents();
    const QString path = QDir(screenshotFolder()).filePath(name + QStringLiteral(".png"));
    return widget.grab().save(path) ? path : QString();
}

QStringList writeLightAndDarkScreenshots(QWidget& widget, const QString& name)
{
    if (!takingScreenshots())
        return {};
    Theme& theme = Theme::shared();
    const AppearanceMode before = theme.appearanceMode();
    // A picture that could not be saved still adds an empty string, so the list has two entries
    // whenever pictures are on.
    QStringList paths;
    theme.setAppearanceMode(AppearanceMode::Light);
    paths.append(writeScreenshot(widget, name + QStringLiteral("-light")));
    theme.setAppearanceMode(AppearanceMode::Dark);
    paths.append(writeScreenshot(widget, name + QStringLiteral("-dark")));
    theme.setAppearanceMode(before);
    return paths;
}

} // namespace scrivlet::testing
