#pragma once

#include "engines/EngineDescription.h"
#include "model/KeyCombo.h"
#include "palette/CaptureRefusal.h"
#include "palette/PaletteChoice.h"
#include "shell/TextCapture.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace scrivlet {

class ActionStore;
class PaletteFooter;
class PaletteHeader;
class PaletteRow;

// The quick-actions palette's content: where the text came from, the query field, the rows that
// match it and a footer of hints. Built afresh for every opening, so the query and the highlight
// start empty. The query field keeps the keyboard: Return runs the highlighted row, Down and Tab
// move the highlight down, Up (and Shift+Tab) up, wrapping at both ends; Esc reaches the panel.
class PaletteView : public QWidget
{
    Q_OBJECT

public:
    struct Setup
    {
        std::optional<TextCapture> capture;
        // Without a capture: why the selection could not be read, when it was not for want of
        // one.
        std::optional<CaptureRefusal> captureRefusal;
        bool suggestsPrompt = false;
        // Drawn as key caps beside the query field; none shows none.
        std::optional<KeyCombo> paletteShortcut;
        // The default engine's pill; none shows none.
        std::optional<EngineDescription> defaultEngine;
    };

    PaletteView(ActionStore& actions, Setup setup, std::function<void(const PaletteChoice&)> onChoose,
        QWidget* parent = nullptr);

    // What sounds when a row needs a capture and there is none (the desktop's alert by default).
    void setBeep(std::function<void()> beep) { m_beep = std::move(beep); }

    // What the palette was opened on; none when nothing could be read.
    const std::optional<TextCapture>& capture() const { return m_setup.capture; }
    QString query() const;
    int selection() const { return m_selection; }
    QList<PaletteChoice> rows() const;
    std::optional<QString> rememberText() const;

    // Runs the highlighted row: hands it on, or beeps when it needs a capture there is not.
    void run();
    // Moves the highlight by `step` rows, wrapping around; nothing without rows.
    void moveSelection(int step);

    QLineEdit* queryField() const { return m_query; }
    QScrollArea* list() const { return m_list; }
    PaletteHeader* header() const { return m_header; }
    PaletteFooter* footer() const { return m_footer; }
    QWidget* shortcutCaps() const { return m_shortcutCaps; }
    QList<PaletteRow*> rowViews() const { return m_rowViews; }
    // Clicks reach the rows (there is a capture or a text to remember).
    bool isListEnabled() const;

    // Seven rows fit; more scroll; an empty list keeps its padding.
    static int listHeight(qsizetype rowCount);

    static constexpr int width = 600;
    static constexpr double cornerRadius = 16;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuildRows();
    void setSelection(int selection);
    // A row under the pointer is picked only once the pointer has moved since the palette opened:
    // a row that appears under a resting pointer is not the user's choice.
    void pointerOverRow(int row, QPointF globalPosition);
    void applyTheme();

    ActionStore& m_actions;
    Setup m_setup;
    std::function<void(const PaletteChoice&)> m_onChoose;
    std::function<void()> m_beep;
    int m_selection = 0;
    // Where the pointer rested when the palette opened; none once it has moved.
    std::optional<QPointF> m_restingPointer;

    PaletteHeader* m_header = nullptr;
    QLineEdit* m_query = nullptr;
    QWidget* m_shortcutCaps = nullptr;
    QScrollArea* m_list = nullptr;
    QWidget* m_rowsHost = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    PaletteFooter* m_footer = nullptr;
    QList<PaletteRow*> m_rowViews;
};

} // namespace scrivlet
