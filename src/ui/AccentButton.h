#pragma once

#include "ui/ThemeColor.h"

#include <QAbstractButton>

#include <optional>

namespace scrivlet {

class Spinner;

// The program's push button: 12.5-point semibold label, 12 × 6 padding, rounded corners, a soft
// shadow. The prominent one is white on the palette's accent, without a border (the one Return
// presses); the plain one is ink on the card colour with a 1-point border in the line colour.
// Pressed, only its fill dims; under the pointer it shades; disabled, the whole button fades. It
// takes the focus from Tab (a ring shows it: the focus colour round a plain button, inside a
// prominent one white, or the paper or ink where white would not stand out from the plate), and then Space, Return and
// Enter press it, before any window shortcut on those keys; a focus the window handed it (not the keyboard) shows no
// ring and leaves Return to the window. Panels whose keys stay with them set Qt::NoFocus.
class AccentButton : public QAbstractButton
{
    Q_OBJECT

public:
    AccentButton(const QString& text, bool prominent, QWidget* parent = nullptr);

    bool isProminent() const { return m_prominent; }
    // A symbol before the text (or alone, when the text is empty), drawn `symbolSize` points in a
    // square of `frameSide`.
    void setLeadingSymbol(const QString& symbol, double symbolSize, double frameSide);
    // A symbol after the text, 5 points from it.
    void setTrailingSymbol(const QString& symbol);
    QString leadingSymbol() const { return m_leadingSymbol; }
    // While busy, a spinner turns where the leading symbol is drawn (in a square of `frameSide`).
    void setBusy(bool busy, double frameSide = 13);
    bool isBusy() const { return m_busy; }
    QString trailingSymbol() const { return m_trailingSymbol; }
    // The label and its symbols in `color` instead of the style's own ("Delete" in the danger red);
    // none goes back to the style's.
    void setLabelColor(std::optional<ThemeColor> color);
    const std::optional<ThemeColor>& labelColor() const { return m_labelColor; }
    // A prominent plate in `color` instead of the accent (a destructive button in the danger red);
    // none goes back to the accent.
    void setProminentFill(std::optional<ThemeColor> color);
    const std::optional<ThemeColor>& prominentFill() const { return m_prominentFill; }

    // How much of the button shows while it is disabled (0.45 unless set; 1 keeps its full colour).
    void setDisabledOpacity(double opacity);
    double disabledOpacity() const { return m_disabledOpacity; }

    QSize sizeHint() const override;
    // Whether the keyboard (Tab, Shift+Tab) gave it the focus it has.
    bool hasKeyboardFocus() const { return hasFocus() && m_keyboardFocus; }

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double textWidth() const;
    bool hasLeadingFrame() const { return m_busy || !m_leadingSymbol.isEmpty(); }
    double leadingFrameSide() const { return m_busy ? m_busyFrame : m_leadingFrame; }
    QRectF leadingFrame() const;
    void placeSpinner();

    bool m_prominent;
    QString m_leadingSymbol;
    double m_leadingSymbolSize = 0;
    double m_leadingFrame = 0;
    QString m_trailingSymbol;
    std::optional<ThemeColor> m_labelColor;
    std::optional<ThemeColor> m_prominentFill;
    bool m_busy = false;
    bool m_keyboardFocus = false;
    double m_disabledOpacity = 0.45;
    double m_busyFrame = 0;
    Spinner* m_spinner = nullptr;
};

} // namespace scrivlet
