/*
 * Lays out and paints the content of one toast: an icon or spinner on the left, and the title and
 * detail beside it as one formatted text. Measuring and painting both build the text through
 * `layoutText` and place it through `arrange`, so the size the widget asks for matches what it
 * later draws. Nothing laid out is kept between calls; the text is shaped afresh each time from
 * the stored view. The only state that changes is the spinner step, which a timer moves on while a
 * working toast is visible.
 */
#include "ui/ToastWidget.h"

#include "ui/Fonts.h"
#include "ui/SemanticColors.h"
#include "ui/Spinner.h"
#include "ui/SymbolImage.h"
#include "ui/ThemePalette.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTimer>

#include <cmath>

namespace scrivlet {

namespace {

constexpr double rowMaxWidth = 460;
constexpr double horizontalMargin = 14;
constexpr double verticalMargin = 8;
constexpr double spacing = 8;
constexpr double iconSide = 16;
constexpr int maxLines = 3;
// What the row leaves for text: 460 − 2 × 14 − 16 − 8 = 408. A line this wide brings the widget to
// exactly 460.
constexpr double textMaxWidth = rowMaxWidth - 2 * horizontalMargin - iconSide - spacing;
const QString detailSeparator = QStringLiteral("  ·  ");

QFont titleFont()
{
    return systemFont(12.5, QFont::DemiBold);
}

QFont detailFont()
{
    return systemFont(12);
}

// Where the parts of a toast go, from its text layout.
struct Arrangement
{
    QPointF textOrigin;
    QRectF iconRect;
    QSize size;
};

// Works in the layout's own coordinates, where the first line starts at y = 0, then adds the
// margins. It measures with `titleFont()`, so the layout's first line has to be set in that font
// for the icon to line up.
Arrangement arrange(const QTextLayout& layout)
{
    double textWidth = 0;
    double textHeight = 0;
    for (int index = 0; index < layout.lineCount(); ++index) {
        textWidth = std::max(textWidth, layout.lineAt(index).naturalTextWidth());
        textHeight = layout.lineAt(index).rect().bottom();
    }
    // The icon sits on the first line: centred on the title's capital letters.
    const double firstBaseline = layout.lineCount() > 0 ? layout.lineAt(0).ascent() : 0;
    const double iconCentre = firstBaseline - QFontMetricsF(titleFont()).capHeight() / 2;
    // Moves text and icon down together when the icon would rise into the top margin. With the
    // capitals' centre at 7.5, half the icon is 8, so both move by 0.5 and the icon's top lands on
    // the margin.
    const double shift = std::max(0.0, iconSide / 2 - iconCentre);
    Arrangement arrangement;
    arrangement.textOrigin = {horizontalMargin + iconSide + spacing, verticalMargin + shift};
    arrangement.iconRect = {horizontalMargin, verticalMargin + shift + iconCentre - iconSide / 2, iconSide, iconSide};
    // In a one-line toast the icon can reach lower than the text, so the deeper of the two sets
    // the height.
    const double contentHeight = std::max(shift + textHeight, arrangement.iconRect.bottom() - verticalMargin);
    arrangement.size = QSize(int(std::ceil(arrangement.textOrigin.x() + textWidth + horizontalMargin)),
        int(std::ceil(2 * verticalMargin + contentHeight)));
    return arrangement;
}

// Breaks `text` into lines no wider than `width`; the first `titleLength` characters look like the
// title and the rest, separator included, like the detail.
std::unique_ptr<QTextLayout> laidOutIn(
    double width, const QString& text, qsizetype titleLength, const QColor& ink, const QColor& muted)
{
    auto layout = std::make_unique<QTextLayout>(text, titleFont());
    QTextCharFormat title;
    title.setFont(titleFont());
    title.setForeground(ink);
    QTextCharFormat detail;
    detail.setFont(detailFont());
    detail.setForeground(muted);
    // A text cut short inside the title is shorter than `titleLength`; the range is capped there
    // and no detail range is added.
    QList<QTextLayout::FormatRange> formats {{0, int(std::min(titleLength, text.size())), title}};
    if (text.size() > titleLength)
        formats.append({int(titleLength), int(text.size() - titleLength), detail});
    layout->setFormats(formats);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->beginLayout();
    double y = 0;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(width);
        // QTextLayout doesn't stack lines itself. `arrange` reads the text's height from the last
        // line's bottom, so each line must be placed below the one before.
        line.setPosition({0, y});
        y += line.height();
    }
    layout->endLayout();
    return layout;
}

// The text in as many lines as the widest room needs, each as narrow as that count allows, so a
// wrapped text ends in a line about as long as the others, never one word alone.
std::unique_ptr<QTextLayout> laidOut(const QString& text, qsizetype titleLength, const QColor& ink, const QColor& muted)
{
    std::unique_ptr<QTextLayout> widest = laidOutIn(textMaxWidth, text, titleLength, ink, muted);
    const int lines = widest->lineCount();
    if (lines < 2)
        return widest;
    // Binary search for the narrowest whole width that keeps the line count; two lines search from
    // 204 to 408. `high` is a width known to fit throughout, so it is the one used at the end.
    int low = int(std::ceil(textMaxWidth / lines));
    int high = int(textMaxWidth);
    while (low < high) {
        const int middle = (low + high) / 2;
        if (laidOutIn(middle, text, titleLength, ink, muted)->lineCount() <= lines)
            high = middle;
        else
            low = middle + 1;
    }
    return laidOutIn(high, text, titleLength, ink, muted);
}

// Qt passes class names to this factory, so the literal must stay equal to the widget's qualified
// name. Null leaves other objects to other factories.
QAccessibleInterface* toastAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("scrivlet::ToastWidget") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    return nullptr;
}

} // namespace

ToastWidget::ToastWidget(ToastView view, QWidget* parent)
    : QWidget(parent)
    , m_view(std::move(view))
{
    // The static makes the factory install once per process, with the first toast built, before
    // anything can ask for that toast's accessible interface.
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(toastAccessible);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);
    setAccessibleName(m_view.announcement());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (m_view.style == Toast::Style::Working) {
        m_spinnerTimer = new QTimer(this);
        m_spinnerTimer->setInterval(100);
        connect(m_spinnerTimer, &QTimer::timeout, this, [this] {
            // Wraps round to keep the step between 0 and `spokes` − 1.
            m_spinnerStep = (m_spinnerStep + 1) % Spinner::spokes;
            update();
        });
    }
}

ToastWidget::~ToastWidget() = default;

std::unique_ptr<QTextLayout> ToastWidget::layoutText(const QColor& ink, const QColor& muted) const
{
    QString text = m_view.title;
    if (m_view.detail)
        text += detailSeparator + *m_view.detail;
    std::unique_ptr<QTextLayout> layout = laidOut(text, m_view.title.size(), ink, muted);
    if (layout->lineCount() <= maxLines)
        return layout;

    // Too long: the longest run of whole characters that fits in three lines with "…" after it.
    QList<qsizetype> boundaries;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // Each entry is the end of one whole character, so a cut never splits a combined letter or
    // emoji. The finder returns −1 past the end, which stops the loop.
    for (qsizetype position = finder.toNextBoundary(); position > 0; position = finder.toNextBoundary())
        boundaries.append(position);
    qsizetype fitting = 0;
    qsizetype low = 0;
    qsizetype high = boundaries.size() - 1;
    // `fitting` counts characters rather than holding an index, so 0 means that not even one fits.
    // With 100 characters the first try keeps 50; if they fit, `fitting` becomes 50 and the search
    // goes on above them.
    while (low <= high) {
        const qsizetype middle = (low + high) / 2;
        const QString shortened = text.left(boundaries[middle]).trimmed() + QStringLiteral("…");
        if (laidOut(shortened, m_view.title.size(), ink, muted)->lineCount() <= maxLines) {
            fitting = middle + 1;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    const QString shortened = text.left(fitting > 0 ? boundaries[fitting - 1] : 0).trimmed() + QStringLiteral("…");
    return laidOut(shortened, m_view.title.size(), ink, muted);
}

QSize ToastWidget::sizeHint() const
{
    // Colours don't affect the measurements, so black stands in for the theme's.
    return arrange(*layoutText(Qt::black, Qt::black)).size;
}

int ToastWidget::lineCount() const
{
    return layoutText(Qt::black, Qt::black)->lineCount();
}

QList<double> ToastWidget::lineWidths() const
{
    const std::unique_ptr<QTextLayout> layout = layoutText(Qt::black, Qt::black);
    QList<double> widths;
    for (int index = 0; index < layout->lineCount(); ++index)
        widths.append(layout->lineAt(index).naturalTextWidth());
    return widths;
}

void ToastWidget::paintEvent(QPaintEvent*)
{
    // Colours are looked up at each paint, so a repaint picks up the current theme.
    const ThemePalette palette = ThemePalettes::current();
    const QColor muted = palette.muted.resolved();
    const std::unique_ptr<QTextLayout> layout = layoutText(palette.ink.resolved(), muted);
    const Arrangement arrangement = arrange(*layout);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    layout->draw(&painter, arrangement.textOrigin);

    switch (m_view.style) {
    case Toast::Style::Success:
        SymbolImage::paint(painter, arrangement.iconRect, m_view.symbol, SemanticColors::success.resolved());
        break;
    case Toast::Style::Warning:
        SymbolImage::paint(painter, arrangement.iconRect, m_view.symbol, SemanticColors::warning.resolved());
        break;
    case Toast::Style::Working:
        Spinner::paint(painter, arrangement.iconRect.center(), iconSide / 2 - 1, m_spinnerStep, muted);
        break;
    }
}

void ToastWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The timer exists only for working toasts, and runs only while the widget is shown.
    if (m_spinnerTimer)
        m_spinnerTimer->start();
}

void ToastWidget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_spinnerTimer)
        m_spinnerTimer->stop();
}

} // namespace scrivlet
