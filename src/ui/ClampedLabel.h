#pragma once

#include "ui/ThemedLabel.h"

namespace scrivlet {

// A plain-text label of at most `maxLines` lines at the width it is given, the last one cut with
// "…"; selectable. Screen readers and tooltips get the whole text.
class ClampedLabel : public ThemedLabel
{
    Q_OBJECT

public:
    ClampedLabel(QString text, int maxLines, const QFont& font, ColorSource color, QWidget* parent = nullptr);

    const QString& fullText() const { return m_fullText; }
    // A new text, clamped at the width the label has now.
    void setFullText(const QString& text);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QStringList linesAt(int width) const;
    void clamp();

    QString m_fullText;
    int m_maxLines;
};

} // namespace scrivlet
