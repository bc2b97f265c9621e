#pragma once

#include "ui/Toast.h"

#include <QWidget>

#include <memory>

class QTextLayout;
class QTimer;

namespace scrivlet {

// Draws a toast: the symbol in its status colour (or a spinner), then the title and detail as one
// text of at most three lines, in a row at most 460 wide. Exposed to assistive technologies as a
// notification whose name is the announcement.
class ToastWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ToastWidget(ToastView view, QWidget* parent = nullptr);
    ~ToastWidget() override;

    const ToastView& view() const { return m_view; }
    QSize sizeHint() const override;
    // How many lines the text takes (at most three).
    int lineCount() const;
    // How wide each line's text is, top to bottom.
    QList<double> lineWidths() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::unique_ptr<QTextLayout> layoutText(const QColor& ink, const QColor& muted) const;

    ToastView m_view;
    QTimer* m_spinnerTimer = nullptr;
    int m_spinnerStep = 0;
};

} // namespace scrivlet
