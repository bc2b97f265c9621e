/*
 * Checks the palettes and the theme that selects among them. The theme combines a palette id, an
 * appearance mode and what the desktop reports, and palette colours resolve against that state.
 * Most tests drive the shared theme through a fake desktop that is replaced before every test,
 * while the preferences test builds a theme of its own. Colours mixed from an accent are compared
 * with a small tolerance, the fixed ones exactly.
 */
#include "core/UserDefaults.h"
#include "model/Preferences.h"
#include "platform/fake/FakeDesktopAppearance.h"
#include "ui/Theme.h"
#include "ui/ThemePalette.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace scrivlet;

namespace {

bool nearlyEqual(const QColor& color, double red, double green, double blue)
{
    const auto close = [](double first, double second) { return std::abs(first - second) < 0.002; };
    return close(color.redF(), red) && close(color.greenF(), green) && close(color.blueF(), blue);
}

} // namespace

class TestThemePalette : public QObject
{
    Q_OBJECT

private:
    // Borrowed: the shared theme owns the fake, and the pointer is good only until the next init()
    // hands over another.
    FakeDesktopAppearance* m_desktop = nullptr;

private slots:
    // Qt Test runs this before each test function and each data row. The shared theme outlives
    // them, so id, mode and desktop must all be put back here or one test's settings would leak
    // into the next.
    void init()
    {
        auto desktop = std::make_unique<FakeDesktopAppearance>();
        // Taken before the move, which leaves the unique_ptr empty.
        m_desktop = desktop.get();
        Theme::shared().setDesktopAppearance(std::move(desktop));
        Theme::shared().setThemeID(QStringLiteral("sky"));
        Theme::shared().setAppearanceMode(AppearanceMode::System);
    }

    void paletteLookupIsExact_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::newRow("ocean") << "ocean"
                               << "Ocean";
        QTest::newRow("system") << "system"
                                << "Linux";
        // Ids are matched by case and without trimming, and whatever does not match gets the Sky
        // palette.
        QTest::newRow("capital letter") << "Ocean"
                                        << "Sky";
        QTest::newRow("leading space") << " ocean"
                                       << "Sky";
        QTest::newRow("empty") << ""
                               << "Sky";
        QTest::newRow("unknown") << "neon"
                                 << "Sky";
    }

    void paletteLookupIsExact()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QCOMPARE(ThemePalettes::withID(id).name, name);
        // The theme keeps the id as given and the fallback happens at lookup, so an unknown id
        // gives the Sky palette while themeID() still returns that id.
        Theme::shared().setThemeID(id);
        QCOMPARE(ThemePalettes::current().name, name);
        // An unknown id is not rewritten.
        QCOMPARE(Theme::shared().themeID(), id);
    }

    void ninePalettesInTheirOrder()
    {
        QStringList ids;
        for (const ThemePalette& palette : ThemePalettes::all())
            ids.append(palette.id);
        // The list comparison is sensitive to order, so moving a palette fails here as much as
        // adding or removing one.
        QCOMPARE(
            ids, QStringList({"sky", "ocean", "lavender", "rose", "sunset", "paper", "mint", "graphite", "system"}));
    }

    void fixedPalettesHaveOneSkyAndTwoValuesElsewhere()
    {
        const ThemePalette& sunset = ThemePalettes::sunset();
        // The sky colour is the same in both looks, while the accent below has a separate value
        // for each.
        QCOMPARE(sunset.sky.resolved(Appearance::Dark, {}), QColor(0xF7, 0xB5, 0x8A));
        QCOMPARE(sunset.sky.resolved(Appearance::Light, {}), QColor(0xF7, 0xB5, 0x8A));
        QCOMPARE(sunset.accent.resolved(Appearance::Dark, {}), QColor(0xF0, 0x8C, 0x5A));
        QCOMPARE(sunset.accent.resolved(Appearance::Light, {}), QColor(0xE0, 0x70, 0x3A));
        QCOMPARE(ThemePalettes::paper().card.resolved(Appearance::Light, {}), QColor(0xFF, 0xFD, 0xF8));
        QCOMPARE(ThemePalettes::mint().heroBottom.resolved(Appearance::Dark, {}), QColor(0x16, 0x38, 0x2D));
    }

    void systemPaletteTakesGraphitesSurfaces()
    {
        const ThemePalette& system = ThemePalettes::system();
        const ThemePalette& graphite = ThemePalettes::graphite();
        QCOMPARE(system.ink, graphite.ink);
        QCOMPARE(system.muted, graphite.muted);
        QCOMPARE(system.line, graphite.line);
        QCOMPARE(system.paper, graphite.paper);
        QCOMPARE(system.card, graphite.card);
        QCOMPARE(system.footer, graphite.footer);
        QCOMPARE(system.heroTop, graphite.heroTop);
    }

    void systemPaletteFollowsTheAccent()
    {
        const ThemePalette& system = ThemePalettes::system();
        const QColor accent = QColor::fromRgbF(0.0f, 0.5f, 1.0f);
        for (const Appearance appearance : {Appearance::Dark, Appearance::Light}) {
            // Sky is the accent mixed with 40 % white in both looks: the green channel is 0.6 ×
            // 0.5 + 0.4 = 0.7.
            QVERIFY(nearlyEqual(system.sky.resolved(appearance, accent), 0.4, 0.7, 1.0));
            QVERIFY(nearlyEqual(system.accent.resolved(appearance, accent), 0.0, 0.5, 1.0));
        }
        // The dark look lightens the accent with 45 % white, 0.55 × 0.5 + 0.45 = 0.725; the light
        // look darkens it instead, 0.7 × 0.5 = 0.35.
        QVERIFY(nearlyEqual(system.deep.resolved(Appearance::Dark, accent), 0.45, 0.725, 1.0));
        QVERIFY(nearlyEqual(system.deep.resolved(Appearance::Light, accent), 0.0, 0.35, 0.7));
        // Towards graphite's dark card: 0.38 × accent + 0.62 × 25272B.
        QVERIFY(nearlyEqual(system.insertionBackground.resolved(Appearance::Dark, accent), 0.62 * 0x25 / 255.0,
            0.38 * 0.5 + 0.62 * 0x27 / 255.0, 0.38 + 0.62 * 0x2B / 255.0));
    }

    void withoutADesktopAccentTheBlueStandsIn()
    {
        const ThemePalette& system = ThemePalettes::system();
        // An invalid QColor means that the desktop names no accent.
        QCOMPARE(system.accent.resolved(Appearance::Light, QColor()), QColor(0x2F, 0x8F, 0xDB));
        QVERIFY(nearlyEqual(system.sky.resolved(Appearance::Light, QColor()), 0.6 * 0x2F / 255.0 + 0.4,
            0.6 * 0x8F / 255.0 + 0.4, 0.6 * 0xDB / 255.0 + 0.4));

        // Through the shared theme: the desktop names an accent, then takes it back.
        Theme::shared().setThemeID(QStringLiteral("system"));
        m_desktop->setAccentColor(QColor(0xE0, 0x1B, 0x24));
        // Without arguments, resolved() takes the look and the accent from the shared theme, so a
        // desktop change shows at the next call.
        QCOMPARE(ThemePalettes::current().accent.resolved(), QColor(0xE0, 0x1B, 0x24));
        m_desktop->setAccentColor(std::nullopt);
        QCOMPARE(ThemePalettes::current().accent.resolved(), QColor(0x2F, 0x8F, 0xDB));
    }

    void heroGradientRunsTopToBottom()
    {
        Theme::shared().setAppearanceMode(AppearanceMode::Light);
        const QLinearGradient gradient = ThemePalettes::heroGradient(QRectF(0, 0, 100, 200));
        QCOMPARE(gradient.start(), QPointF(0, 0));
        // The end point keeps x at 0 although the rectangle is 100 wide, which makes the gradient
        // purely vertical.
        QCOMPARE(gradient.finalStop(), QPointF(0, 200));
        QCOMPARE(gradient.stops().first().second, QColor(0xF2, 0xFA, 0xFF));
        QCOMPARE(gradient.stops().last().second, QColor(0xCF, 0xEA, 0xFB));
    }

    void theLookFollowsTheModeThenTheDesktop()
    {
        Theme& theme = Theme::shared();
        QCOMPARE(theme.appearance(), Appearance::Light); // no preference
        m_desktop->setColorScheme(DesktopAppearance::ColorScheme::PreferDark);
        QCOMPARE(theme.appearance(), Appearance::Dark);
        QCOMPARE(ThemePalettes::current().ink.resolved(), QColor(0xE6, 0xED, 0xF4));
        theme.setAppearanceMode(AppearanceMode::Light);
        QCOMPARE(theme.appearance(), Appearance::Light);
        QCOMPARE(ThemePalettes::current().ink.resolved(), QColor(0x1E, 0x2A, 0x38));
        // The mode is pinned before the desktop changes its preference, to show that an explicit
        // mode wins in this direction too.
        theme.setAppearanceMode(AppearanceMode::Dark);
        m_desktop->setColorScheme(DesktopAppearance::ColorScheme::PreferLight);
        QCOMPARE(theme.appearance(), Appearance::Dark);
    }

    void theThemeNotifiesOnlyRealChanges()
    {
        Theme& theme = Theme::shared();
        QSignalSpy changes(&theme, &Theme::changed);
        // init() has already set these two values, so setting them again must stay silent.
        theme.setThemeID(QStringLiteral("sky"));
        theme.setAppearanceMode(AppearanceMode::System);
        QCOMPARE(changes.count(), 0);

        theme.setThemeID(QStringLiteral("rose"));
        QCOMPARE(changes.count(), 1);
        // The look was light already, as this desktop has no preference, yet the change of mode
        // alone still counts.
        theme.setAppearanceMode(AppearanceMode::Light);
        QCOMPARE(changes.count(), 2);
        // The desktop turning dark changes nothing while the mode says light...
        m_desktop->setColorScheme(DesktopAppearance::ColorScheme::PreferDark);
        QCOMPARE(changes.count(), 2);
        // ...but its accent colour always counts.
        m_desktop->setAccentColor(QColor(Qt::red));
        QCOMPARE(changes.count(), 3);
        // The dark preference that was ignored under the light mode was kept, so it takes effect
        // now, with a single signal.
        theme.setAppearanceMode(AppearanceMode::System);
        QCOMPARE(changes.count(), 4);
        QCOMPARE(theme.appearance(), Appearance::Dark);
    }

    void theThemeFollowsThePreferences()
    {
        QTemporaryDir folder;
        // The file does not exist yet in the fresh folder, so the preferences start from their
        // defaults.
        UserDefaults defaults(folder.filePath(QStringLiteral("defaults.json")));
        Preferences preferences(defaults);
        // A separate theme keeps these preferences away from the shared one. Declared last, it is
        // destroyed before the preferences it follows.
        Theme theme(std::make_unique<FakeDesktopAppearance>());
        theme.follow(preferences);
        QCOMPARE(theme.themeID(), QStringLiteral("sky"));
        QCOMPARE(theme.appearanceMode(), AppearanceMode::System);

        QSignalSpy changes(&theme, &Theme::changed);
        preferences.setThemeID(QStringLiteral("mint"));
        QCOMPARE(theme.themeID(), QStringLiteral("mint"));
        preferences.setAppearanceMode(AppearanceMode::Dark);
        QCOMPARE(theme.appearance(), Appearance::Dark);
        // A preference that has nothing to do with the look must not signal, so the count stays at
        // the two changes above.
        preferences.setPlaySound(true);
        QCOMPARE(changes.count(), 2);
    }
};

QTEST_MAIN(TestThemePalette)
#include "test_theme_palette.moc"
