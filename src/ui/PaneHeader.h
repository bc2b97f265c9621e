#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace scrivlet {

// The title block at the top of a settings pane: the title (20 points, bold) over a subtitle in
// the palette's muted colour, and an optional accessory (a button, a switch) at the trailing end.
class PaneHeader : public QWidget
{
    Q_OBJECT

public:
    PaneHeader(const QString& title, const QString& subtitle, QWidget* accessory = nullptr, QWidget* parent = nullptr);

    QString title() const;
    QString subtitle() const;
    QWidget* accessory() const { return m_accessory; }
    // Puts `accessory` at the trailing end in place of the current one (which is deleted).
    void setAccessory(QWidget* accessory);

    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }

private:
    QLabel* m_title;
    QLabel* m_subtitle;
    QWidget* m_accessory = nullptr;
    QHBoxLayout* m_layout;
};

} // namespace scrivlet
