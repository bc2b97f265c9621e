/*
 * Lets the user see and change the fix shortcut and set two options before going on. Shortcut and
 * preview changes go straight to the action store and the preferences, whose signals lead back to
 * refresh(), so the widgets show what was stored. The login choice is different: it lives in this
 * page until "Continue" applies it.
 */
#include "welcome/ShortcutStep.h"

#include "model/ActionStore.h"
#include "model/Preferences.h"
#include "settings/common/SettingsContext.h"
#include "settings/common/ShortcutRecorder.h"
#include "settings/common/ShortcutValidation.h"
#include "shell/AppState.h"
#include "ui/AccentButton.h"
#include "ui/Card.h"
#include "ui/CardRow.h"
#include "ui/Keycaps.h"
#include "ui/RowText.h"
#include "ui/Switch.h"
#include "welcome/GuideTexts.h"
#include "welcome/StepLayout.h"

#include <QVBoxLayout>

namespace scrivlet {

namespace {

const QString fixID = QStringLiteral("fix");

} // namespace

// The stores are passed on as references, so whatever they refer to must outlive the page that
// uses this bundle.
ShortcutStepServices ShortcutStepServices::of(SettingsContext& context)
{
    AppState& state = context.state;
    return ShortcutStepServices {
        state.actions(), state.prefs(), state.shortcutRecording(), context.shortcuts, context.beep, context.autostart};
}

// `services` is moved into m_services, so everything below, the lambdas included, reads the member
// and not the emptied parameter.
ShortcutStep::ShortcutStep(ShortcutStepServices services, std::function<void()> next, QWidget* parent)
    : GuideStep(parent)
    , m_services(std::move(services))
{
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    m_keycaps = new Keycaps({}, Keycaps::Size::Large);
    column->addWidget(m_keycaps, 0, Qt::AlignHCenter);

    m_recorder = new ShortcutRecorder(
        m_services.recording, QStringLiteral("Record a shortcut"), [this](const KeyCombo& combo) {
            return validateShortcut(combo, fixID, m_services.actions, m_services.prefs, m_services.shortcuts);
        });
    m_recorder->setBeep(m_services.beep);
    m_recorder->setAccessibleName(QStringLiteral("Fix shortcut"));
    // An empty combo is passed on too, for a shortcut that was removed. The keycaps are not
    // touched here; refresh() updates them when the store reports the change.
    connect(m_recorder, &ShortcutRecorder::comboEdited, this,
        [this](const std::optional<KeyCombo>& combo) { m_services.actions.setShortcut(combo, fixID); });
    column->addWidget(m_recorder, 0, Qt::AlignHCenter);

    auto* card = new Card();
    card->setFixedWidth(460);
    m_preview = new Switch(QStringLiteral("Show me a preview first"));
    // `clicked` comes from the user and not from setChecked(), so refresh() can set the switch
    // without writing the preference back.
    connect(m_preview, &QAbstractButton::clicked, this,
        [this](bool on) { m_services.prefs.setReplaceMode(on ? ReplaceMode::Preview : ReplaceMode::Instant); });
    auto* previewRow = new CardRow(true);
    previewRow->add(
        new RowText(QStringLiteral("Show me a preview first"), QStringLiteral("See every change, then press Return.")),
        1);
    previewRow->add(m_preview);
    card->addRow(previewRow);
    m_login = new Switch(QStringLiteral("Open at login"));
    // Only remembered here: leaving the page without "Continue" does not touch the autostart
    // entry.
    connect(m_login, &QAbstractButton::clicked, this, [this](bool on) { m_openAtLogin = on; });
    auto* loginRow = new CardRow(false);
    loginRow->add(new RowText(QStringLiteral("Open at login"), QStringLiteral("Always ready in the system tray.")), 1);
    loginRow->add(m_login);
    card->addRow(loginRow);
    column->addWidget(card, 0, Qt::AlignHCenter);

    auto* layout = new StepLayout(std::nullopt, QStringLiteral("Your shortcut"),
        QStringLiteral("Select some text in any app, then press it. You can record different keys, and give every "
                       "action its own."),
        content);
    m_continue = new AccentButton(QStringLiteral("Continue"), true);
    m_continue->setAccessibleName(m_continue->text());
    // Off is applied as well as on, so an entry made earlier can be switched off here. next()
    // comes last, after which nothing uses the page.
    connect(m_continue, &QAbstractButton::clicked, this, [this, next] {
        // Starting at login is a convenience: when the autostart entry cannot be written the guide
        // still goes on, and the General pane shows the switch as it really is.
        (void)m_services.autostart.setEnabled(m_openAtLogin);
        next();
    });
    layout->actions()->addWidget(m_continue);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(layout);

    refresh();
    connect(&m_services.actions, &ActionStore::actionsChanged, this, &ShortcutStep::refresh);
    // The replace mode is the one preference this page shows, so changes to others are ignored.
    connect(&m_services.prefs, &Preferences::changed, this, [this](Preferences::Setting setting) {
        if (setting == Preferences::Setting::ReplaceMode)
            refresh();
    });
}

QAbstractButton* ShortcutStep::primaryButton() const
{
    return m_continue;
}

// Without a shortcut the caps are emptied and hidden, and the recorder is given the empty value.
// The login switch is set from m_openAtLogin, which starts as true, so the page opens with it on.
void ShortcutStep::refresh()
{
    const std::optional<KeyCombo> shortcut = guideFixShortcut(m_services.actions);
    m_keycaps->setKeys(shortcut ? shortcut->displayParts() : QStringList());
    m_keycaps->setHidden(!shortcut);
    m_recorder->setCombo(shortcut);
    m_preview->setChecked(m_services.prefs.replaceMode() == ReplaceMode::Preview);
    m_login->setChecked(m_openAtLogin);
}

} // namespace scrivlet
