// Where the keyboard's focus is in the settings window must show: the sidebar's rows, the
// providers list, the model browser's rows, the shortcut recorder and the creativity slider mark
// it in a colour that stands out at least 3:1 from what it is drawn over, in every palette, light
// and dark, with any desktop accent.
#include "engines/ModelListing.h"
#include "engines/ProviderCatalog.h"
#include "settings/SettingsScene.h"
#include "settings/common/ShortcutRecorder.h"
#include "settings/providers/ModelBrowserRow.h"
#include "settings/providers/ProviderListRow.h"
#include "settings/window/SettingsWindow.h"
#include "support/FocusMarks.h"
#include "ui/ThemedStyle.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QSlider>
#include <QTest>

using namespace scrivlet;
using namespace scrivlet::testing;

class TestSettingsFocusMarks : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { test::resetLook(); }

    void controlsShowTheirFocus_data()
    {
        test::addFocusRows({QStringLiteral("sidebar row"), QStringLiteral("provider row"), QStringLiteral("model row"),
            QStringLiteral("shortcut recorder"), QStringLiteral("slider")});
    }

    // Drawn, not only chosen: the pixels the focus changes stand out from what they show without
    // it, along a good part of the mark.
    void controlsShowTheirFocus()
    {
        QFETCH(QString, control);
        QFETCH(test::Look, look);
        test::applyLook(look);
        const ThemePalette palette = ThemePalettes::current();
        SettingsScene scene;
        const auto style = std::make_unique<ThemedStyle>();
        test::FocusStage stage;
        auto* layout = new QHBoxLayout(&stage.root);
        layout->setContentsMargins(8, 8, 8, 8);
        stage.ground = palette.card.resolved();
        if (control == QLatin1String("sidebar row")) {
            auto* view = new SettingsWindow(scene.context);
            layout->addWidget(view);
            stage.root.resize(900, 540);
            stage.ground = palette.paper.resolved();
            for (QAbstractButton* row : view->findChildren<QAbstractButton*>()) {
                if (row->accessibleName() == QLatin1String("Appearance"))
                    stage.focused = row;
            }
            QVERIFY(stage.focused);
        } else if (control == QLatin1String("provider row")) {
            stage.focused = new ProviderListRow(providerCatalog().constFirst());
        } else if (control == QLatin1String("model row")) {
            stage.focused = new ModelBrowserRow(
                RemoteModel {.id = QStringLiteral("gpt-4.1-mini"), .name = QStringLiteral("GPT-4.1 mini")}, false);
        } else if (control == QLatin1String("shortcut recorder")) {
            stage.focused = new ShortcutRecorder(scene.recording, QStringLiteral("Record shortcut"),
                [](const KeyCombo&) -> std::optional<QString> { return std::nullopt; });
        } else {
            auto* slider = new QSlider(Qt::Horizontal);
            slider->setStyle(style.get());
            slider->setMinimumWidth(200);
            stage.focused = slider;
        }
        if (!stage.focused->parentWidget())
            layout->addWidget(stage.focused);
        const int count = stage.standingOut();
        QVERIFY2(count >= 24, qPrintable(QString::number(count)));
    }
};

QTEST_MAIN(TestSettingsFocusMarks)
#include "test_settings_focus_marks.moc"
