#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace scrivlet {

// A row's title (13 points, medium, in ink) with an optional detail line below it (11.5 points,
// muted unless another colour is given). A detail that is absent or empty shows no second line.
// Both are plain text whatever they hold.
class RowText : public QWidget
{
    Q_OBJECT

public:
    using ColorSource = std::function<QColor()>;

    explicit RowText(const QString& title, const std::optional<QString>& detail = std::nullopt,
        ColorSource detailColor = {}, QWidget* parent = nullptr);

    QString title() const;
    void setTitle(const QString& title);
    // The detail shown now; none when no line is shown.
    std::optional<QString> detail() const;
    void setDetail(const std::optional<QString>& detail);
    void setDetailColor(ColorSource detailColor);

    QLabel* titleLabel() const { return m_title; }
    QLabel* detailLabel() const { return m_detail; }

private:
    void applyDetailColor();

    QLabel* m_title;
    QLabel* m_detail;
    ColorSource m_detailColor;
};

} // namespace scrivlet
