// Where the keyboard's focus is must show: every focus mark (the rings of radio marks, switches,
// segments and buttons, the window's ring round links) stands out by at least 3:1 from what it is
// drawn over, in every palette, light and dark, with any desktop accent.
#include "platform/fake/FakeDesktopAppearance.h"
#include "ui/AccentButton.h"
#include "ui/FocusColor.h"
#include "ui/FocusRing.h"
#include "ui/RadioMark.h"
#include "ui/SegmentedControl.h"
#include "ui/Switch.h"
#include "ui/Theme.h"
#include "ui/ThemePalette.h"
#include "welcome/LinkButton.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QTest>

#include <memory>

using namespace scrivlet;

namespace {

struct Look
{
    QString themeID;
    AppearanceMode mode;
    // The desktop's accent, for the palette that follows it; none: the desktop names none.
    std::optional<QColor> accent;
};

// Every fixed palette in both looks, and the desktop-following one with no accent, a pale one and
// white, which a focus mark in the accent itself would not show on in the light look.
QList<std::pair<QString, Look>> looks()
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

void apply(const Look& look)
{
    auto desktop = std::make_unique<FakeDesktopAppearance>();
    desktop->setAccentColor(look.accent);
    Theme::shared().setDesktopAppearance(std::move(desktop));
    Theme::shared().setThemeID(look.themeID);
    Theme::shared().setAppearanceMode(look.mode);
}

// One control in a window of its own on the ground it sits on in the program, and what the
// keyboard's focus on it changes there.
struct Stage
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
                if (contrastRatio(with.pixelColor(x, y), without.pixelColor(x, y)) >= 3.0)
                    ++count;
            }
        }
        return count;
    }
};

} // namespace

class TestFocusMarks : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        Theme::shared().setDesktopAppearance(std::make_unique<FakeDesktopAppearance>());
        Theme::shared().setThemeID(QStringLiteral("sky"));
        Theme::shared().setAppearanceMode(AppearanceMode::System);
    }

    void theFocusColourStandsOutFromEveryGround_data()
    {
        QTest::addColumn<QString>("themeID");
        QTest::addColumn<AppearanceMode>("mode");
        QTest::addColumn<std::optional<QColor>>("accent");
        for (const auto& [name, look] : looks())
            QTest::newRow(qPrintable(name)) << look.themeID << look.mode << look.accent;
    }

    // Computed from the palette's own colours: the paper, the cards, the footer bars and the
    // shaded side columns.
    void theFocusColourStandsOutFromEveryGround()
    {
        QFETCH(QString, themeID);
        QFETCH(AppearanceMode, mode);
        QFETCH(std::optional<QColor>, accent);
        apply({themeID, mode, accent});
        const ThemePalette palette = ThemePalettes::current();
        const Appearance appearance = Theme::shared().appearance();
        const QColor systemAccent = Theme::shared().systemAccent();
        const QColor mark = focusMarkColor();
        const QColor paper = palette.paper.resolved(appearance, systemAccent);
        const QColor ink = palette.ink.resolved(appearance, systemAccent);
        const QColor shaded = QColor::fromRgbF(float(paper.redF() + (ink.redF() - paper.redF()) * 0.05),
            float(paper.greenF() + (ink.greenF() - paper.greenF()) * 0.05),
            float(paper.blueF() + (ink.blueF() - paper.blueF()) * 0.05));
        for (const QColor& ground : {paper, palette.card.resolved(appearance, systemAccent),
                 palette.footer.resolved(appearance, systemAccent), shaded}) {
            QVERIFY2(contrastRatio(mark, ground) >= 3.0,
                qPrintable(
                    QStringLiteral("%1 on %2: %3").arg(mark.name(), ground.name()).arg(contrastRatio(mark, ground))));
        }
    }

    void controlsShowTheirFocus_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("themeID");
        QTest::addColumn<AppearanceMode>("mode");
        QTest::addColumn<std::optional<QColor>>("accent");
        for (const QString& control : {QStringLiteral("radio"), QStringLiteral("switch"), QStringLiteral("segment"),
                 QStringLiteral("button"), QStringLiteral("prominent button"), QStringLiteral("link")}) {
            for (const auto& [name, look] : looks())
                QTest::newRow(qPrintable(control + QStringLiteral(", ") + name))
                    << control << look.themeID << look.mode << look.accent;
        }
    }

    // Drawn, not only chosen: the pixels the focus changes stand out from what they show without
    // it, along a good part of the mark.
    void controlsShowTheirFocus()
    {
        QFETCH(QString, control);
        QFETCH(QString, themeID);
        QFETCH(AppearanceMode, mode);
        QFETCH(std::optional<QColor>, accent);
        apply({themeID, mode, accent});
        const ThemePalette palette = ThemePalettes::current();
        Stage stage;
        auto* layout = new QHBoxLayout(&stage.root);
        layout->setContentsMargins(8, 8, 8, 8);
        stage.ground = palette.paper.resolved();
        if (control == QLatin1String("radio")) {
            stage.focused = new RadioMark(QStringLiteral("Choice"));
            stage.ground = palette.card.resolved();
        } else if (control == QLatin1String("switch")) {
            stage.focused = new Switch(QStringLiteral("Setting"));
            stage.ground = palette.card.resolved();
        } else if (control == QLatin1String("segment")) {
            auto* segments = new SegmentedControl({QStringLiteral("One"), QStringLiteral("Two")});
            segments->setCurrentIndex(0);
            layout->addWidget(segments);
            stage.focused = segments->segment(1);
            stage.ground = palette.card.resolved();
        } else if (control == QLatin1String("button")) {
            stage.focused = new AccentButton(QStringLiteral("Cancel"), false);
        } else if (control == QLatin1String("prominent button")) {
            stage.focused = new AccentButton(QStringLiteral("Send"), true);
        } else {
            stage.focused = new LinkButton(QStringLiteral("Check for Updates"), 12);
            new FocusRing(&stage.root);
        }
        if (!stage.focused->parentWidget())
            layout->addWidget(stage.focused);
        const int count = stage.standingOut();
        QVERIFY2(count >= 24, qPrintable(QString::number(count)));
    }
};

QTEST_MAIN(TestFocusMarks)
#include "test_focus_marks.moc"
