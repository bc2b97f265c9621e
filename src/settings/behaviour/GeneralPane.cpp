/*
 * Builds the general settings as cards and keeps them in step with the preferences and with
 * several services. Controls write on a user's click or pick only, and the services' signals lead
 * to refresh functions that read the stored state and set the controls from it. The card functions
 * create the widgets and the refresh functions fill them, so all cards must exist before the first
 * refresh. The model tile, the permission tile and the permission control are replaced at each
 * refresh, while the other widgets stay and change their contents.
 */
#include "settings/behaviour/GeneralPane.h"

#include "core/ServiceEndpoints.h"
#include "model/Preferences.h"
#include "settings/common/EnginePicker.h"
#include "settings/common/PaneLayout.h"
#include "settings/common/SettingsContext.h"
#include "shell/AccessibilityTexts.h"
#include "shell/AppState.h"
#include "shell/PermissionMonitor.h"
#include "shell/UpdateChecker.h"
#include "shell/WindowOpener.h"
#include "ui/AccentButton.h"
#include "ui/Card.h"
#include "ui/CardRow.h"
#include "ui/PaletteColors.h"
#include "ui/PaneHeader.h"
#include "ui/Pill.h"
#include "ui/RadioMark.h"
#include "ui/RowText.h"
#include "ui/SectionLabel.h"
#include "ui/SemanticColors.h"
#include "ui/Switch.h"
#include "ui/ThemePalette.h"
#include "ui/Tiles.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace scrivlet {

using PaletteColors::warningText;

namespace {

// Used both when the row is built and at each refresh, so the text always fits the stored method.
QString insertDetail(InsertMethod method)
{
    return method == InsertMethod::Paste
        ? QStringLiteral("Works in every app. Your clipboard is put back right after.")
        : QStringLiteral("Leaves the clipboard untouched where apps allow it, and pastes where they don’t.");
}

// A pop-up of fixed options, each standing for one case; only the user's choice writes.
template <typename Choice>
QComboBox* choicePicker(const QString& name, const QList<std::pair<QString, Choice>>& options,
    std::function<void(Choice)> write, QWidget* owner)
{
    auto* picker = new QComboBox();
    picker->setAccessibleName(name);
    picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The case travels as an int in the item's data and not as its position, so the options can be
    // put in another order without changing what is written.
    for (const auto& [text, choice] : options)
        picker->addItem(text, int(choice));
    // Qt emits activated for a pick by the user and not for setCurrentIndex, so selectChoice can
    // set the picker without writing the preference again.
    QObject::connect(picker, &QComboBox::activated, owner,
        [picker, write = std::move(write)](int index) { write(Choice(picker->itemData(index).toInt())); });
    return picker;
}

// Takes a replaced part out at once (its successor is shown at once too, see refreshPermission); it is deleted on a
// later turn, since the part may be the button whose click led here.
void discard(QWidget* widget)
{
    // Lets a refresh call this when there is no earlier part to replace.
    if (!widget)
        return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

// findData gives -1 for a value with no option, and index -1 leaves the picker without a
// selection.
void selectChoice(QComboBox* picker, int value)
{
    picker->setCurrentIndex(picker->findData(value));
}

// The text takes all the spare width, which keeps the control at the row's end at its own size.
// Without a control the row is text alone.
CardRow* row(bool divider, QWidget* text, QWidget* control = nullptr)
{
    auto* made = new CardRow(divider);
    made->add(text, 1);
    if (control)
        made->add(control, 0);
    return made;
}

} // namespace

GeneralServices GeneralServices::of(SettingsContext& context)
{
    AppState& state = context.state;
    // The app state goes in as a service of its own as well: the model row and its picker ask it
    // about engines.
    return GeneralServices {
        state.prefs(), state.permissions(), state.updates(), state, context.windows, context.autostart};
}

GeneralPane::GeneralPane(GeneralServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    QVBoxLayout* layout = makePaneLayout(this);
    layout->addWidget(
        new PaneHeader(QStringLiteral("General"), QStringLiteral("How Scrivlet behaves when you press a shortcut.")));
    // Adds the heading before its card, so the order of the calls below is the order on screen.
    const auto section = [layout](const QString& title, QWidget* card) {
        layout->addWidget(new SectionLabel(title));
        layout->addWidget(card);
    };
    section(QStringLiteral("When I press a shortcut"), behaviourCard());
    section(QStringLiteral("Putting text back"), insertCard());
    section(QStringLiteral("Default model"), modelCard());
    section(QStringLiteral("Startup"), startupCard());
    section(QStringLiteral("Permission"), permissionCard());
    section(QStringLiteral("Updates"), updatesCard());

    // Must come before refresh, which shows this remembered value and doesn't ask the autostart
    // service itself.
    m_openAtLogin = m_services.autostart.isEnabled();
    refresh();

    Preferences& prefs = m_services.prefs;
    // Any preference that changes refreshes the whole pane, including the controls that caused the
    // change.
    connect(&prefs, &Preferences::changed, this, [this](Preferences::Setting setting) {
        refresh();
        // A new default model is loaded ahead of the first fix, whoever chose it.
        if (setting == Preferences::Setting::DefaultEngine && isVisible())
            m_services.engines.preloadModel();
    });
    // An engine can become usable or stop being so while the stored choice stays the same, so the
    // model row listens for this as well as for preferences.
    connect(&m_services.engines, &AppState::enginesChanged, this, &GeneralPane::refreshModel);
    // Two signals, because the row's wording depends on two things: whether access is granted, and
    // whether it was switched on from here.
    connect(&m_services.permissions, &PermissionMonitor::trustedChanged, this, &GeneralPane::refreshPermission);
    connect(&m_services.permissions, &PermissionMonitor::switchedOn, this, &GeneralPane::refreshPermission);
}

QWidget* GeneralPane::behaviourCard()
{
    auto* card = new Card();
    Preferences& prefs = m_services.prefs;
    // Makes a mark that writes its mode when clicked. Which of the two is marked is decided in
    // refresh, which compares both with the one stored mode.
    const auto radio = [this, &prefs](const QString& name, ReplaceMode mode) {
        auto* mark = new RadioMark(name);
        connect(mark, &QAbstractButton::clicked, this, [&prefs, mode] { prefs.setReplaceMode(mode); });
        return mark;
    };
    m_preview = radio(QStringLiteral("Show me a preview first"), ReplaceMode::Preview);
    m_instant = radio(QStringLiteral("Replace right away"), ReplaceMode::Instant);
    card->addRow(row(true,
        new RowText(QStringLiteral("Show me a preview first"),
            QStringLiteral("See every change, then press Return to replace.")),
        m_preview));
    card->addRow(row(true,
        new RowText(QStringLiteral("Replace right away"),
            QStringLiteral("The fixed text goes straight in. Ctrl+Z brings yours back.")),
        m_instant));
    // The two lambdas capture nothing, so they convert to the plain function pointers that
    // preferenceSwitch takes. One that captured something wouldn't compile here.
    card->addRow(row(true,
        new RowText(QStringLiteral("Keep the language I wrote in"),
            QStringLiteral("Write in German, get German back. Translate only when you ask.")),
        preferenceSwitch(
            QStringLiteral("Keep the language I wrote in"), [](const Preferences& p) { return p.keepLanguage(); },
            [](Preferences& p, bool on) { p.setKeepLanguage(on); })));
    m_emptySelection = choicePicker<EmptySelectionBehavior>(
        QStringLiteral("If nothing is selected"),
        {{QStringLiteral("Fix the whole text field"), EmptySelectionBehavior::WholeField},
            {QStringLiteral("Do nothing"), EmptySelectionBehavior::Nothing}},
        [&prefs](EmptySelectionBehavior choice) { prefs.setEmptySelection(choice); }, this);
    card->addRow(row(false, new RowText(QStringLiteral("If nothing is selected")), m_emptySelection));
    return card;
}

QWidget* GeneralPane::insertCard()
{
    auto* card = new Card();
    Preferences& prefs = m_services.prefs;
    m_insertMethod = choicePicker<InsertMethod>(
        QStringLiteral("Replace by"),
        {{QStringLiteral("Pasting (recommended)"), InsertMethod::Paste},
            {QStringLiteral("Accessibility"), InsertMethod::Accessibility}},
        [&prefs](InsertMethod choice) { prefs.setInsertMethod(choice); }, this);
    // Kept in a member because its detail line changes with the chosen method.
    m_insertText = new RowText(QStringLiteral("Replace by"), insertDetail(prefs.insertMethod()));
    card->addRow(row(true, m_insertText, m_insertMethod));
    card->addRow(row(true,
        new RowText(
            QStringLiteral("Show a confirmation after replacing"), QStringLiteral("“Fixed 5 typos · Ctrl+Z to undo”")),
        preferenceSwitch(
            QStringLiteral("Show a confirmation after replacing"),
            [](const Preferences& p) { return p.showConfirmation(); },
            [](Preferences& p, bool on) { p.setShowConfirmation(on); })));
    card->addRow(row(false, new RowText(QStringLiteral("Play a sound when a fix is ready")),
        preferenceSwitch(
            QStringLiteral("Play a sound when a fix is ready"), [](const Preferences& p) { return p.playSound(); },
            [](Preferences& p, bool on) { p.setPlaySound(on); })));
    return card;
}

QWidget* GeneralPane::modelCard()
{
    auto* card = new Card();
    auto* modelRow = new CardRow(false);
    // The row's layout is kept so that refreshModel can put a new tile at its front. The title is
    // empty until then.
    m_modelRow = modelRow->content();
    m_modelText = new RowText(QString());
    m_picker = new EnginePicker(m_services.engines, QStringLiteral("Default model"));
    // Passes the choice on as it comes, so an empty one is stored as having no default model.
    connect(m_picker, &EnginePicker::chosen, this,
        [this](const std::optional<EngineChoice>& choice) { m_services.prefs.setDefaultEngine(choice); });
    modelRow->add(m_modelText, 1);
    modelRow->add(m_picker);
    card->addRow(modelRow);
    return card;
}

QWidget* GeneralPane::startupCard()
{
    auto* card = new Card();
    m_login = new Switch(QStringLiteral("Open at login"));
    // The click hands over the state the switch has just taken, but setOpenAtLogin sets it again
    // from what the system reports afterwards.
    connect(m_login, &QAbstractButton::clicked, this, &GeneralPane::setOpenAtLogin);
    m_loginText = new RowText(QStringLiteral("Open at login"));
    // No taskbar switch: on X11 a program is in the taskbar only through its windows, which are
    // listed while they are open, as they should be.
    card->addRow(row(false, m_loginText, m_login));
    return card;
}

QWidget* GeneralPane::permissionCard()
{
    auto* card = new Card();
    auto* permissionRow = new CardRow(false);
    // Only the text is placed here. refreshPermission adds the tile before it and the control
    // after it.
    m_permissionRow = permissionRow->content();
    m_permissionText = new RowText(QStringLiteral("Accessibility"));
    permissionRow->add(m_permissionText, 1);
    card->addRow(permissionRow);
    return card;
}

QWidget* GeneralPane::updatesCard()
{
    auto* card = new Card();
    card->addRow(row(true,
        new RowText(QStringLiteral("Check for updates automatically"),
            QStringLiteral("Once a day. Only the version number is fetched.")),
        preferenceSwitch(
            QStringLiteral("Check for updates automatically"), [](const Preferences& p) { return p.checkForUpdates(); },
            [](Preferences& p, bool on) { p.setCheckForUpdates(on); })));

    m_versionText = new RowText(QStringLiteral("Scrivlet ") + appVersion());
    auto* versionRow = new CardRow(false);
    versionRow->add(m_versionText, 1);
    // The action is a template parameter because each lambda below has its own type. Buttons join
    // the row in the order of the calls, and the made button is returned so that the last one can
    // be kept for refreshUpdates.
    const auto button = [this, versionRow](const QString& title, auto action) {
        auto* made = new AccentButton(title, false);
        made->setAccessibleName(title);
        connect(made, &QAbstractButton::clicked, this, action);
        versionRow->add(made);
        return made;
    };
    button(QStringLiteral("Show Welcome Guide"), [this] { m_services.windows.showOnboarding(); });
    button(QStringLiteral("Contact Support…"), [this] { m_services.windows.showSupport(); });
    m_checkNow = button(QStringLiteral("Check Now"), [this] { m_services.updates.checkNow(); });
    card->addRow(versionRow);

    UpdateChecker& updates = m_services.updates;
    // Both signals lead to one function that sets the whole row, so it makes no difference which
    // comes first.
    connect(&updates, &UpdateChecker::availableChanged, this, &GeneralPane::refreshUpdates);
    connect(&updates, &UpdateChecker::checkingChanged, this, &GeneralPane::refreshUpdates);
    return card;
}

// Ties a switch to one yes-or-no preference. The reader is stored beside the switch, and refresh
// goes through that list, so a new switch needs no line of its own there. Until the first refresh
// the switch doesn't show the stored value.
Switch* GeneralPane::preferenceSwitch(
    const QString& name, bool (*read)(const Preferences&), void (*write)(Preferences&, bool))
{
    auto* control = new Switch(name);
    connect(control, &QAbstractButton::clicked, this, [this, write](bool on) { write(m_services.prefs, on); });
    m_switches.append({control, read});
    return control;
}

void GeneralPane::setOpenAtLogin(bool enabled)
{
    // A returned error means failure and its text is kept for the row; a success clears the text
    // of an earlier failure.
    if (const std::optional<AutostartError> failure = m_services.autostart.setEnabled(enabled))
        m_loginError = QStringLiteral("Couldn’t change this: ") + failure->message;
    else
        m_loginError.reset();
    // Asks for the real state instead of trusting the click. If switching on fails and autostart
    // is still off, the switch goes back to off and the message stands beside it.
    m_openAtLogin = m_services.autostart.isEnabled();
    refreshLogin();
}

// Autostart may have been changed outside the program, and no signal is connected for that, so its
// state is read again each time the pane is shown.
void GeneralPane::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_openAtLogin = m_services.autostart.isEnabled();
    refreshLogin();
}

// Sets every control from the stored state. setChecked and setCurrentIndex don't emit the signals
// that the writing handlers listen to, so a refresh can't start another write.
void GeneralPane::refresh()
{
    const Preferences& prefs = m_services.prefs;
    m_preview->setChecked(prefs.replaceMode() == ReplaceMode::Preview);
    m_instant->setChecked(prefs.replaceMode() == ReplaceMode::Instant);
    selectChoice(m_emptySelection, int(prefs.emptySelection()));
    selectChoice(m_insertMethod, int(prefs.insertMethod()));
    m_insertText->setDetail(insertDetail(prefs.insertMethod()));
    for (const auto& [control, read] : m_switches)
        control->setChecked(read(prefs));
    refreshModel();
    refreshLogin();
    refreshPermission();
    refreshUpdates();
}

void GeneralPane::refreshUpdates()
{
    const UpdateChecker& updates = m_services.updates;
    const std::optional<AppRelease>& release = updates.available();
    // The line tells of a found release for as long as there is one, even while another check is
    // running.
    m_versionText->setDetail(release ? QStringLiteral("Version ") + release->version + QStringLiteral(" is available.")
                                     : QStringLiteral("No account needed."));
    const QString title = updates.isChecking() ? QStringLiteral("Checking…") : QStringLiteral("Check Now");
    m_checkNow->setText(title);
    // The name was set explicitly when the button was made and so doesn't follow the text; without
    // this a screen reader would go on saying the old title.
    m_checkNow->setAccessibleName(title);
    // Disabled during a check, so a second one can't be started from here.
    m_checkNow->setEnabled(!updates.isChecking());
    m_checkNow->updateGeometry();
}

void GeneralPane::refreshModel()
{
    const AppState& engines = m_services.engines;
    const std::optional<EngineChoice>& choice = m_services.prefs.defaultEngine();
    // The picker is left alone when it already shows the stored choice, as it does after changes
    // that have nothing to do with the model.
    if (m_picker->selection() != choice)
        m_picker->setSelection(choice);
    discard(m_modelTile);
    // A stored choice that can't be used now is shown like no choice at all, but the preference
    // isn't cleared. When enginesChanged reports it usable again, this row shows it without a new
    // pick.
    if (choice && engines.isUsable(*choice)) {
        const EngineDescription description = engines.describe(*choice);
        m_modelTile = new EngineTile(description, 28);
        m_modelText->setTitle(description.name);
        // Both kinds count as running here and get the offline text; any other kind names where
        // the text is sent.
        const bool onThisComputer = description.kind == EngineDescription::Kind::Local
            || description.kind == EngineDescription::Kind::OnDevice;
        m_modelText->setDetail(onThisComputer
                ? QStringLiteral("Runs on this computer. Works offline.")
                : QStringLiteral("Text goes straight to ") + description.destination + QStringLiteral("."));
    } else {
        m_modelTile = new IconTile(QStringLiteral("questionmark"), QStringLiteral("F0A05A"), 28);
        m_modelText->setTitle(QStringLiteral("No model yet"));
        m_modelText->setDetail(QStringLiteral("Download one or add a provider key."));
    }
    // Position 0 puts the tile before the text, in the place of the one just discarded.
    m_modelRow->insertWidget(0, m_modelTile);
    m_modelTile->show();
}

// Works from remembered values, so the many refreshes after preference changes don't ask the
// autostart service. The constructor, setOpenAtLogin and showEvent bring the value up to date.
void GeneralPane::refreshLogin()
{
    m_login->setChecked(m_openAtLogin);
    m_loginText->setDetail(m_loginError.value_or(QStringLiteral("Always ready in the system tray.")));
    // The same label shows the normal text and the error, so the warning colour has to be taken
    // back once the error is gone.
    if (m_loginError)
        m_loginText->setDetailColor(warningText);
    else
        m_loginText->setDetailColor({});
}

// Rebuilds the tile and the control and picks the text for one of four cases, tested in this
// order: no bus, not allowed, allowed from here, allowed before.
void GeneralPane::refreshPermission()
{
    const PermissionMonitor& permissions = m_services.permissions;
    const bool trusted = permissions.isTrusted();
    discard(m_permissionTile);
    discard(m_permissionControl);
    m_permissionTile = new IconTile(
        QStringLiteral("accessibility"), trusted ? QStringLiteral("3FB38A") : QStringLiteral("F0A05A"), 28);
    m_permissionRow->insertWidget(0, m_permissionTile);
    m_permissionTile->show();
    const bool busAvailable = permissions.isBusAvailable();
    // The bus is tested first, here and for the control below, so without it the row says so
    // whatever the permission is. Both chains must keep the same order, or text and control would
    // contradict each other.
    if (!busAvailable)
        m_permissionText->setDetail(AccessibilityAlert::busUnavailable());
    else if (!trusted)
        m_permissionText->setDetail(QStringLiteral("Needed to read your selection and put the fixed text back."));
    else if (permissions.switchedOnHere())
        m_permissionText->setDetail(
            QStringLiteral("Allowed. Apps that were already open need a restart before Scrivlet can read them."));
    else
        m_permissionText->setDetail(QStringLiteral("Allowed. Used only when you press a shortcut."));
    if (!busAvailable) {
        // Nothing to switch on: there is no bus to ask.
        m_permissionControl = new Pill(QStringLiteral("Not Available"), PillStyle::Orange, true);
    } else if (trusted) {
        m_permissionControl = new Pill(QStringLiteral("Allowed"), PillStyle::Green, true);
    } else {
        auto* allow = new AccentButton(QStringLiteral("Allow…"), true);
        allow->setAccessibleName(QStringLiteral("Allow…"));
        // A successful click can bring a signal that runs this function again and replaces the
        // button while its own click is still being handled.
        connect(allow, &QAbstractButton::clicked, this, [this] { m_services.permissions.turnOnAccessibility(); });
        m_permissionControl = allow;
    }
    m_permissionRow->addWidget(m_permissionControl);
    // A layout shows a part added to a shown pane only on a later turn: the row would be drawn
    // once without it.
    m_permissionControl->show();
}

QStringList GeneralPage::keywords() const
{
    // No word for a taskbar entry: the pane has no such row (the windows are listed while open).
    return {"login", "startup", "preview", "replace", "language", "paste", "sound", "updates", "accessibility",
        "permission", "whole field", "support", "help", "contact", "bug", "feedback"};
}

} // namespace scrivlet
