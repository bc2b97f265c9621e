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

// The failure's reason wraps within this width under "Try Again", on at most three lines.
constexpr int failureWidth = 240;
constexpr int failureLines = 3;

} // namespace

ModelControls::ModelControls(AppState& state, LocalModelInfo model, bool prominent, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_model(std::move(model))
    , m_prominent(prominent)
{
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    refresh();
    connect(&m_state.models(), &LocalModelStore::statesChanged, this, &ModelControls::refresh);
    connect(&m_state.prefs(), &Preferences::changed, this, [this](Preferences::Setting setting) {
        if (setting == Preferences::Setting::DefaultEngine)
            refresh();
    });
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
    if (m_control) {
        // The old control may be the button whose click brought us here.
        m_control->hide();
        m_control->setParent(nullptr);
        m_control->deleteLater();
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
        auto* bar = new LinearProgress(110);
        bar->setFraction(DownloadProgressText::fraction(state.received, state.total));
        layout->addWidget(bar, 0, Qt::AlignRight);
        auto* text = new ThemedLabel(progressText(state.received, state.total), systemFont(10), PaletteColors::muted);
        layout->addWidget(text, 0, Qt::AlignRight);
        column->setAccessibleName(text->text());
        m_control = column;
        break;
    }
    case Kind::Paused:
        m_control = downloadButton(QStringLiteral("Resume"), false);
        break;
    case Kind::Failed: {
        // The reason stays in sight under the button, as on the Models pane.
        auto* column = new QWidget();
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(3);
        layout->addWidget(downloadButton(QStringLiteral("Try Again"), false), 0, Qt::AlignRight);
        auto* reason = new ClampedLabel(state.message, failureLines, systemFont(10.5), PaletteColors::warningText);
        reason->setTextInteractionFlags(Qt::NoTextInteraction);
        reason->setAlignment(Qt::AlignRight);
        reason->setFixedWidth(failureWidth);
        reason->setMinimumHeight(reason->heightForWidth(failureWidth));
        layout->addWidget(reason, 0, Qt::AlignRight);
        m_control = column;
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
    m_layout->addWidget(m_control, 0, Qt::AlignRight | Qt::AlignVCenter);
    // Shown now, not on the layout's later turn: the state may change again before then.
    m_control->show();
}

void ModelControls::use()
{
    m_state.prefs().setDefaultEngine(EngineChoice::local(m_model.id));
    m_state.preloadModel();
}

} // namespace scrivlet
