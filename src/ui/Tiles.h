#pragma once

#include "engines/EngineDescription.h"
#include "engines/ProviderDefinition.h"

#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

namespace scrivlet {

class ApplicationDirectory;

// The square tiles actions, models, providers and apps are shown with. Every tile is `size` by
// `size` with corners rounded by 0.27 × `size`, and is hidden from screen readers: the row it sits
// in carries the label. The painting functions serve views that draw their rows themselves.
namespace Tiles {

double cornerRadius(double size);

// The symbol in white at half the side, on the colour fading from 85 % opacity at the top to full
// opacity at the bottom.
void paintIconTile(QPainter& painter, const QRectF& rect, const QString& symbol, const QString& colorHex);
// The whole letter string in white, bold, at half the side, on the plain colour.
void paintLetterTile(QPainter& painter, const QRectF& rect, const QString& letter, const QString& colorHex);
// The provider's logo on its background with a hairline edge, or its letter tile without a logo.
void paintProviderTile(QPainter& painter, const QRectF& rect, const std::optional<ProviderLogo>& logo,
    const QString& letter, const QString& colorHex);
// A chip for a local model, the on-device model's tile in gray, or a provider's tile.
void paintEngineTile(QPainter& painter, const QRectF& rect, const EngineDescription& description);

// What an engine tile shows for an on-device model and for a local model.
inline constexpr const char* onDeviceSymbol = "apple.intelligence";
inline constexpr const char* onDeviceColorHex = "8E99A5";
inline constexpr const char* localModelSymbol = "cpu";

} // namespace Tiles

// A fixed-size square that paints one tile or picture.
class Tile : public QWidget
{
    Q_OBJECT

public:
    using Painter = std::function<void(QPainter&, const QRectF&)>;

    Tile(double size, Painter painter, QWidget* parent = nullptr);

    double side() const { return m_size; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // For tiles whose painter reads their own members, set once those exist.
    void setPainter(Painter painter) { m_painter = std::move(painter); }

private:
    double m_size;
    Painter m_painter;
};

class IconTile : public Tile
{
    Q_OBJECT

public:
    IconTile(QString symbol, QString colorHex, double size, QWidget* parent = nullptr);

    const QString& symbol() const { return m_symbol; }
    const QString& colorHex() const { return m_colorHex; }
    // Paints another symbol or colour from now on.
    void setIcon(const QString& symbol, const QString& colorHex);

private:
    QString m_symbol;
    QString m_colorHex;
};

class LetterTile : public Tile
{
    Q_OBJECT

public:
    LetterTile(QString letter, QString colorHex, double size, QWidget* parent = nullptr);
};

class ProviderTile : public Tile
{
    Q_OBJECT

public:
    ProviderTile(
        std::optional<ProviderLogo> logo, QString letter, QString colorHex, double size, QWidget* parent = nullptr);

    // The provider's tile as a picture for menus, at the primary screen's pixel ratio (2 without a
    // screen). Kept for the whole run under the provider's id and the size ("openai-16.0"): a later
    // change of the provider's look under the same id is not seen. None when drawing failed.
    static std::optional<QPixmap> menuImage(const ProviderDefinition& provider, double size);
};

class EngineTile : public Tile
{
    Q_OBJECT

public:
    EngineTile(EngineDescription description, double size, QWidget* parent = nullptr);

    const EngineDescription& description() const { return m_description; }

private:
    EngineDescription m_description;
};

// An installed app's own icon, or the "app.dashed" tile when the app is not installed. The icon
// is asked for each time the tile paints.
class AppIcon : public Tile
{
    Q_OBJECT

public:
    AppIcon(QString desktopEntryId, double size, ApplicationDirectory& directory, QWidget* parent = nullptr);
};

} // namespace scrivlet
