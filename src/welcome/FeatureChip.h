#pragma once

#include <QWidget>

namespace scrivlet {

// A symbol and a short label on a capsule of the palette's tint: one promise on the guide's
// welcome page.
class FeatureChip : public QWidget
{
    Q_OBJECT

public:
    FeatureChip(QString symbol, QString text, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    QString m_text;
};

} // namespace scrivlet
