/*
 * Paints rounded tiles that hold a symbol, a letter or a provider's mark, and wraps the painting
 * in widgets. The functions in Tiles draw into any painter and rectangle, so widgets and menu
 * pixmaps share one look. A Tile keeps a size and a callback and calls it at each paint; its
 * subclasses choose the function and supply its arguments. Tiles::paintEngineTile() and
 * Tiles::paintProviderTile() pass the work on to the simpler tiles where those suffice.
 */
#include "ui/Tiles.h"
#include "ui/PaletteColors.h"

#include "platform/ApplicationDirectory.h"
#include "ui/AccessibilityHidden.h"
#include "ui/Fonts.h"
#include "ui/SymbolImage.h"
#include "ui/ThemeColor.h"
#include "ui/ThemePalette.h"

#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace scrivlet {

namespace Tiles {

// In proportion to the size, so tiles keep their shape at any scale: 40 gives a radius of 10.8.
double cornerRadius(double size)
{
    return 0.27 * size;
}

namespace {

QPainterPath tileShape(const QRectF& rect)
{
    QPainterPath path;
    // The shorter side sets the radius, so the corners still fit in a rectangle that isn't square.
    const double radius = cornerRadius(std::min(rect.width(), rect.height()));
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// Leaves its font and pen set on the painter, so callers wrap it in save() and restore().
void paintCentredText(
    QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const QColor& color)
{
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text);
}

} // namespace

void paintIconTile(QPainter& painter, const QRectF& rect, const QString& symbol, const QString& colorHex)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = colorFromHex(colorHex);
    QColor top = color;
    // The top is 85% opaque and lets the background through, which gives the tile its slight
    // gradient; the bottom is solid.
    top.setAlphaF(0.85f);
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, color);
    painter.fillPath(tileShape(rect), gradient);
    // In a tile 40 wide the symbol gets a centred box of 20.
    const double side = 0.5 * rect.width();
    SymbolImage::paint(
        painter, QRectF(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side), symbol, Qt::white);
    painter.restore();
}

void paintLetterTile(QPainter& painter, const QRectF& rect, const QString& letter, const QString& colorHex)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(tileShape(rect), colorFromHex(colorHex));
    paintCentredText(painter, rect, letter, systemFont(0.5 * rect.width(), QFont::Bold), Qt::white);
    painter.restore();
}

// Without a logo the result is a plain letter tile in the provider's colour. With one, the logo's
// background, scale and tint apply: a scale of 0.6 in a tile 40 wide gives a mark of 24 and a font
// size of 21.6.
void paintProviderTile(QPainter& painter, const QRectF& rect, const std::optional<ProviderLogo>& logo,
    const QString& letter, const QString& colorHex)
{
    if (!logo) {
        paintLetterTile(painter, rect, letter, colorHex);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = tileShape(rect);
    painter.fillPath(shape, colorFromHex(logo->backgroundHex));
    // No logo artwork ships on this platform: the mark is the provider's letter, sized like the
    // logo would be, in the logo's tint (the provider's colour when the logo has its own colours,
    // which stands out on their light backgrounds).
    const double markSide = logo->scale * rect.width();
    const QRectF mark(rect.center().x() - markSide / 2, rect.center().y() - markSide / 2, markSide, markSide);
    const QColor tint = colorFromHex(logo->tintHex.value_or(colorHex));
    paintCentredText(painter, mark, letter, systemFont(0.9 * markSide, QFont::Bold), tint);
    // The hairline edge, stroked inside the shape.
    QColor edge = PaletteColors::ink();
    edge.setAlphaF(0.12f);
    painter.setPen(QPen(edge, 0.5));
    painter.setBrush(Qt::NoBrush);
    // Half the width of the 0.5 pen is taken off each side, so the outer edge of the stroke meets
    // the edge of the tile.
    painter.drawPath(tileShape(rect.adjusted(0.25, 0.25, -0.25, -0.25)));
    painter.restore();
}

// On-device engines share one fixed symbol and colour whatever the description says; local ones
// share a symbol but keep their own colour.
void paintEngineTile(QPainter& painter, const QRectF& rect, const EngineDescription& description)
{
    switch (description.kind) {
    case EngineDescription::Kind::Local:
        paintIconTile(painter, rect, QString::fromLatin1(localModelSymbol), description.colorHex);
        return;
    case EngineDescription::Kind::OnDevice:
        paintIconTile(painter, rect, QString::fromLatin1(onDeviceSymbol), QString::fromLatin1(onDeviceColorHex));
        return;
    case EngineDescription::Kind::Cloud:
    case EngineDescription::Kind::SelfHosted:
        paintProviderTile(painter, rect, description.logo, description.letter, description.colorHex);
        return;
    }
}

} // namespace Tiles

Tile::Tile(double size, Painter painter, QWidget* parent)
    : QWidget(parent)
    , m_size(size)
    , m_painter(std::move(painter))
{
    // sizeHint() reads m_size, which the initialiser list has already set. Called from this
    // constructor, it is Tile's own version that runs, not an override in a subclass.
    setFixedSize(sizeHint());
    hideFromAccessibility(this);
}

QSize Tile::sizeHint() const
{
    // Rounded up so that a fractional tile isn't cut off: 28.5 gives a widget of 29, painted over
    // 28.5.
    const int side = int(std::ceil(m_size));
    return {side, side};
}

void Tile::paintEvent(QPaintEvent*)
{
    if (!m_painter)
        return;
    QPainter painter(this);
    m_painter(painter, QRectF(0, 0, m_size, m_size));
}

// The base gets an empty painter first, because the real one reads members that don't exist until
// the base is built. It reads them at each paint, so setIcon() has only to store new values and
// ask for a repaint.
IconTile::IconTile(QString symbol, QString colorHex, double size, QWidget* parent)
    : Tile(size, {}, parent)
    , m_symbol(std::move(symbol))
    , m_colorHex(std::move(colorHex))
{
    setPainter(
        [this](QPainter& painter, const QRectF& rect) { Tiles::paintIconTile(painter, rect, m_symbol, m_colorHex); });
}

void IconTile::setIcon(const QString& symbol, const QString& colorHex)
{
    if (symbol == m_symbol && colorHex == m_colorHex)
        return;
    m_symbol = symbol;
    m_colorHex = colorHex;
    update();
}

// The callback owns its letter and colour, so they stay fixed for the life of the tile.
LetterTile::LetterTile(QString letter, QString colorHex, double size, QWidget* parent)
    : Tile(
        size,
        [letter = std::move(letter), colorHex = std::move(colorHex)](
            QPainter& painter, const QRectF& rect) { Tiles::paintLetterTile(painter, rect, letter, colorHex); },
        parent)
{ }

ProviderTile::ProviderTile(
    std::optional<ProviderLogo> logo, QString letter, QString colorHex, double size, QWidget* parent)
    : Tile(
        size,
        [logo = std::move(logo), letter = std::move(letter), colorHex = std::move(colorHex)](
            QPainter& painter, const QRectF& rect) { Tiles::paintProviderTile(painter, rect, logo, letter, colorHex); },
        parent)
{ }

std::optional<QPixmap> ProviderTile::menuImage(const ProviderDefinition& provider, double size)
{
    // Main thread only, like every menu.
    static QHash<QString, QPixmap> cache;
    // The size is rounded to one decimal, so 18 and 18.04 share the entry ending in "-18.0".
    const QString key = provider.id + QLatin1Char('-') + QString::number(size, 'f', 1);
    const auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double scale = screen ? screen->devicePixelRatio() : 2.0;
    // Device pixels, rounded up: 17 at a scale of 1.25 is 21.25 and becomes 22.
    const QSize pixels(int(std::ceil(size * scale)), int(std::ceil(size * scale)));
    // A size of zero or less ends here. Failures aren't cached, so the next call tries again.
    if (pixels.isEmpty())
        return std::nullopt;
    QPixmap image(pixels);
    if (image.isNull())
        return std::nullopt;
    // Set before the painter is opened, so that the tile is painted in logical units and still
    // fills the device pixels.
    image.setDevicePixelRatio(scale);
    // A new pixmap's contents are undefined, and the tile leaves its corners unpainted.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    Tiles::paintProviderTile(painter, QRectF(0, 0, size, size), provider.logo, provider.letter, provider.colorHex);
    // Painting has to end before the pixmap is shared with the cache and the caller.
    painter.end();
    cache.insert(key, image);
    return image;
}

EngineTile::EngineTile(EngineDescription description, double size, QWidget* parent)
    : Tile(size, {}, parent)
    , m_description(std::move(description))
{
    setPainter([this](QPainter& painter, const QRectF& rect) { Tiles::paintEngineTile(painter, rect, m_description); });
}

// The directory is held by reference and must outlive the tile. The icon is asked for at each
// paint, so a repaint picks up a changed answer; without an icon a grey placeholder tile is drawn.
AppIcon::AppIcon(QString desktopEntryId, double size, ApplicationDirectory& directory, QWidget* parent)
    : Tile(
        size,
        [desktopEntryId = std::move(desktopEntryId), &directory](QPainter& painter, const QRectF& rect) {
            const std::optional<QIcon> icon = directory.icon(desktopEntryId);
            if (!icon) {
                Tiles::paintIconTile(painter, rect, QStringLiteral("app.dashed"), QStringLiteral("8E99A5"));
                return;
            }
            const double scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
            const QPixmap pixmap = icon->pixmap(rect.size().toSize(), scale);
            // The source is the whole pixmap in device pixels, so an icon smaller than requested
            // is stretched to fill the tile.
            painter.drawPixmap(rect, pixmap, QRectF(pixmap.rect()));
        },
        parent)
{ }

} // namespace scrivlet
