#pragma once

#include "model/GenerationRequest.h"
#include "platform/LanguageDetector.h"

#include <QString>
#include <QStringList>
#include <QWidget>

namespace scrivlet {

// The one small request a provider's "Test connection" sends, and how its answer reads.
namespace ConnectionTest {

// The sample the test asks the model to fix.
QString sampleText();

// The built-in fix action's request on the sample, as a general edit: the language rule always
// second among the rules, no memory, temperature 0.05, and the output budget of the sample.
GenerationRequest request(const LanguageDetector& detector = LanguageDetector::standard());

// "Replied in 1.2 s: “…”" with the first 40 characters of the cleaned reply.
QString successText(double seconds, const QString& reply);

// The line as it is laid out: a time such as "0.1 s" is kept on one line (a no-break space).
QString unbrokenTimes(const QString& text);

} // namespace ConnectionTest

// The outcome of the last test under the test row: its symbol and its line across the width it is
// given — a success on at most two lines, a failure on at most three, the last cut with "…"
// (screen readers and the tooltip get it whole).
class ConnectionTestResult : public QWidget
{
    Q_OBJECT

public:
    explicit ConnectionTestResult(QWidget* parent = nullptr);

    void showSuccess(const QString& text);
    void showFailure(const QString& text);
    // Shows nothing (no test yet, or one under way).
    void clear();

    QString text() const { return m_text; }
    bool isFailure() const { return m_failure; }
    // The lines shown at the current width.
    QStringList shownLines() const { return linesAt(width()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void present(const QString& text, bool failure);
    double symbolSide() const;
    QStringList linesAt(int width) const;

    QString m_text;
    bool m_failure = false;
};

} // namespace scrivlet
