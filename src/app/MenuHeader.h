#pragma once

#include <QWidget>

#include <functional>

class QLabel;

namespace scrivlet {

class AppState;
class ClampedLabel;
class Clock;

// The first row of the status menu: the logo and name, a one-line status with a coloured dot, and
// today's two counters. It redraws whenever what it shows changes, for as long as the menu that
// holds it is open. Holds no data of its own.
class MenuHeader : public QWidget
{
    Q_OBJECT

public:
    static constexpr int menuWidth = 290;

    MenuHeader(AppState& state, const Clock& clock, QWidget* parent = nullptr);

    QString statusText() const;
    QSize sizeHint() const override;

private:
    void refresh();

    AppState& m_state;
    const Clock& m_clock;
    ClampedLabel* m_status;
    QLabel* m_fixes;
    QLabel* m_fixesLabel;
    QLabel* m_typos;
    QLabel* m_typosLabel;
    QWidget* m_dot;
    QWidget* m_fixesChip;
    QWidget* m_typosChip;
};

} // namespace scrivlet
