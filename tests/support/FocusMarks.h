#pragma once

// Measuring focus marks: the looks a mark has to show in (every palette, light and dark, and the
// desktop-following one with awkward accents) and a stage that counts the pixels the keyboard's
// focus on a control changes to a colour standing out at least 3:1 from what they showed before.
#include "platform/fake/FakeDesktopAppearance.h"
#include "ui/FocusColor.h"
#include "ui/Theme.h"
#include "ui/ThemePalette.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>

namespace scrivlet::test {

struct Look
{
    QString themeID;
    AppearanceMode mode;
    // The desktop's accent, for the palette that follows it; none: the desktop names none.
    std::optional<QColor> accent;
};

// Every fixed palette in both looks, and the desktop-following one with no accent, a pale one and
// white, which a focus mark in the accent itself would not show on in the light look.
inline QList<std::pair<QString, Look>> focusLooks()
{
    QList<std::pair<QString, Look>> all;
    for (const ThemePalette& palette : ThemePalettes::all()) {
        if (palette.id == QLatin1String("system"))
            continue;
        for (const AppearanceMode mode : {AppearanceMode::Light, AppearanceMode::Dark})
            all.append(
                {palette.id + (mode == AppearanceMode::Light ? QStringLiteral(" light") : QStringLiteral(" dark")),
                    {palette.id, mode, std::nullopt}});
    }
    const QList<std::pair<QString, std::optional<QColor>>> accents {
        {QStringLiteral("no accent"), std::nullopt},
        {QStringLiteral("pale yellow"), QColor(0xF8, 0xE4, 0x5C)},
        {QStringLiteral("white"), QColor(Qt::white)},
    };
    for (const auto& [name, accent] : accents) {
        for (const AppearanceMode mode : {AppearanceMode::Light, AppearanceMode::Dark})
            all.append({QStringLiteral("system, ") + name
                    + (mode == AppearanceMode::Light ? QStringLiteral(" light") : QStringLiteral(" dark")),
                {QStringLiteral("system"), mode, accent}});
    }
    return all;
}

// The rows of a table of `controls` in every look: the columns "control" and "look".
inline void addFocusRows(const QStringList& controls)
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<Look>("look");
    for (const QString& control : controls) {
        for (const auto& [name, look] : focusLooks())
            QTest::newRow(qPrintable(control + QStringLiteral(", ") + name)) << control << look;
    }
}

inline void applyLook(const Look& look)
{
    auto desktop = std::make_unique<FakeDesktopAppearance>();
    desktop->setAccentColor(look.accent);
    Theme::shared().setDesktopAppearance(std::move(desktop));
    Theme::shared().setThemeID(look.themeID);
    Theme::shared().setAppearanceMode(look.mode);
}

// Back to the look the other tests expect.
inline void resetLook()
{
    Theme::shared().setDesktopAppearance(std::make_unique<FakeDesktopAppearance>());
    Theme::shared().setThemeID(QStringLiteral("sky"));
    Theme::shared().setAppearanceMode(AppearanceMode::System);
}

// One control in a window of its own on the ground it sits on in the program, and what the
// keyboard's focus on it changes there.
struct FocusStage
{
    QWidget root;
    QWidget* focused = nullptr;
    QColor ground;

    QImage shot()
    {
        QImage image(root.size(), QImage::Format_ARGB32);
        image.fill(ground);
        root.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    // How many pixels the focus changes to a colour at least 3:1 from what they show without it.
    int standingOut()
    {
        // Away from the pointer: what a control shows under it is not its focus.
        root.move(200, 200);
        root.show();
        root.activateWindow();
        if (!QTest::qWaitForWindowActive(&root))
            return -1;
        focused->clearFocus();
        QApplication::processEvents();
        const QImage without = shot();
        focused->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        const QImage with = shot();
        int count = 0;
        for (int y = 0; y < with.height(); ++y) {
            for (int x = 0; x < with.width(); ++x) {
                if (contrastRatio(with.pixelColor(x, y), without.pixelColor(x, y)) >= focusMarkContrast)
                    ++count;
            }
        }
        return count;
    }
};

} // namespace scrivlet::test

Q_DECLARE_METATYPE(scrivlet::test::Look)
