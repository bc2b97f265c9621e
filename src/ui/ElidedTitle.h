#pragma once

#include <QWidget>

namespace scrivlet {

// One line of plain text in the colour palette's ink, cut in the middle with "…" when it does not
// fit.
class ElidedTitle : public QWidget
{
    Q_OBJECT

public:
    ElidedTitle(const QString& text, const QFont& font, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    // What is drawn at the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

} // namespace scrivlet
