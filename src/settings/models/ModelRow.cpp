/*
 * Builds every control a model row can need once, then shows or hides them to match the state it
 * was given. Data comes in through the constructor or setState and reaches the widgets only in
 * apply. Clicks go out as signals and change nothing in the row itself, so what it shows moves on
 * only when the owner hands it a new state. The badge and pill getters read the widgets back, so
 * they report what apply last decided.
 */
#include "settings/models/ModelRow.h"

#include "settings/common/LinearProgress.h"
#include "settings/models/DownloadProgressText.h"
#include "ui/AccentButton.h"
#include "ui/ClampedLabel.h"
#include "ui/Fonts.h"
#include "ui/PaletteColors.h"
#include "ui/Pill.h"
#include "ui/PlainText.h"
#include "ui/SemanticColors.h"
#include "ui/Spinner.h"
#include "ui/SymbolButton.h"
#include "ui/ThemePalette.h"
#include "ui/ThemedLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace scrivlet {

using PaletteColors::ink;
using PaletteColors::muted;

namespace {

using Kind = LocalModelStore::State::Kind;

// The round grey button of a running download: pause, resume, cancel.
SymbolButton* circleButton(const QString& symbol, const QString& label, QWidget* parent)
{
    auto* button = new SymbolButton(
        symbol, 10, QSize(22, 22), ink, [] { return SemanticColors::neutralBackground.resolved(); }, parent);
    button->setToolTip(label);
    button->setAccessibleName(label);
    return button;
}

} // namespace

ModelRow::ModelRow(const ModelRowState& state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);

    // The colour is a function that reads m_state when it is called, so it needs no setting in
    // apply. The button gets no parent here; adding it to this row's layout gives it one.
    m_radio = new SymbolButton(QStringLiteral("circle"), 16, QSize(20, 20), [this] {
        const bool selected = m_state.isDefault;
        QColor color = selected ? PaletteColors::accent() : muted();
        if (!selected)
            color.setAlphaF(color.alphaF() * 0.6);
        // The two fades multiply: an unselected radio of a model that is not downloaded has 0.6 ×
        // 0.35 = 0.21 of the muted colour's opacity. A default model that is not downloaded keeps
        // the accent colour at 0.35.
        if (!radioAvailable())
            color.setAlphaF(color.alphaF() * 0.35);
        return color;
    });
    m_radio->setAccessibleName(QStringLiteral("Use as default model"));
    m_radio->setCheckable(true);
    connect(m_radio, &QAbstractButton::clicked, this, [this] {
        // A checkable button has already flipped itself when clicked arrives, so the check is put
        // back to the stored state before the signal goes out. Without this, clicking the current
        // default would leave it unchecked: its state would not change, and setState would return
        // before apply could correct it.
        m_radio->setChecked(m_state.isDefault);
        emit makeDefault();
    });
    row->addWidget(m_radio, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    // A name or file name too long for the row is cut with "…"; the pills and buttons keep their room.
    m_name = new ClampedLabel(QString(), 1, systemFont(13, QFont::Medium), ink, this);
    line->addWidget(m_name);
    m_recommended = new Pill(QStringLiteral("Recommended"), PillStyle::Accent, false, std::nullopt, this);
    m_needsMemory = new Pill(QStringLiteral("Needs more memory"), PillStyle::Orange, false, std::nullopt, this);
    m_loaded = new Pill(QStringLiteral("Loaded"), PillStyle::Gray, false, QStringLiteral("bolt.fill"), this);
    for (Pill* pill : {m_recommended, m_needsMemory, m_loaded})
        line->addWidget(pill);
    line->addStretch(1);
    column->addLayout(line);
    m_detail = new ClampedLabel(QString(), 1, systemFont(11.5), muted, this);
    column->addWidget(m_detail);
    m_failure = new ThemedLabel(
        QString(), systemFont(11.5), [] { return PaletteColors::warningText(); }, this);
    m_failure->setWordWrap(true);
    column->addWidget(m_failure);
    // The stretch gives the text column the spare width, which keeps the controls added after it
    // at the right edge.
    row->addLayout(column, 1);
    row->addSpacing(8);

    // Downloading and paused: the bar with its text, then pause or resume, then cancel.
    m_progressColumn = new QWidget(this);
    auto* progress = new QVBoxLayout(m_progressColumn);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(3);
    m_progress = new LinearProgress(130, m_progressColumn);
    progress->addWidget(m_progress, 0, Qt::AlignRight);
    m_progressText = new ThemedLabel(QString(), systemFont(10.5), muted, m_progressColumn);
    m_progressText->setAlignment(Qt::AlignRight);
    progress->addWidget(m_progressText, 0, Qt::AlignRight);
    row->addWidget(m_progressColumn, 0, Qt::AlignVCenter);
    m_pause = circleButton(QStringLiteral("pause.fill"), QStringLiteral("Pause"), this);
    m_resume = circleButton(QStringLiteral("play.fill"), QStringLiteral("Resume"), this);
    m_cancel = circleButton(QStringLiteral("xmark"), QStringLiteral("Cancel"), this);
    // All three sit in the layout for good. Hidden widgets take no room in a Qt layout, so only
    // those that apply shows use space.
    for (SymbolButton* button : {m_pause, m_resume, m_cancel})
        row->addWidget(button, 0, Qt::AlignVCenter);
    connect(m_pause, &QAbstractButton::clicked, this, &ModelRow::pause);
    connect(m_resume, &QAbstractButton::clicked, this, &ModelRow::download);
    connect(m_cancel, &QAbstractButton::clicked, this, &ModelRow::cancel);

    m_tryAgain = new AccentButton(QStringLiteral("Try Again"), false, this);
    m_tryAgain->setAccessibleName(QStringLiteral("Try Again"));
    connect(m_tryAgain, &QAbstractButton::clicked, this, &ModelRow::download);
    row->addWidget(m_tryAgain, 0, Qt::AlignVCenter);

    m_get = new AccentButton(QStringLiteral("Get"), false, this);
    m_get->setLeadingSymbol(QStringLiteral("arrow.down.circle"), 12, 14);
    connect(m_get, &QAbstractButton::clicked, this, &ModelRow::download);
    row->addWidget(m_get, 0, Qt::AlignVCenter);

    m_checking = new QWidget(this);
    auto* checking = new QHBoxLayout(m_checking);
    checking->setContentsMargins(0, 0, 0, 0);
    checking->setSpacing(6);
    checking->addWidget(new Spinner(14, m_checking));
    checking->addWidget(new ThemedLabel(QStringLiteral("Checking…"), systemFont(11.5), muted, m_checking));
    m_checking->setAccessibleName(QStringLiteral("Checking…"));
    row->addWidget(m_checking, 0, Qt::AlignVCenter);

    m_inUse = new Pill(QStringLiteral("In use"), PillStyle::Green, true, std::nullopt, this);
    m_downloaded = new Pill(QStringLiteral("Downloaded"), PillStyle::Gray, false, std::nullopt, this);
    row->addWidget(m_inUse, 0, Qt::AlignVCenter);
    row->addWidget(m_downloaded, 0, Qt::AlignVCenter);
    m_delete = new SymbolButton(QStringLiteral("trash"), 13, QSize(22, 22), muted, {}, this);
    connect(m_delete, &QAbstractButton::clicked, this, &ModelRow::deleteRequested);
    row->addWidget(m_delete, 0, Qt::AlignVCenter);

    // Comes last because apply touches nearly every widget created above; until it runs, controls
    // of all the states would count as shown.
    apply();
}

void ModelRow::setState(const ModelRowState& state)
{
    // The owner hands over a state on every store change, also when another row's model changed,
    // so equal states stop here and leave the widgets alone.
    if (m_state == state)
        return;
    m_state = state;
    apply();
}

bool ModelRow::radioAvailable() const
{
    // Only a finished download can become the default. A paused, checking or failed one keeps the
    // radio disabled, with a tooltip that says to download first.
    return m_state.state.kind == Kind::Downloaded;
}

QStringList ModelRow::badges() const
{
    QStringList shown;
    for (Pill* pill : {m_recommended, m_needsMemory, m_loaded}) {
        // isHidden tells whether the pill itself was hidden. isVisible would also be false while
        // the window is not on screen, and the list would then come out empty.
        if (!pill->isHidden())
            shown.append(pill->text());
    }
    return shown;
}

void ModelRow::apply()
{
    const LocalModelInfo& model = m_state.model;
    const LocalModelStore::State& state = m_state.state;

    m_radio->setSymbol(m_state.isDefault ? QStringLiteral("largecircle.fill.circle") : QStringLiteral("circle"));
    m_radio->setChecked(m_state.isDefault);
    m_radio->setEnabled(radioAvailable());
    m_radio->setToolTip(
        radioAvailable() ? QStringLiteral("Use as the default model") : QStringLiteral("Download it first"));
    // The colour depends on m_state, which the button does not know about, so a repaint is asked
    // for here even if the symbol and check stayed the same.
    m_radio->update();

    m_name->setFullText(model.name);
    m_recommended->setVisible(model.isRecommended);
    m_needsMemory->setVisible(m_state.needsMoreMemory);
    m_loaded->setVisible(m_state.isLoaded);
    m_detail->setFullText(model.detailText());
    m_failure->setVisible(state.kind == Kind::Failed);
    m_failure->setText(state.message);

    // Each kind has its own set of controls, and every one of them is set on every call, so
    // nothing from the previous state stays behind. Going from Downloading to Paused, for
    // instance, keeps the bar and Cancel and swaps Pause for Resume.
    const bool running = state.kind == Kind::Downloading;
    const bool paused = state.kind == Kind::Paused;
    m_progressColumn->setVisible(running || paused);
    m_pause->setVisible(running);
    m_resume->setVisible(paused);
    m_cancel->setVisible(running || paused);
    // In other states the bar and its text keep their old values, which is harmless because their
    // column is hidden. Without a known total the fraction is empty.
    if (running || paused) {
        m_progress->setFraction(DownloadProgressText::fraction(state.received, state.total));
        m_progressText->setText(running
                ? DownloadProgressText::downloading(state.received, state.total, state.bytesPerSecond)
                : DownloadProgressText::paused(state.received, state.total));
    }
    m_tryAgain->setVisible(state.kind == Kind::Failed);
    m_get->setVisible(state.kind == Kind::NotDownloaded);
    m_get->setAccessibleName(QStringLiteral("Download ") + model.name + QStringLiteral(", ") + model.sizeText());
    m_checking->setVisible(state.kind == Kind::Verifying);

    const bool downloaded = state.kind == Kind::Downloaded;
    // The two pills exclude each other: a downloaded model shows exactly one, any other shows
    // neither. A default model that is not downloaded is therefore marked by its radio alone.
    m_inUse->setVisible(downloaded && m_state.isDefault);
    m_downloaded->setVisible(downloaded && !m_state.isDefault);
    m_delete->setVisible(downloaded);
    m_delete->setToolTip(
        model.isCustom ? QStringLiteral("Remove from the list") : QStringLiteral("Delete to free up space"));
    m_delete->setAccessibleName(QStringLiteral("Delete ") + model.name);
}

Pill* ModelRow::statePill() const
{
    // Tests the hidden flag for the same reason as badges. The result is null unless the model is
    // downloaded, so callers must check it.
    if (!m_inUse->isHidden())
        return m_inUse;
    if (!m_downloaded->isHidden())
        return m_downloaded;
    return nullptr;
}

} // namespace scrivlet
