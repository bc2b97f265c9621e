// Where the keyboard's focus is in the settings window must show: the sidebar's rows, the actions
// and providers lists (the selected row too, by a ring apart from its plate), the model browser's
// rows, the shortcut recorder, the creativity slider, the icon grid, the colour swatches, pop-up
// buttons and the text fields on cards mark it in a colour that stands out at least 3:1 from what
// it is drawn over, in every palette, light and dark, with any desktop accent.
#include "engines/ModelListing.h"
#include "engines/ProviderCatalog.h"
#include "model/WritingAction.h"
#include "settings/SettingsScene.h"
#include "settings/actions/ActionEditor.h"
#include "settings/actions/ActionListRow.h"
#include "settings/actions/ActionsPane.h"
#include "settings/actions/ColorSwatches.h"
#include "settings/actions/SymbolGrid.h"
#include "settings/common/EnginePicker.h"
#include "settings/common/ShortcutRecorder.h"
#include "settings/providers/ModelBrowserRow.h"
#include "settings/providers/ProviderListRow.h"
#include "settings/window/SettingsWindow.h"
#include "settings/window/SidebarHelpBar.h"
#include "support/FocusMarks.h"
#include "support/Screenshots.h"
#include "ui/CardTextEdit.h"
#include "ui/FocusRing.h"
#include "ui/ThemedStyle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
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
        test::addFocusRows({QStringLiteral("sidebar row"), QStringLiteral("selected sidebar row"),
            QStringLiteral("action row"), QStringLiteral("selected action row"), QStringLiteral("provider row"),
            QStringLiteral("selected provider row"), QStringLiteral("model row"), QStringLiteral("shortcut recorder"),
            QStringLiteral("slider"), QStringLiteral("chosen icon"), QStringLiteral("icon"),
            QStringLiteral("chosen swatch"), QStringLiteral("pop-up"), QStringLiteral("card text field"),
            QStringLiteral("help bar button")});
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
        if (control == QLatin1String("help bar button")) {
            auto* view = new SettingsWindow(scene.context);
            layout->addWidget(view);
            stage.root.resize(900, 540);
            stage.ground = palette.paper.resolved();
            stage.focused = view->helpBar()->supportButton();
        } else if (control.endsWith(QLatin1String("sidebar row"))) {
            // The pane shown, General, has the lit row.
            scene.navigation.setPane(SettingsPane::General);
            auto* view = new SettingsWindow(scene.context);
            layout->addWidget(view);
            stage.root.resize(900, 540);
            stage.ground = palette.paper.resolved();
            const QString name = control.startsWith(QLatin1String("selected")) ? QStringLiteral("General")
                                                                               : QStringLiteral("Appearance");
            for (QAbstractButton* row : view->findChildren<QAbstractButton*>()) {
                if (row->accessibleName() == name && !view->paneView()->isAncestorOf(row))
                    stage.focused = row;
            }
            QVERIFY(stage.focused);
            QCOMPARE(static_cast<QAbstractButton*>(stage.focused)->isChecked(), name == QLatin1String("General"));
        } else if (control.endsWith(QLatin1String("action row"))) {
            stage.focused = new ActionListRow(
                WritingAction::builtIns().constFirst(), control.startsWith(QLatin1String("selected")));
            stage.ground = palette.paper.resolved();
        } else if (control.endsWith(QLatin1String("provider row"))) {
            auto* row = new ProviderListRow(providerCatalog().constFirst());
            row->setFacts(
                providerCatalog().constFirst(), control.startsWith(QLatin1String("selected")), false, std::nullopt);
            stage.focused = row;
        } else if (control == QLatin1String("model row")) {
            stage.focused = new ModelBrowserRow(
                RemoteModel {.id = QStringLiteral("gpt-4.1-mini"), .name = QStringLiteral("GPT-4.1 mini")}, false);
        } else if (control == QLatin1String("shortcut recorder")) {
            stage.focused = new ShortcutRecorder(scene.recording, QStringLiteral("Record shortcut"),
                [](const KeyCombo&) -> std::optional<QString> { return std::nullopt; });
        } else if (control.endsWith(QLatin1String("icon"))) {
            const QStringList symbols {QStringLiteral("sparkles"), QStringLiteral("pencil"), QStringLiteral("globe")};
            auto* grid = new SymbolGrid(symbols, [](const QString& symbol) { return symbol; });
            grid->setSelection(symbols.first(), QStringLiteral("FF9500"));
            layout->addWidget(grid);
            stage.focused = grid->buttons().at(control.startsWith(QLatin1String("chosen")) ? 0 : 1);
            new FocusRing(&stage.root);
        } else if (control == QLatin1String("chosen swatch")) {
            auto* swatches = new ColorSwatches({QStringLiteral("FF9500"), QStringLiteral("34C759")});
            swatches->setSelection(QStringLiteral("FF9500"));
            layout->addWidget(swatches);
            stage.focused = swatches->buttons().constFirst();
            new FocusRing(&stage.root);
        } else if (control == QLatin1String("pop-up")) {
            auto* picker = new QComboBox();
            picker->setStyle(style.get());
            picker->addItems({QStringLiteral("Default model"), QStringLiteral("gpt-4.1-mini — OpenAI")});
            stage.focused = picker;
            new FocusRing(&stage.root);
        } else if (control == QLatin1String("card text field")) {
            stage.focused = new CardTextEdit(QStringLiteral("Instructions"), 13, 96);
            new FocusRing(&stage.root);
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

    // The Actions pane with the keyboard on the selected row, a chosen icon, the chosen colour, a
    // pop-up button and the instructions, in the light and the dark look.
    void picturesOfTheFocusMarks()
    {
        SCRIVLET_PICTURES_ONLY();
        SettingsScene scene;
        scene.navigation.setPane(SettingsPane::Actions);
        auto* view = new SettingsWindow(scene.context);
        const std::unique_ptr<Themed> window = SettingsScene::window(view, QSize(980, 900));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        auto* pane = qobject_cast<ActionsPane*>(view->paneView());
        QVERIFY(pane);
        ActionEditor* editor = pane->editor();
        QAbstractButton* chosenIcon = nullptr;
        for (QAbstractButton* button : editor->symbolGrid()->buttons()) {
            if (button->isChecked())
                chosenIcon = button;
        }
        QAbstractButton* chosenColor = nullptr;
        for (QAbstractButton* button : editor->colorSwatches()->buttons()) {
            if (button->isChecked())
                chosenColor = button;
        }
        const QList<std::pair<QString, QWidget*>> focused {
            {QStringLiteral("selected-row"), static_cast<QWidget*>(pane->rows().constFirst())},
            {QStringLiteral("icon"), static_cast<QWidget*>(chosenIcon)},
            {QStringLiteral("swatch"), static_cast<QWidget*>(chosenColor)},
            {QStringLiteral("pop-up"), static_cast<QWidget*>(editor->modelPicker())},
            {QStringLiteral("text-field"), static_cast<QWidget*>(editor->instructionsField())},
        };
        for (const auto& [name, widget] : focused) {
            QVERIFY2(widget, qPrintable(name));
            widget->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            writeLightAndDarkScreenshots(*window, QStringLiteral("focus-mark-actions-") + name);
        }
    }
};

QTEST_MAIN(TestSettingsFocusMarks)
#include "test_settings_focus_marks.moc"
