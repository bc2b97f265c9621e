#pragma once

#include "ui/ThemedLabel.h"

namespace scrivlet {

// The small caption above a card: its text in upper case, 10.5 points semibold, slightly spaced,
// in the palette's muted colour, inset 4 from the leading edge and 8 from the top.
class SectionLabel : public ThemedLabel
{
    Q_OBJECT

public:
    explicit SectionLabel(const QString& text, QWidget* parent = nullptr);
};

} // namespace scrivlet
