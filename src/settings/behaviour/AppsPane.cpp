/*
 * Shows the app rules as a list of switches and writes each change to the rules store. Rows flow
 * one way: rebuild takes them from the store into m_rows, and showRows filters those and makes new
 * row widgets. Clicks change the store and then ask for a rebuild on a later turn, since the
 * clicked control sits in a row that the rebuild removes. Typing in the search field skips the
 * store and filters the rows already held.
 */
#include "settings/behaviour/AppsPane.h"

#include "core/BuildSettings.h"
#include "settings/behaviour/AppChooser.h"
#include "settings/common/PaneLayout.h"
#include "settings/common/SettingsContext.h"
#include "shell/AppState.h"
#include "ui/AccentButton.h"
#include "ui/AccessibilityHidden.h"
#include "ui/Card.h"
#include "ui/CardRow.h"
#include "ui/ElidedTitle.h"
#include "ui/Fonts.h"
#include "ui/PaletteColors.h"
#include "ui/PaneHeader.h"
#include "ui/PlainText.h"
#include "ui/SearchField.h"
#include "ui/SegmentedControl.h"
#include "ui/SemanticColors.h"
#include "ui/Switch.h"
#include "ui/SymbolButton.h"
#include "ui/SymbolImage.h"
#include "ui/ThemePalette.h"
#include "ui/ThemedLabel.h"
#include "ui/Tiles.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace scrivlet {

using PaletteColors::muted;

namespace {

QString captionText(AppMode mode)
{
    return mode == AppMode::OnlyThese ? QStringLiteral("Scrivlet works only in the apps you switch on.")
                                      : QStringLiteral("Scrivlet works everywhere except the apps you switch off.");
}

// Used by rowView to leave out the forget button for apps that have a built-in rule.
bool isDefaultRule(const QString& desktopEntryId)
{
    for (const AppRulesStore::Rule& rule : AppRulesStore::defaultRules()) {
        if (rule.desktopEntryId == desktopEntryId)
            return true;
    }
    return false;
}

// Spaces and tabs only; line breaks are kept.
QString trimmedSpacesAndTabs(const QString& text)
{
    // For a text of space, tab, "foo", space, start stops at 2 and end at 5, which gives "foo". If
    // all is blank, start meets end and the result is empty, which filtered takes as no filter.
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// Takes a row out at once and deletes it on a later turn: it may hold the control whose click
// led here.
void discard(QWidget* widget)
{
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

} // namespace

AppsServices AppsServices::of(SettingsContext& context)
{
    return AppsServices {context.state.apps(), context.applications, context.appChooser};
}

AppsPane::AppsPane(AppsServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
{
    AppRulesStore& apps = m_services.apps;
    QVBoxLayout* layout = makePaneLayout(this);

    m_mode = new SegmentedControl({QStringLiteral("All apps"), QStringLiteral("Only these")}, QStringLiteral("Mode"));
    m_mode->setFixedWidth(190);
    // Segment 1 stands for OnlyThese and any other index for AllApps; showMode maps the same way
    // back, so the two must agree.
    connect(m_mode, &SegmentedControl::activated, this,
        [&apps](int index) { apps.setMode(index == 1 ? AppMode::OnlyThese : AppMode::AllApps); });
    layout->addWidget(
        new PaneHeader(QStringLiteral("Apps"), QStringLiteral("Choose where Scrivlet is allowed to help."), m_mode));

    // Made empty; showMode fills it below, once the mode picker exists too.
    m_caption = new ThemedLabel(QString(), systemFont(12), muted);
    m_caption->setWordWrap(true);
    layout->addWidget(m_caption);

    auto* tools = new QHBoxLayout();
    tools->setSpacing(8);
    m_search = new SearchField(QStringLiteral("Search apps"), QStringLiteral("Search apps"));
    m_search->setFramed(true);
    connect(m_search, &SearchField::textEdited, this, &AppsPane::showRows);
    tools->addWidget(m_search, 1);
    auto* add = new AccentButton(QStringLiteral("Add app…"), false);
    add->setLeadingSymbol(QStringLiteral("plus"), 11, 12);
    add->setAccessibleName(QStringLiteral("Add app…"));
    connect(add, &QAbstractButton::clicked, this, &AppsPane::addApps);
    m_add = add;
    tools->addWidget(add);
    layout->addLayout(tools);

    m_list = new Card();
    layout->addWidget(m_list);

    auto* note = new QHBoxLayout();
    note->setSpacing(5);
    auto* lock = new Tile(12, [](QPainter& painter, const QRectF& rect) {
        SymbolImage::paint(painter, rect, QStringLiteral("lock.fill"), muted());
    });
    // The lock is decoration: the label beside it says everything.
    hideFromAccessibility(lock);
    note->addWidget(lock);
    auto* noteText
        = new ThemedLabel(QStringLiteral("Password fields are always skipped, in every app, whatever you choose here."),
            systemFont(11.5), muted);
    noteText->setWordWrap(true);
    note->addWidget(noteText, 1);
    layout->addLayout(note);

    // Only the mode and its caption are shown here. The list stays empty until showEvent asks the
    // store for rows.
    showMode();
    // The picker and caption change at once, the rows on a later turn.
    connect(&apps, &AppRulesStore::modeChanged, this, [this] {
        showMode();
        scheduleRebuild();
    });
    // A rule changed elsewhere (the tray's per-app item) must not leave a stale switch here.
    connect(&apps, &AppRulesStore::rulesChanged, this, &AppsPane::scheduleRebuild);
}

// The pane listens for changes of mode and rules, not for apps starting or quitting, so the
// running dots are brought up to date here and at other rebuilds.
void AppsPane::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    rebuild();
}

// Keeps the order of the rows. A search for " Term " becomes "term" and finds an app named
// "Terminal", or one with that text only in its id.
QList<AppRulesStore::Row> AppsPane::filtered(const QList<AppRulesStore::Row>& rows, const QString& search)
{
    const QString query = trimmedSpacesAndTabs(search).toLower();
    if (query.isEmpty())
        return rows;
    QList<AppRulesStore::Row> matching;
    for (const AppRulesStore::Row& row : rows) {
        if (row.name.toLower().contains(query) || row.desktopEntryId.toLower().contains(query))
            matching.append(row);
    }
    return matching;
}

QList<AppRulesStore::Row> AppsPane::visibleRows() const
{
    return filtered(m_rows, m_search->text());
}

void AppsPane::showMode()
{
    const AppMode mode = m_services.apps.mode();
    m_mode->setCurrentIndex(mode == AppMode::OnlyThese ? 1 : 0);
    m_caption->setText(captionText(mode));
}

// Several calls in one turn end in a single rebuild, for instance when a click changes a rule and
// the store's signal asks for a rebuild as well. The timer is tied to the pane and doesn't fire
// once the pane is gone.
void AppsPane::scheduleRebuild()
{
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the rebuild, so a change that arrives during it can schedule another.
        m_rebuildPending = false;
        rebuild();
    });
}

void AppsPane::rebuild()
{
    m_rows = m_services.apps.rows();
    showRows();
}

void AppsPane::showRows()
{
    // takeAt gives null once the layout is empty, which ends the loop. Deleting a layout item
    // doesn't delete its widget, so the widget is discarded separately.
    while (QLayoutItem* item = m_list->rows()->takeAt(0)) {
        if (item->widget())
            discard(item->widget());
        delete item;
    }
    const QList<AppRulesStore::Row> visible = visibleRows();
    // Every row but the last gets a divider: for three rows the flags are true, true, false.
    for (qsizetype index = 0; index < visible.size(); ++index)
        m_list->addRow(rowView(visible.at(index), index + 1 < visible.size()));
    if (visible.isEmpty()) {
        auto* empty = new CardRow(false);
        empty->add(new ThemedLabel(
            QStringLiteral("No apps match “") + m_search->text() + QStringLiteral("”."), systemFont(12), muted));
        m_list->addRow(empty);
    }
}

QWidget* AppsPane::rowView(const AppRulesStore::Row& row, bool divider)
{
    auto* view = new CardRow(divider);
    auto* icon = new AppIcon(row.desktopEntryId, 26, m_services.applications);
    if (!row.allowed) {
        // setGraphicsEffect hands the effect to the icon, which deletes it.
        auto* faded = new QGraphicsOpacityEffect(icon);
        faded->setOpacity(0.5);
        icon->setGraphicsEffect(faded);
    }
    view->add(icon);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(1);
    auto* nameLine = new QHBoxLayout();
    nameLine->setSpacing(6);
    auto* name = new ElidedTitle(row.name, systemFont(13, QFont::Medium));
    nameLine->addWidget(name, 1);
    if (row.isRunning) {
        auto* dot = new Tile(5, [](QPainter& painter, const QRectF& rect) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(SemanticColors::success.resolved());
            painter.drawEllipse(rect);
        });
        dot->setToolTip(plainToolTip(QStringLiteral("Running")));
        nameLine->addWidget(dot);
    }
    texts->addLayout(nameLine);
    texts->addWidget(new ThemedLabel(row.note, systemFont(11.5), muted));
    view->content()->addLayout(texts, 1);

    // The button needs a stored rule to forget and an app without a built-in rule. A row with no
    // rule of its own, or with a built-in one, has just the switch.
    if (m_services.apps.rules().contains(row.desktopEntryId) && !isDefaultRule(row.desktopEntryId)) {
        auto* forgetButton = new SymbolButton(QStringLiteral("arrow.uturn.backward"), 13, QSize(20, 20), muted);
        forgetButton->setToolTip(plainToolTip(QStringLiteral("Forget this app’s setting")));
        forgetButton->setAccessibleName(QStringLiteral("Forget setting for ") + row.name);
        forgetButton->setCursor(Qt::PointingHandCursor);
        // The handlers copy the row, because the reference points into a list that showRows drops
        // when it returns.
        connect(forgetButton, &QAbstractButton::clicked, this, [this, row] { forget(row); });
        view->add(forgetButton);
    }
    auto* allowed = new Switch(QStringLiteral("Allow in ") + row.name);
    allowed->setChecked(row.allowed);
    // Connected to clicked and not toggled, so setting the switch from code doesn't write a rule.
    connect(allowed, &QAbstractButton::clicked, this, [this, row](bool on) { setAllowed(row, on); });
    view->add(allowed);
    return view;
}

// The rebuild makes the row anew from the store, so its icon, note and forget button fit the new
// rule.
void AppsPane::setAllowed(const AppRulesStore::Row& row, bool allowed)
{
    AppRulesStore& apps = m_services.apps;
    apps.setRule(AppRulesStore::Rule {row.desktopEntryId, row.name, allowed});
    apps.save();
    scheduleRebuild();
}

// Removes the rule by its id. The switch then shows what the store answers for the app without
// that rule.
void AppsPane::forget(const AppRulesStore::Row& row)
{
    m_services.apps.removeRule(row.desktopEntryId);
    scheduleRebuild();
}

void AppsPane::addApps()
{
    QList<InstalledApplication> offered;
    const QString own = QString::fromLatin1(build::desktopEntryId);
    // Leaves this program out of the offer, so no rule for it can be added here.
    for (const InstalledApplication& application : m_services.applications.installedApplications()) {
        if (application.desktopEntryId != own)
            offered.append(application);
    }
    // The chooser may answer after the pane has been closed. The guard is checked before anything
    // reached through this is used.
    const QPointer<AppsPane> alive(this);
    m_services.appChooser.choose(this, offered, [this, alive](const QList<InstalledApplication>& chosen) {
        if (!alive)
            return;
        AppRulesStore& apps = m_services.apps;
        // Each chosen app gets a rule that allows it, in either mode and whatever its switch said
        // before. An empty choice changes no rule.
        for (const InstalledApplication& application : chosen) {
            apps.setRule(AppRulesStore::Rule {application.desktopEntryId, application.name, true});
            apps.save();
        }
        scheduleRebuild();
    });
}

QStringList AppsPage::keywords() const
{
    return {"allow", "block", "terminal", "password", "exclude", "only"};
}

} // namespace scrivlet
