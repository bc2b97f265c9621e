#pragma once

#include "model/KeyCombo.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;

namespace scrivlet {
class ClampedLabel;
}

namespace scrivlet {

class ShortcutRecording;

// The control that gives a writing action or the palette its global shortcut: the combination as
// key caps (or a placeholder), a click to record a new one, and a remove button. While it records,
// every key press of the program's windows goes to it (Ctrl+Q included, so it cannot quit), and it
// counts itself in `recording`, which takes the global shortcuts down while any recorder records.
//
// Backspace or Delete without Ctrl, Alt or Super clears the combination; Escape ends recording; a
// key without Ctrl, Alt or Super (function keys aside) is refused with a beep; any other
// combination goes to the owner's validator, which refuses it with a message (and a beep) or
// accepts it. A refusal (at most two lines, up to 200 points wide) stays beside the control until
// the next recording starts, or Escape gives the attempt up.
//
// The combination is written by the owner with setCombo(), which emits nothing; the user's
// changes (accepted, cleared, removed) emit `comboEdited` before the recording ends, so the
// shortcuts that come back on already include the new one.
class ShortcutRecorder : public QWidget
{
    Q_OBJECT

public:
    // None accepts the combination; a text refuses it and is shown to the user.
    using Validator = std::function<std::optional<QString>(const KeyCombo&)>;

    ShortcutRecorder(ShortcutRecording& recording, QString placeholder, Validator validate, QWidget* parent = nullptr);
    ~ShortcutRecorder() override;

    const std::optional<KeyCombo>& combo() const { return m_combo; }
    void setCombo(const std::optional<KeyCombo>& combo);

    bool isRecording() const { return m_recording; }
    // The refusal shown beside the control; none when nothing is shown.
    const std::optional<QString>& message() const { return m_message; }

    void startRecording();
    // Ends recording; nothing when not recording.
    void stopRecording();

    // The action (or the palette) whose shortcut this is, as screen readers name its remove button
    // ("Remove shortcut for Fix Spelling"); unnamed until set.
    void setOwnerName(const QString& name);

    // What sounds on a refusal; the system beep unless replaced.
    void setBeep(std::function<void()> beep) { m_beep = std::move(beep); }

    QAbstractButton* mainButton() const { return m_main; }
    QAbstractButton* removeButton() const { return m_remove; }
    ClampedLabel* messageLabel() const { return m_messageLabel; }

    // The words screen readers get for the main button in each state.
    static QString accessibleLabel(bool recording, const std::optional<KeyCombo>& combo);

signals:
    void comboEdited(const std::optional<KeyCombo>& combo);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void handleKeyPress(const class QKeyEvent& event);
    // Writes the user's change and tells the owner; false when the owner's answer removed this
    // recorder.
    bool edit(const std::optional<KeyCombo>& combo);
    void refuse(const QString& message);
    void setMessage(const std::optional<QString>& message);
    void refresh();

    ShortcutRecording& m_recordingCount;
    QString m_placeholder;
    Validator m_validate;
    std::function<void()> m_beep;
    std::optional<KeyCombo> m_combo;
    std::optional<QString> m_message;
    bool m_recording = false;
    QAbstractButton* m_main;
    QAbstractButton* m_remove;
    ClampedLabel* m_messageLabel;
};

} // namespace scrivlet
