/*
 * Puts the current theme's Qt palette on one widget or on the whole application at once, then
 * again on each Theme::changed.
 */
#include "ui/ThemeFollowers.h"

#include "ui/Theme.h"
#include "ui/ThemePalette.h"
#include "ui/ThemedQPalette.h"
#include "ui/ThemedStyle.h"

#include <QApplication>
#include <QToolTip>
#include <QWidget>

namespace scrivlet {

void keepThemed(QWidget& widget)
{
    const auto apply = [target = &widget] { target->setPalette(themedQPalette(ThemePalettes::current())); };
    apply();
    // With the widget as context, Qt drops the connection when the widget is destroyed, so
    // `target` never dangles.
    QObject::connect(&Theme::shared(), &Theme::changed, &widget, apply);
}

void keepApplicationThemed()
{
    static bool following = false;
    const auto apply = [] {
        const QPalette colors = themedQPalette(ThemePalettes::current());
        QApplication::setPalette(colors);
        QToolTip::setPalette(colors);
    };
    if (!following)
        QApplication::setStyle(new ThemedStyle);
    apply();
    // Later calls just apply the palettes again; a second connection would double the work of each
    // change.
    if (following)
        return;
    following = true;
    QObject::connect(&Theme::shared(), &Theme::changed, &Theme::shared(), apply);
}

} // namespace scrivlet
