#pragma once

#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;

namespace scrivlet {

// The common page of the welcome guide's steps after the first: an optional symbol tile, the title
// and subtitle, the step's own content, and its buttons in a row at the bottom. Title and subtitle
// are shown as given; the subtitle wraps within 500 points rather than being cut.
class StepLayout : public QWidget
{
    Q_OBJECT

public:
    StepLayout(const std::optional<QString>& symbol, const QString& title, const QString& subtitle, QWidget* content,
        QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);
    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }

    // The row the step's buttons go in, 10 apart, centred.
    QHBoxLayout* actions() const { return m_actions; }

private:
    QLabel* m_title;
    QLabel* m_subtitle;
    QHBoxLayout* m_actions;
};

} // namespace scrivlet
