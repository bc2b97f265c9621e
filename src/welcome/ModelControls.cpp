#include "welcome/ModelControls.h"

#include "engines/LocalModelStore.h"
#include "model/EngineChoice.h"
#include "model/Preferences.h"
#include "settings/common/LinearProgress.h"
#include "settings/models/DownloadProgressText.h"
#include "shell/AppState.h"
#include "ui/AccentButton.h"
#include "ui/ClampedLabel.h"
#include "ui/Fonts.h"
#include "ui/PaletteColors.h"
#include "ui/Pill.h"
#include "ui/Spinner.h"
#include "ui/ThemedLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace scrivlet {

namespace {

constexpr int progressBarWidth = 110;

QFont progressFont()
{
    return systemFont(10);
}

} // namespace

ModelControls::ModelControls(
    AppState& state, LocalModelInfo model, bool prominent, ClampedLabel* reason, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_model(std::move(model))
    , m_prominent(prominent)
    , m_reason(reason)
{
    // Holds the focus while what it shows takes none (a progress bar), and keeps the controls'
    // place in the Tab chain; Tab itself never stops on it.
    setFocusPolicy(Qt::ClickFocus);
    setFixedWidth(columnWidth());
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    refresh();
    connect(&m_state.models(), &LocalModelStore::statesChanged, this, &ModelControls::refresh);
    connect(&m_state.prefs(), &Preferences::changed, this, [this](Preferences::Setting setting) {
        if (setting == Preferences::Setting::DefaultEngine)
            refresh();
    });
}

int ModelControls::columnWidth()
{
    // As wide as the widest button ("Download" with its symbol); the progress line wraps within it.
    AccentButton widest(QStringLiteral("Download"), true);
    widest.setLeadingSymbol(QStringLiteral("arrow.down.circle"), 12, 14);
    return std::max(progressBarWidth, widest.sizeHint().width()) + 4;
}

QString ModelControls::progressText(qint64 received, qint64 total)
{
    const QString going = QStringLiteral("keeps going in the background");
    // A server that has not told the size yet: what has arrived, never a made-up share.
    if (!DownloadProgressText::hasKnownTotal(received, total))
        return DownloadProgressText::byteCount(received) + QStringLiteral(" · ") + going;
    return QString::number(int(double(received) * 100.0 / double(total))) + QStringLiteral("% · ") + going;
}

void ModelControls::refresh()
{
    using Kind = LocalModelStore::State::Kind;
    const LocalModelStore::State state = m_state.models().state(m_model.id);
    QWidget* old = m_control;
    // The focus these controls have, on the old button or held between two: it goes to what
    // replaces it, not down the Tab chain with the button that goes.
    bool hadFocus = hasFocus();
    bool keyboard = hadFocus && m_keyboardFocus;
    if (auto* button = qobject_cast<AccentButton*>(old); button && button->hasFocus()) {
        hadFocus = true;
        keyboard = button->hasKeyboardFocus();
    }

    const QString id = m_model.id;
    const auto downloadButton = [this, id](const QString& text, bool prominent) {
        auto* button = new AccentButton(text, prominent);
        button->setAccessibleName(text + QStringLiteral(" ") + m_model.name);
        connect(button, &QAbstractButton::clicked, this, [this, id] { m_state.models().download(id); });
        return button;
    };

    switch (state.kind) {
    case Kind::Downloading: {
        auto* column = new QWidget();
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);
        auto* bar = new LinearProgress(progressBarWidth);
        bar->setFraction(DownloadProgressText::fraction(state.received, state.total));
        layout->addWidget(bar, 0, Qt::AlignRight);
        auto* text = new ThemedLabel(progressText(state.received, state.total), progressFont(), PaletteColors::muted);
        text->setAlignment(Qt::AlignRight);
        text->setWordWrap(true);
        text->setFixedWidth(columnWidth());
        text->setMinimumHeight(text->heightForWidth(columnWidth()));
        layout->addWidget(text, 0, Qt::AlignRight);
        column->setAccessibleName(text->text());
        m_control = column;
        break;
    }
    case Kind::Paused:
        m_control = downloadButton(QStringLiteral("Resume"), false);
        break;
    case Kind::Failed: {
        auto* button = downloadButton(QStringLiteral("Try Again"), false);
        button->setToolTip(state.message);
        m_control = button;
        break;
    }
    case Kind::NotDownloaded: {
        auto* button = downloadButton(QStringLiteral("Download"), m_prominent);
        button->setLeadingSymbol(QStringLiteral("arrow.down.circle"), 12, 14);
        m_control = button;
        break;
    }
    case Kind::Verifying: {
        auto* spinner = new Spinner(14);
        spinner->setAccessibleName(QStringLiteral("Checking ") + m_model.name);
        m_control = spinner;
        break;
    }
    case Kind::Downloaded:
        if (m_state.prefs().defaultEngine() == EngineChoice::local(id)) {
            m_control = new Pill(QStringLiteral("Ready"), PillStyle::Green, true);
            m_control->setAccessibleName(m_model.name + QStringLiteral(" ready"));
        } else {
            auto* button = new AccentButton(QStringLiteral("Use"), false);
            button->setAccessibleName(QStringLiteral("Use ") + m_model.name);
            connect(button, &QAbstractButton::clicked, this, &ModelControls::use);
            m_control = button;
        }
        break;
    }
    m_layout->addWidget(m_control, 1, Qt::AlignRight | Qt::AlignVCenter);
    // Shown now, not on the layout's later turn: the state may change again before then.
    m_control->show();
    // Tab reaches the new control where it reached the old one, not after everything else.
    if (m_control->focusPolicy() & Qt::TabFocus)
        QWidget::setTabOrder(this, m_control);
    if (hadFocus) {
        const Qt::FocusReason reason = keyboard ? Qt::TabFocusReason : Qt::OtherFocusReason;
        if (m_control->focusPolicy() & Qt::TabFocus) {
            m_control->setFocus(reason);
        } else {
            // Nothing here takes the focus now (a progress bar, a badge): it waits with the controls.
            m_keyboardFocus = keyboard;
            setFocus(reason);
        }
    }
    if (old) {
        // The old control may be the button whose click brought us here.
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }

    if (m_reason) {
        const bool failed = state.kind == Kind::Failed;
        if (failed) {
            m_reason->setFullText(state.message);
            m_reason->setMinimumHeight(m_reason->heightForWidth(m_reason->maximumWidth()));
        }
        m_reason->setVisible(failed);
    }
    emit shownChanged();
}

void ModelControls::use()
{
    m_state.prefs().setDefaultEngine(EngineChoice::local(m_model.id));
    m_state.preloadModel();
}

} // namespace scrivlet
