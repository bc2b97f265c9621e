// Where the keyboard's focus is must show: every focus mark (the rings of radio marks, switches,
// segments and buttons, the window's ring round links) stands out by at least 3:1 from what it is
// drawn over, in every palette, light and dark, with any desktop accent.
#include "support/FocusMarks.h"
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

using test::FocusStage;

class TestFocusMarks : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { test::resetLook(); }

    void theFocusColourStandsOutFromEveryGround_data()
    {
        QTest::addColumn<test::Look>("look");
        for (const auto& [name, look] : test::focusLooks())
            QTest::newRow(qPrintable(name)) << look;
    }

    // Computed from the palette's own colours: the paper, the cards, the footer bars and the
    // shaded side columns.
    void theFocusColourStandsOutFromEveryGround()
    {
        QFETCH(test::Look, look);
        test::applyLook(look);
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
        test::addFocusRows({QStringLiteral("radio"), QStringLiteral("switch"), QStringLiteral("segment"),
            QStringLiteral("button"), QStringLiteral("prominent button"), QStringLiteral("link")});
    }

    // Drawn, not only chosen: the pixels the focus changes stand out from what they show without
    // it, along a good part of the mark.
    void controlsShowTheirFocus()
    {
        QFETCH(QString, control);
        QFETCH(test::Look, look);
        test::applyLook(look);
        const ThemePalette palette = ThemePalettes::current();
        FocusStage stage;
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
