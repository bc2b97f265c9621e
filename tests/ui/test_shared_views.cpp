/*
 * Checks small shared widgets and the theming around them: tooltips, pop-ups, keycaps, diff text,
 * tiles, pills and routes. The tests compare sizes, accessible names, palettes and pixels of
 * rendered images. They share one Theme object, which is put back to the same light look before
 * each test. The helpers at the top find formats in a document, render a widget to an image and
 * measure contrast between colours.
 */
#include "platform/fake/FakeDesktopAppearance.h"
#include "support/Screenshots.h"
#include "ui/DiffText.h"
#include "ui/Keycaps.h"
#include "ui/Pill.h"
#include "ui/PlainText.h"
#include "ui/RouteView.h"
#include "ui/SemanticColors.h"
#include "ui/Theme.h"
#include "ui/ThemeFollowers.h"
#include "ui/ThemePalette.h"
#include "ui/ThemedQPalette.h"
#include "ui/ThemedStyle.h"
#include "ui/Tiles.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSlider>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolTip>

#include <cmath>

using namespace scrivlet;

namespace {

// The segments are only compared, never used to build the result. A mismatch logs a warning and
// the diff is returned all the same, so it is the caller's own checks that fail a test.
TextDiff diffOf(std::initializer_list<TextDiff::Segment> segments, const QString& oldText, const QString& newText)
{
    // Built from two texts so that it is a real diff; the segments document what it holds.
    TextDiff diff(oldText, newText);
    const QList<TextDiff::Segment> expected(segments);
    if (diff.segments() != expected)
        qWarning() << "unexpected segments for" << oldText << "→" << newText;
    return diff;
}

// The format of the run that holds `text` in the document, and whether one was found.
std::optional<QTextCharFormat> formatOf(const QTextDocument& document, const QString& text)
{
    // A fragment is a run of characters with one format, so a text that spans two formats is not
    // found. The first run that contains the text wins.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            if (fragment.fragment().text().contains(text))
                return fragment.fragment().charFormat();
        }
    }
    return std::nullopt;
}

// Equal within the rounding of a gradient.
bool closeTo(QRgb pixel, const QColor& expected)
{
    // Building a QColor from a QRgb drops the alpha, so only red, green and blue are compared,
    // each within 2 of 255.
    const QColor actual(pixel);
    return std::abs(actual.red() - expected.red()) <= 2 && std::abs(actual.green() - expected.green()) <= 2
        && std::abs(actual.blue() - expected.blue()) <= 2;
}

QImage rendered(QWidget& widget)
{
    // An unshown widget has no layout to size it, so it takes its size hint before it is grabbed.
    // Callers read pixels at fixed positions in widget units, which match the image at a device
    // pixel ratio of 1.
    widget.resize(widget.sizeHint());
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// The WCAG contrast ratio of two opaque colours.
double contrast(const QColor& first, const QColor& second)
{
    // Each channel is made linear before weighting. The weights add up to 1, so black gives 0 and
    // white gives 1. Alpha is not read: a translucent colour has to go through blend first.
    const auto luminance = [](const QColor& color) {
        const auto channel
            = [](double value) { return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
    };
    const double a = luminance(first);
    const double b = luminance(second);
    // The lighter colour goes on top, so the order of the arguments does not matter. Equal colours
    // give 1, white and black give 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// `top`, with its alpha, laid over an opaque `ground`.
QColor blend(const QColor& top, const QColor& ground)
{
    // Each channel is a weighted mean: black at alpha 0.5 over white gives 0.5. The result is
    // opaque, as contrast needs it.
    const double alpha = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * alpha + ground.redF() * (1 - alpha)),
        float(top.greenF() * alpha + ground.greenF() * (1 - alpha)),
        float(top.blueF() * alpha + ground.blueF() * (1 - alpha)));
}

} // namespace

class TestSharedViews : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and each data row, so a look changed by one test
    // does not reach the next.
    void init()
    {
        Theme::shared().setDesktopAppearance(std::make_unique<FakeDesktopAppearance>());
        Theme::shared().setThemeID(QStringLiteral("sky"));
        Theme::shared().setAppearanceMode(AppearanceMode::Light);
    }

    // Laid out as Qt lays out a tooltip (a word-wrapped rich-text label): a short text on one
    // line, a long one in a column, markup shown as it is.
    void toolTipsWrapOnlyLongTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("oneLine");
        QTest::newRow("short") << QStringLiteral("Switch this action off to hide it everywhere") << true;
        QTest::newRow("markup") << QStringLiteral("<b>bold</b> & <i>x</i>") << true;
        QTest::newRow("long")
            << QStringLiteral("Remember that I write in British English and prefer short sentences. ").repeated(3)
            << false;
        // Short enough for one line, but the line break has to survive as a second one.
        QTest::newRow("line break") << QStringLiteral("• first memory\n• second memory") << false;
    }

    void toolTipsWrapOnlyLongTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, oneLine);
        QLabel tip(plainToolTip(text));
        // Qt wraps a tooltip only when its text looks like rich text, so the label has to follow
        // the same test or its height would mean nothing.
        tip.setWordWrap(Qt::mightBeRichText(tip.text()));
        const int lineHeight = tip.fontMetrics().height();
        // Reading the tip back as HTML must give the characters as typed, which fails if a tag
        // such as <b> is not escaped. Both sides are trimmed because the long text ends in a space
        // that HTML need not keep.
        QTextDocument document;
        document.setHtml(tip.text());
        QCOMPARE(document.toPlainText().trimmed(), text.trimmed());
        if (oneLine) {
            // Less than two line heights rather than exactly one, which leaves room for the
            // label's margins.
            QVERIFY(tip.sizeHint().height() < 2 * lineHeight);
        } else {
            QVERIFY(tip.sizeHint().height() >= 2 * lineHeight);
            // The 20 is slack around the wrapping width.
            QVERIFY(tip.sizeHint().width() <= wrappedToolTipWidth + 20);
        }
    }

    // Tooltips take the look's colours rather than Qt's pale yellow, and change with the look.
    void toolTipsFollowTheLook()
    {
        keepApplicationThemed();
        auto anchor = std::make_unique<QLabel>(QStringLiteral("anchor"));
        anchor->show();
        // Dark comes first because init leaves the theme light, so both rounds are real changes of
        // look.
        for (const AppearanceMode mode : {AppearanceMode::Dark, AppearanceMode::Light}) {
            Theme::shared().setAppearanceMode(mode);
            // Worked out after the mode is set, since it is built from the palette of the current
            // look.
            const QPalette expected = themedQPalette(ThemePalettes::current());
            // Read with no turn of the event loop in between, so the tooltip palette has to change
            // within setAppearanceMode itself.
            QCOMPARE(QToolTip::palette().color(QPalette::ToolTipBase), expected.color(QPalette::ToolTipBase));
            QCOMPARE(QToolTip::palette().color(QPalette::ToolTipText), expected.color(QPalette::ToolTipText));

            QToolTip::showText(anchor->mapToGlobal(QPoint(4, 4)),
                plainToolTip(QStringLiteral("Remember that I write in British English and prefer short sentences. ")
                                 .repeated(2)),
                anchor.get());
            const auto shownTip = [] {
                // Qt's tooltip window is a private class, so it is found by its class name among
                // the top-level widgets. A hidden one left from before does not count.
                for (QWidget* widget : QApplication::topLevelWidgets()) {
                    if (widget->inherits("QTipLabel") && widget->isVisible())
                        return qobject_cast<QLabel*>(widget);
                }
                // The cast gives both returns the type QLabel*, which the lambda needs to deduce
                // its result. Null means no tip is visible yet, and the caller tries again.
                return static_cast<QLabel*>(nullptr);
            };
            QTRY_VERIFY(shownTip());
            QLabel* tip = shownTip();
            QCOMPARE(tip->palette().color(QPalette::ToolTipBase), expected.color(QPalette::ToolTipBase));
            scrivlet::testing::writeScreenshot(
                *tip, mode == AppearanceMode::Dark ? QStringLiteral("tooltip-dark") : QStringLiteral("tooltip-light"));
            QToolTip::hideText();
        }
    }

    // Windows Qt opens by itself (a combo box's list, a context menu) take the look's colours,
    // the list's highlight in the accent rather than Qt's blue; scroll bars and sliders are drawn
    // by the program's style, their thumb and handle standing out from what is behind them.
    void popUpsAndStockControlsFollowTheLook()
    {
        keepApplicationThemed();
        // The pixel checks below are about this style's drawing, so it has to be in place first.
        QVERIFY(qobject_cast<ThemedStyle*>(QApplication::style()));
        QComboBox combo;
        combo.addItems({QStringLiteral("One"), QStringLiteral("Two")});
        combo.show();
        QMenu menu;
        menu.addAction(QStringLiteral("Duplicate"));
        for (const AppearanceMode mode : {AppearanceMode::Dark, AppearanceMode::Light}) {
            Theme::shared().setAppearanceMode(mode);
            const QPalette expected = themedQPalette(ThemePalettes::current());
            // The application passes a new palette on to its widgets on a later turn.
            QTRY_COMPARE(combo.palette().color(QPalette::Base), expected.color(QPalette::Base));
            combo.showPopup();
            QAbstractItemView* list = combo.view();
            // The list may open on a later turn of the event loop, so its visibility is polled.
            QTRY_VERIFY(list->isVisible());
            // The menu is never opened; its palette alone is compared.
            for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Text, QPalette::Highlight}) {
                QCOMPARE(list->palette().color(role), expected.color(role));
                QCOMPARE(menu.palette().color(role), expected.color(role));
            }
            combo.hidePopup();

            // The thumb against the ground behind the bar, and the slider's handle against the page.
            const QColor paper = expected.color(QPalette::Window);
            // The thumb's colour can be translucent, so it is laid over the page colour before its
            // contrast is measured.
            QVERIFY(contrast(blend(ThemedStyle::scrollThumbColor(false), paper), paper) >= 2.0);
            QSlider slider(Qt::Horizontal);
            slider.setPalette(expected);
            slider.resize(160, 24);
            QImage image(slider.size(), QImage::Format_ARGB32);
            // A new QImage holds undefined pixels. Filling it with the page colour gives the
            // slider its ground.
            image.fill(paper);
            // DrawChildren without DrawWindowBackground keeps the slider from painting its own
            // background over the filled one.
            slider.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            // The best contrast along the middle row, y = 12 of 24, counts, so the test need not
            // know where on that row the handle sits.
            double best = 0;
            for (int x = 0; x < image.width(); ++x)
                best = std::max(best, contrast(image.pixelColor(x, image.height() / 2), paper));
            QVERIFY2(best >= 3.0, qPrintable(QString::number(best)));
        }
        // Leaves the shared theme following the desktop; init sets it to light again before the
        // next test.
        Theme::shared().setAppearanceMode(AppearanceMode::System);
    }

    void keycapsHaveOneCapPerEntry()
    {
        const QStringList keys {QStringLiteral("Ctrl"), QStringLiteral("K"), QStringLiteral("K")};
        Keycaps caps(keys, Keycaps::Size::Small);
        QCOMPARE(caps.accessibleName(), QStringLiteral("Ctrl K K"));

        // capRects is static, so the layout can be checked without a widget and then against the
        // widget's size hint.
        const QList<QRectF> small = Keycaps::capRects(keys, Keycaps::Size::Small);
        QCOMPARE(small.size(), 3);
        // A one-letter cap is its minimum text frame of 16 × 17 plus 3 on each side; caps sit 2 apart.
        QCOMPARE(small[1].width(), 16.0 + 2 * 3);
        // A font taller than 17 raises the cap to its own height, rounded up, so the letters are
        // not cut off.
        QCOMPARE(small[1].height(), std::max(17.0, std::ceil(QFontMetricsF(caps.font()).height())));
        QCOMPARE(small[1].left(), small[0].right() + 2);
        QCOMPARE(small[2].left(), small[1].right() + 2);
        // Four letters need more than the minimum frame, so this cap grows with its text.
        QVERIFY(small[0].width() > small[1].width());
        // The row leaves room for the cap's shadow, one point down.
        QCOMPARE(caps.sizeHint(), QSize(int(std::ceil(small[2].right())), int(small[2].height()) + 1));

        // Large caps have a frame 46 wide and 10 on each side, so 66 × 46, and sit 6 apart.
        const QList<QRectF> large = Keycaps::capRects({QStringLiteral("K"), QStringLiteral("K")}, Keycaps::Size::Large);
        QCOMPARE(large[0].size(), QSizeF(46 + 2 * 10, 46));
        QCOMPARE(large[1].left(), large[0].right() + 6);
    }

    void emptyKeycapsDrawNothing()
    {
        Keycaps caps({}, Keycaps::Size::Large);
        // With no caps even the extra point for the shadow is left out.
        QCOMPARE(caps.sizeHint(), QSize(0, 0));
        QCOMPARE(caps.accessibleName(), QString());
    }

    void diffTextReadsOnlyTheNewText_data()
    {
        QTest::addColumn<bool>("showDeletions");
        QTest::newRow("deletions hidden") << false;
        QTest::newRow("deletions shown") << true;
    }

    void diffTextReadsOnlyTheNewText()
    {
        QFETCH(bool, showDeletions);
        // The diff works on whole words: "has" and "have" share their first letters, yet one is
        // deleted and the other inserted as a whole. The tags in the text are there to show that
        // they are not read as markup.
        const TextDiff diff
            = diffOf({{TextDiff::Kind::Equal, QStringLiteral("I ")}, {TextDiff::Kind::Deleted, QStringLiteral("has")},
                         {TextDiff::Kind::Inserted, QStringLiteral("have")},
                         {TextDiff::Kind::Equal, QStringLiteral(" a <b>cat</b>")}},
                QStringLiteral("I has a <b>cat</b>"), QStringLiteral("I have a <b>cat</b>"));

        DiffText view(diff, showDeletions, 14);
        // Both rows expect the same spoken text, so deletions stay out of it even when they are
        // visible.
        QCOMPARE(DiffText::accessibilityText(diff), QStringLiteral("I have a <b>cat</b>"));
        QCOMPARE(view.accessibleName(), QStringLiteral("I have a <b>cat</b>"));
        // Plain text: the markup is shown as typed.
        QCOMPARE(view.toPlainText(),
            showDeletions ? QStringLiteral("I hashave a <b>cat</b>") : QStringLiteral("I have a <b>cat</b>"));
        QVERIFY(view.textInteractionFlags().testFlag(Qt::TextSelectableByMouse));

        const ThemePalette palette = ThemePalettes::current();
        // The lookup relies on the inserted word being a run of its own, with a format unlike the
        // text around it.
        const std::optional<QTextCharFormat> inserted = formatOf(*view.document(), QStringLiteral("have"));
        QVERIFY(inserted);
        QCOMPARE(inserted->foreground().color(), palette.insertionText.resolved());
        QCOMPARE(inserted->background().color(), palette.insertionBackground.resolved());
        const std::optional<QTextCharFormat> deleted = formatOf(*view.document(), QStringLiteral("has"));
        // With deletions hidden, "has" must be missing from the document, not merely styled away.
        QCOMPARE(deleted.has_value(), showDeletions);
        if (deleted) {
            QVERIFY(deleted->fontStrikeOut());
            QCOMPARE(deleted->foreground().color(), SemanticColors::dangerText.resolved());
        }
    }

    void diffTextHighlightsInsertedSpaces()
    {
        // The two texts differ by a single space, which has no ink of its own: only a background
        // can show it.
        const TextDiff diff(QStringLiteral("onetwo"), QStringLiteral("one two"));
        QTextDocument document;
        // Writes into a bare document, with no view involved. Deletions are off, so the plain text
        // is just the new text.
        DiffText::write(document, diff, false, 13);
        QCOMPARE(document.toPlainText(), QStringLiteral("one two"));
        bool highlighted = false;
        // The text has no line break, so the first block holds all of it.
        for (auto fragment = document.begin().begin(); !fragment.atEnd(); ++fragment) {
            if (fragment.fragment().charFormat().background().style() != Qt::NoBrush)
                highlighted = true;
        }
        QVERIFY(highlighted);
    }

    void diffTextFollowsTheWidth()
    {
        // With an empty old text everything is inserted. 60 × 5 = 300 characters do not fit on one
        // line at either width, so both heights come from wrapping.
        const TextDiff diff(QString(), QStringLiteral("word ").repeated(60));
        DiffText view(diff, false, 13);
        QVERIFY(view.hasHeightForWidth());
        QVERIFY(view.heightForWidth(120) > view.heightForWidth(600));
    }

    void tilesAreSquaresWithTheirCornerRule()
    {
        QCOMPARE(Tiles::cornerRadius(40), 10.8);
        IconTile icon(QStringLiteral("cpu"), QStringLiteral("3FB38A"), 40);
        QCOMPARE(icon.size(), QSize(40, 40));
        QCOMPARE(icon.sizeHint(), QSize(40, 40));
        // The tile is decoration: its accessible state is invisible, so that screen readers pass
        // over it.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&icon);
        QVERIFY(accessible);
        QVERIFY(accessible->state().invisible);
    }

    void onDeviceEngineTileIsAlwaysGray()
    {
        EngineDescription description;
        description.kind = EngineDescription::Kind::OnDevice;
        // Red must not appear in the result: for an on-device engine the kind decides the colour,
        // not this field.
        description.colorHex = QStringLiteral("FF0000");
        EngineTile tile(description, 40);
        const QImage image = rendered(tile);
        // Near the bottom edge, away from the symbol: the tile's colour at full opacity.
        QVERIFY(closeTo(image.pixel(20, 37), QColor(0x8E, 0x99, 0xA5)));
    }

    void providerWithoutLogoIsItsLetterTile()
    {
        // Without a logo the tile falls back to the letter on the provider's colour.
        ProviderTile tile(std::nullopt, QStringLiteral("G"), QStringLiteral("336699"), 32);
        const QImage image = rendered(tile);
        // The pixel lies near the left edge, halfway down the 32-high tile and clear of the
        // letter. The ground is one flat colour, so the match is exact, unlike the gradient of the
        // engine tile.
        QCOMPARE(QColor(image.pixel(3, 16)).rgb(), QColor(0x33, 0x66, 0x99).rgb());

        ProviderLogo logo {
            QStringLiteral("Provider-anthropic"), QStringLiteral("D97757"), QStringLiteral("141413"), 0.56};
        // The logo's own colour, D97757, is expected here, not the CC7B5C passed for the letter
        // tile.
        ProviderTile withLogo(logo, QStringLiteral("A"), QStringLiteral("CC7B5C"), 32);
        QCOMPARE(QColor(rendered(withLogo).pixel(3, 16)).rgb(), QColor(0xD9, 0x77, 0x57).rgb());
    }

    void menuImagesAreKeptPerProviderAndSize()
    {
        ProviderDefinition provider;
        provider.id = QStringLiteral("groq");
        provider.letter = QStringLiteral("G");
        provider.colorHex = QStringLiteral("F55036");
        const std::optional<QPixmap> first = ProviderTile::menuImage(provider, 16);
        QVERIFY(first);
        // Only the colour changes, not the id or size, so the second call has to return the image
        // made first. A changed colour therefore does not show up in an image already kept.
        provider.colorHex = QStringLiteral("000000");
        const std::optional<QPixmap> again = ProviderTile::menuImage(provider, 16);
        QVERIFY(again);
        // Equal cache keys mean that both pixmaps share the same image data, which equal pixels
        // alone would not prove.
        QCOMPARE(again->cacheKey(), first->cacheKey());
        const std::optional<QPixmap> larger = ProviderTile::menuImage(provider, 24);
        QVERIFY(larger);
        QVERIFY(larger->cacheKey() != first->cacheKey());
    }

    void pillPartsAddToItsWidth()
    {
        const QSizeF text = Pill::idealSize(QStringLiteral("On"), false, std::nullopt);
        const QSizeF dotted = Pill::idealSize(QStringLiteral("On"), true, std::nullopt);
        // The text is the same in both pills, so its font-dependent width cancels out and the
        // dot's share is exactly 6 + 4 = 10.
        QCOMPARE(dotted.width(), text.width() + 6 + 4);
        Pill pill(QStringLiteral("<i>Default</i>"), PillStyle::Green, true);
        // The tags stay in the name as typed, so a label is never read as markup.
        QCOMPARE(pill.accessibleName(), QStringLiteral("<i>Default</i>"));
        // The ideal size is fractional; the hint is that size rounded to whole points.
        QCOMPARE(pill.sizeHint(), Pill::idealSize(QStringLiteral("<i>Default</i>"), true, std::nullopt).toSize());
        QCOMPARE(pillBackground(PillStyle::Accent), ThemePalettes::current().tintBackground);
        QCOMPARE(pillForeground(PillStyle::Orange), SemanticColors::warningText);
    }

    void routeEndsWhereTheTextGoes_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<bool>("onDevice");
        QTest::addColumn<QString>("symbol");
        // A public host on purpose of the flag: on device wins, whatever the destination says.
        QTest::newRow("on device") << "api.openai.com" << true << "cpu";
        QTest::newRow("local host with port") << "localhost:11434" << false << "server.rack";
        // Host names compare without regard to case, and the port takes no part.
        QTest::newRow("upper case") << "LocalHost:8080" << false << "server.rack";
        // The ending alone marks this name as local; there is no port and no "localhost" in it.
        QTest::newRow(".local name") << "studio.local" << false << "server.rack";
        QTest::newRow("loopback") << "127.0.0.1:1234" << false << "server.rack";
        QTest::newRow("public host") << "api.openai.com" << false << "cloud";
    }

    void routeEndsWhereTheTextGoes()
    {
        QFETCH(QString, destination);
        QFETCH(bool, onDevice);
        QFETCH(QString, symbol);
        QCOMPARE(RouteView::endSymbol(destination, onDevice), symbol);
        RouteView route(destination, onDevice);
        // The destination is read out exactly as given, with its port and its upper-case letters.
        // On device it is not mentioned at all.
        QCOMPARE(route.accessibleName(),
            onDevice ? QStringLiteral("Your text stays on this computer")
                     : QStringLiteral("Your text goes from your computer straight to ") + destination);
        QCOMPARE(RouteView::endTitle(destination, onDevice),
            onDevice ? QStringLiteral("Stays on this computer") : destination);
    }
};

// Widgets, styles and tooltips need a full QApplication, which this macro creates.
QTEST_MAIN(TestSharedViews)
#include "test_shared_views.moc"
