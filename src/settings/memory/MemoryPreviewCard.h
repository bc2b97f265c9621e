#pragma once

#include "memory/MemoryRanker.h"

#include <QList>
#include <QStringList>

#include "ui/Card.h"

class QLabel;
class QVBoxLayout;

namespace scrivlet {

class SymbolLabel;

// The Memory pane's card under a draft: how many memories a rewrite of it would take along, one
// line per memory (its kind's tile, its text, why it was chosen), and a warning while memory is
// switched off. Memory texts are shown as plain text.
class MemoryPreviewCard : public Card
{
    Q_OBJECT

public:
    explicit MemoryPreviewCard(QWidget* parent = nullptr);

    void show(const QList<MemoryRanker::Match>& matches, bool memoryOn);

    // For tests: the heading, each line's text and its reason, and the warning.
    QString heading() const;
    QStringList lineTexts() const;
    QStringList reasons() const;
    bool showsWarning() const;

private:
    QLabel* m_heading;
    QVBoxLayout* m_lines;
    SymbolLabel* m_warning;
};

} // namespace scrivlet
