#pragma once

#include "engines/EngineDescription.h"

#include <QWidget>

#include <optional>

namespace scrivlet {

class Pill;

// The palette's bottom line: how to choose, run and close, the hint that "remember" saves a
// sentence (the first to give way when room is short), and a pill naming the default engine
// when one is set and usable. `cornerRadius` rounds the bottom corners of its band.
class PaletteFooter : public QWidget
{
    Q_OBJECT

public:
    PaletteFooter(const std::optional<EngineDescription>& engine, double cornerRadius, QWidget* parent = nullptr);

    // The engine's pill; none without a usable default engine.
    Pill* enginePill() const { return m_pill; }
    QWidget* rememberHint() const { return m_rememberHint; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_cornerRadius;
    Pill* m_pill = nullptr;
    QWidget* m_rememberHint = nullptr;
};

} // namespace scrivlet
