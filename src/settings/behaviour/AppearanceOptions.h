#pragma once

#include "model/PreferenceChoices.h"
#include "ui/ThemePalette.h"

#include <QAbstractButton>

namespace scrivlet {

// One appearance mode to choose: a sketch of a window on a desktop, light, dark, or split between
// the two for Automatic, with the mode's name below; an accent ring while it is the stored mode.
class ModeOption : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ModeOption(AppearanceMode mode, QWidget* parent = nullptr);

    AppearanceMode mode() const { return m_mode; }
    // "Automatic", "Light", "Dark".
    static QString name(AppearanceMode mode);

    QSize sizeHint() const override;

    // A miniature desktop with one window, in the light or dark look whatever the program's.
    static void paintSketch(QPainter& painter, const QRectF& rect, bool dark);

protected:
    void nextCheckState() override { }
    void paintEvent(QPaintEvent* event) override;

private:
    AppearanceMode m_mode;
};

// One colour palette to choose: a miniature of the preview panel in the palette's own colours,
// its name and detail below, a check and an accent border while it is the stored theme.
class ThemeOption : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ThemeOption(ThemePalette palette, QWidget* parent = nullptr);

    const ThemePalette& themePalette() const { return m_palette; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void nextCheckState() override { }
    void paintEvent(QPaintEvent* event) override;

private:
    ThemePalette m_palette;
};

} // namespace scrivlet
