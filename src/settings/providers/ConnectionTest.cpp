#include "settings/providers/ConnectionTest.h"

#include "core/UnicodeText.h"
#include "model/LanguageName.h"
#include "model/PromptAssembly.h"
#include "model/ReplyCleanup.h"
#include "model/ResultTexts.h"
#include "model/WritingAction.h"
#include "shell/FixSession.h"
#include "ui/ClampedText.h"
#include "ui/Fonts.h"
#include "ui/PlainText.h"
#include "ui/SemanticColors.h"
#include "ui/SymbolImage.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>

#include <cmath>

namespace scrivlet::ConnectionTest {

QString sampleText()
{
    return QStringLiteral("helo, this is a quick tset.");
}

GenerationRequest request(const LanguageDetector& detector)
{
    const WritingAction fix = WritingAction::builtIn(QStringLiteral("fix")).value_or(WritingAction {});
    const QString instructions = UnicodeText::trimmedWhiteSpace(fix.instructions);
    const QString sample = sampleText();
    SystemPromptParts parts;
    parts.appName = std::nullopt;
    parts.mode = PromptMode::GeneralEdit;
    parts.instructions = instructions;
    parts.rules = promptRules(PromptMode::GeneralEdit, languageRule(detectLanguageName(sample, detector)));
    parts.memoryNotes = std::nullopt;
    parts.example = fix.promptExample();
    GenerationRequest request;
    request.system = systemPrompt(parts);
    request.user = userPrompt(instructions, sample);
    request.temperature = 0.05;
    request.maxTokens = maxTokensFor(sample);
    return request;
}

QString successText(double seconds, const QString& reply)
{
    const QString cleaned = cleanOutput(reply, QString());
    return QStringLiteral("Replied in ") + durationText(seconds) + QStringLiteral(": \u201C")
        + UnicodeText::leftCharacters(cleaned, 40) + QStringLiteral("\u201D");
}

QString unbrokenTimes(const QString& text)
{
    static const QRegularExpression time(QStringLiteral("(\\d) s\\b"));
    QString unbroken = text;
    return unbroken.replace(time, QStringLiteral("\\1\u00A0s"));
}

} // namespace scrivlet::ConnectionTest

namespace scrivlet {
namespace {

constexpr double symbolGap = 5;
constexpr int successLines = 2;
constexpr int failureLines = 3;

} // namespace

ConnectionTestResult::ConnectionTestResult(QWidget* parent)
    : QWidget(parent)
{
    setFont(systemFont(11.5));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    hide();
}

void ConnectionTestResult::showSuccess(const QString& text)
{
    present(text, false);
}

void ConnectionTestResult::showFailure(const QString& text)
{
    present(text, true);
}

void ConnectionTestResult::clear()
{
    m_text.clear();
    setAccessibleName(QString());
    setToolTip(QString());
    hide();
}

void ConnectionTestResult::present(const QString& text, bool failure)
{
    m_text = text;
    m_failure = failure;
    setAccessibleName(text);
    updateGeometry();
    update();
    setVisible(true);
    resizeEvent(nullptr);
}

double ConnectionTestResult::symbolSide() const
{
    return std::round(QFontMetricsF(font()).ascent());
}

QStringList ConnectionTestResult::linesAt(int width) const
{
    if (m_text.isEmpty())
        return {};
    const double textWidth = std::max(1.0, width - symbolSide() - symbolGap);
    return clampedLines(
        ConnectionTest::unbrokenTimes(m_text), font(), textWidth, m_failure ? failureLines : successLines);
}

QSize ConnectionTestResult::sizeHint() const
{
    const double whole
        = symbolSide() + symbolGap + QFontMetricsF(font()).horizontalAdvance(ConnectionTest::unbrokenTimes(m_text));
    const int width = int(std::ceil(whole));
    return QSize(width, heightForWidth(width));
}

QSize ConnectionTestResult::minimumSizeHint() const
{
    return QSize(int(symbolSide() + symbolGap + 60), int(std::ceil(QFontMetricsF(font()).lineSpacing())));
}

int ConnectionTestResult::heightForWidth(int width) const
{
    const qsizetype lines = std::max<qsizetype>(1, linesAt(width).size());
    return int(std::ceil(std::max(symbolSide(), lines * QFontMetricsF(font()).lineSpacing())));
}

void ConnectionTestResult::resizeEvent(QResizeEvent* event)
{
    // Cut short: the whole line in the tooltip.
    const QStringList lines = linesAt(width());
    const bool cut = !lines.isEmpty() && lines.last().endsWith(u'…') && !m_text.endsWith(u'…');
    setToolTip(cut ? plainToolTip(m_text) : QString());
    if (event)
        QWidget::resizeEvent(event);
}

void ConnectionTestResult::paintEvent(QPaintEvent*)
{
    const QStringList lines = shownLines();
    if (lines.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF metrics(font());
    const double side = symbolSide();
    const double textLeft = side + symbolGap;
    const QColor color = (m_failure ? SemanticColors::warningText : SemanticColors::successText).resolved();
    SymbolImage::paint(painter, QRectF(0, (metrics.height() - side) / 2, side, side),
        m_failure ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("checkmark.circle.fill"), color);
    painter.setFont(font());
    painter.setPen(color);
    double top = 0;
    for (const QString& line : lines) {
        painter.drawText(
            QRectF(textLeft, top, width() - textLeft + 1, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
        top += metrics.lineSpacing();
    }
}

} // namespace scrivlet
