#pragma once

#include <QAbstractButton>

namespace scrivlet {

// The panel's push button: 12.5-point semibold label, 12 × 6 padding, rounded corners. The
// prominent one is white on the palette's accent (the one Return presses); the quiet one is ink on
// a neutral fill. It dims while pressed and never takes the keyboard focus.
class AccentButton : public QAbstractButton
{
    Q_OBJECT

public:
    AccentButton(const QString& text, bool prominent, QWidget* parent = nullptr);

    bool isProminent() const { return m_prominent; }
    // A symbol before the text (or alone, when the text is empty), drawn `symbolSize` points in a
    // square of `frameSide`.
    void setLeadingSymbol(const QString& symbol, double symbolSize, double frameSide);
    // A symbol after the text, 5 points from it.
    void setTrailingSymbol(const QString& symbol);
    QString leadingSymbol() const { return m_leadingSymbol; }
    QString trailingSymbol() const { return m_trailingSymbol; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double textWidth() const;

    bool m_prominent;
    QString m_leadingSymbol;
    double m_leadingSymbolSize = 0;
    double m_leadingFrame = 0;
    QString m_trailingSymbol;
};

} // namespace scrivlet
