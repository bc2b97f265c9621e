#include "ui/ThemeFollowers.h"

#include "ui/Theme.h"
#include "ui/ThemePalette.h"
#include "ui/ThemedQPalette.h"

#include <QToolTip>
#include <QWidget>

namespace scrivlet {

void keepThemed(QWidget& widget)
{
    const auto apply = [target = &widget] { target->setPalette(themedQPalette(ThemePalettes::current())); };
    apply();
    QObject::connect(&Theme::shared(), &Theme::changed, &widget, apply);
}

void keepToolTipsThemed()
{
    static bool following = false;
    const auto apply = [] { QToolTip::setPalette(themedQPalette(ThemePalettes::current())); };
    apply();
    if (following)
        return;
    following = true;
    QObject::connect(&Theme::shared(), &Theme::changed, &Theme::shared(), apply);
}

} // namespace scrivlet
