#pragma once

#include <QWidget>

namespace scrivlet {

class Switch;
class TextDiff;

// A mock of the preview panel in the current palette: the header with the logo, an action and a
// model, a sample fix as a word diff, and the footer with its switch and buttons. The switch only
// flips itself and the buttons do nothing: it is a picture of the theme.
class ThemePreview : public QWidget
{
    Q_OBJECT

public:
    explicit ThemePreview(QWidget* parent = nullptr);

    // The sample fix, made once for the whole run.
    static const TextDiff& sampleDiff();

    Switch* soundSwitch() const { return m_sound; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Switch* m_sound;
    QWidget* m_footer;
};

} // namespace scrivlet
