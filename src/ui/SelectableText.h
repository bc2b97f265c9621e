#pragma once

#include <QTextEdit>

#include <functional>

namespace scrivlet {

// A read-only text that flows over as many lines as its width needs, breaking a word only when it
// is longer than a line (an address, a path), so it never runs past its edge: selectable with the
// mouse, as tall as its text at the width it is given (height for width), never scrolling itself,
// with no frame or background of its own. Set with setPlainText, it is drawn in the colour given,
// taken again whenever the theme changes; DiffText writes formatted text into it instead.
class SelectableText : public QTextEdit
{
    Q_OBJECT

public:
    using ColorSource = std::function<QColor()>;

    // Without a colour source the text keeps the colours its formats give it.
    explicit SelectableText(const QFont& font, ColorSource color = {}, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyTheme();

    ColorSource m_color;
};

} // namespace scrivlet
