#pragma once

#include "palette/CaptureRefusal.h"
#include "shell/TextCapture.h"

#include <QWidget>

#include <optional>

namespace scrivlet {

// The palette's top line: where the captured text came from and the start of it, or why there is
// none: the refusal given, else that nothing is selected. The app's name and the text are drawn as
// plain text; the text is cut at the end when it does not fit. `cornerRadius` rounds the top
// corners of its tinted band to the panel's.
class PaletteHeader : public QWidget
{
    Q_OBJECT

public:
    PaletteHeader(const std::optional<TextCapture>& capture, const std::optional<CaptureRefusal>& refusal,
        double cornerRadius, QWidget* parent = nullptr);

    // "Selected in Mail:", "Whole field in Mail:", the refusal, or the sentence that nothing is
    // selected.
    const QString& lead() const { return m_lead; }
    // "“" + the shortened captured text + "”"; empty without a capture.
    const QString& snippet() const { return m_snippet; }
    const QString& symbol() const { return m_symbol; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_lead;
    QString m_snippet;
    QString m_symbol;
    bool m_hasCapture;
    double m_cornerRadius;
};

} // namespace scrivlet
