#include "settings/window/SettingsWindow.h"

#include "core/ServiceEndpoints.h"
#include "settings/common/SettingsContext.h"
#include "settings/common/SidebarGround.h"
#include "settings/window/SettingsPages.h"
#include "settings/window/SettingsSearch.h"
#include "settings/window/SidebarHelpBar.h"
#include "shell/AppState.h"
#include "shell/SettingsNavigation.h"
#include "ui/FocusRing.h"
#include "ui/Fonts.h"
#include "ui/KeyboardReach.h"
#include "ui/Logo.h"
#include "ui/PaletteColors.h"
#include "ui/RowPlate.h"
#include "ui/SearchField.h"
#include "ui/SelectableButtonAccessible.h"
#include "ui/Theme.h"
#include "ui/ThemePalette.h"
#include "ui/ThemedLabel.h"
#include "ui/Tiles.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace scrivlet {

namespace {

constexpr int sidebarWidth = 214;
constexpr int tileSize = 22;
constexpr int detailMaxWidth = 760;

QString versionText()
{
    return QStringLiteral("Scrivlet ") + appVersion();
}

// One pane's row: its tile and title; lit (white semibold on the accent) while it is the pane
// shown. Screen readers get the title and, when lit, the selected state.
class SidebarRow : public QAbstractButton
{
public:
    explicit SidebarRow(const SettingsPage& page)
        : m_page(page)
    {
        setText(page.title());
        setAccessibleName(page.title());
        setCheckable(true);
        setFocusPolicy(Qt::TabFocus);
        makeReturnPressRow(this);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Repaints on entering and leaving, for the hover shade.
        setAttribute(Qt::WA_Hover);
    }

    QSize sizeHint() const override { return QSize(sidebarWidth - 16, tileSize + 10); }

protected:
    void nextCheckState() override
    {
        // Lit by the window from the navigation.
    }

    void paintEvent(QPaintEvent*) override
    {
        const ThemePalette palette = ThemePalettes::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool lit = isChecked();
        if (!lit && underMouse()) {
            QPainterPath plate;
            plate.addRoundedRect(QRectF(rect()), 7, 7);
            QColor shade = palette.ink.resolved();
            shade.setAlphaF(0.07f);
            painter.fillPath(plate, shade);
        }
        paintRowPlate(painter, QRectF(rect()), 7, lit, hasFocus());
        const QRectF tile(7, (height() - tileSize) / 2.0, tileSize, tileSize);
        Tiles::paintIconTile(painter, tile, m_page.symbol(), m_page.colorHex());
        painter.setFont(systemFont(13, lit ? QFont::DemiBold : QFont::Normal));
        painter.setPen(lit ? QColor(Qt::white) : palette.ink.resolved());
        painter.drawText(QRectF(tile.right() + 9, 0, width() - tile.right() - 16, height()),
            Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    const SettingsPage& m_page;
};

QAccessibleInterface* sidebarRowAccessible(const QString&, QObject* object)
{
    if (object && object->isWidgetType() && dynamic_cast<SidebarRow*>(object))
        return new SelectableButtonAccessible(static_cast<QWidget*>(object), QAccessible::PageTab);
    return nullptr;
}

// The small product card above the help bar: the logo and the running version.
class ProductCard : public QWidget
{
public:
    ProductCard()
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(10, 10, 10, 10);
        layout->setSpacing(9);
        layout->addWidget(new Logo(30));
        name = new ThemedLabel(versionText(), systemFont(12, QFont::DemiBold), [] { return PaletteColors::ink(); });
        layout->addWidget(name, 1);
        setAccessibleName(versionText());
    }

    QLabel* name;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = PaletteColors::ink();
        fill.setAlphaF(0.04);
        QPainterPath plate;
        plate.addRoundedRect(QRectF(rect()), 10, 10);
        painter.fillPath(plate, fill);
    }
};

// The detail area's ground.
class DetailGround : public QWidget
{
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), ThemePalettes::current().paper.resolved());
    }
};

} // namespace

SettingsWindow::SettingsWindow(SettingsContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
{
    static const bool installed = [] {
        QAccessible::installFactory(sidebarRowAccessible);
        return true;
    }();
    Q_UNUSED(installed);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Painted buttons without a ring of their own (a memory's pin, a shortcut's ×) show the
    // keyboard's focus.
    new FocusRing(this);
    layout->addWidget(makeSidebar());

    m_detail = new QScrollArea(this);
    m_detail->setFrameShape(QFrame::NoFrame);
    m_detail->setWidgetResizable(true);
    m_detail->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar's room is kept whether or not a pane scrolls, so the content never jumps sideways
    // (the program's style draws nothing there while there is nothing to scroll).
    m_detail->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_detail->viewport()->setAutoFillBackground(false);
    // No stop of its own: Tab goes from the sidebar straight to the pane's first control, and the
    // area scrolls to whichever control the keyboard reaches.
    m_detail->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_detail, 1);

    connect(&m_context.navigation, &SettingsNavigation::paneChanged, this, [this] {
        refreshRows();
        showPane();
    });
    refreshRows();
    showPane();
}

QWidget* SettingsWindow::makeSidebar()
{
    auto* sidebar = new SidebarGround();
    sidebar->setFixedWidth(sidebarWidth);
    auto* column = new QVBoxLayout(sidebar);
    column->setContentsMargins(0, 12, 1, 0);
    column->setSpacing(2);

    m_search = new SearchField(QStringLiteral("Search"), QStringLiteral("Search settings"));
    auto* searchBox = new QHBoxLayout();
    searchBox->setContentsMargins(10, 0, 10, 8);
    searchBox->addWidget(m_search);
    column->addLayout(searchBox);
    connect(m_search, &SearchField::textEdited, this, &SettingsWindow::searchEdited);

    for (const SettingsPage* page : settingsPages()) {
        const SettingsPane pane = page->pane();
        auto* row = new SidebarRow(*page);
        connect(row, &QAbstractButton::clicked, this, [this, pane] { m_context.navigation.setPane(pane); });
        auto* box = new QHBoxLayout();
        box->setContentsMargins(8, 0, 8, 0);
        box->addWidget(row);
        column->addLayout(box);
        m_rows.insert(pane, row);
    }

    m_noMatch = new ThemedLabel(
        QString(), systemFont(12), [] { return PaletteColors::muted(); }, sidebar);
    m_noMatch->setWordWrap(true);
    m_noMatch->setContentsMargins(14, 14, 14, 14);
    m_noMatch->hide();
    column->addWidget(m_noMatch);
    column->addStretch(1);

    auto* card = new QHBoxLayout();
    card->setContentsMargins(10, 10, 10, 0);
    auto* product = new ProductCard();
    m_version = product->name;
    card->addWidget(product);
    column->addLayout(card);

    auto* footer = new QHBoxLayout();
    footer->setContentsMargins(10, 8, 10, 8);
    m_helpBar = new SidebarHelpBar(m_context.state.updates(), m_context.windows);
    footer->addWidget(m_helpBar);
    column->addLayout(footer);
    return sidebar;
}

QList<SettingsPane> SettingsWindow::listedPanes() const
{
    QList<SettingsPane> listed;
    for (const SettingsPage* page : settingsPages()) {
        if (!m_rows.value(page->pane())->isHidden())
            listed.append(page->pane());
    }
    return listed;
}

std::optional<SettingsPane> SettingsWindow::litPane() const
{
    for (const SettingsPage* page : settingsPages()) {
        const QAbstractButton* row = m_rows.value(page->pane());
        if (!row->isHidden() && row->isChecked())
            return page->pane();
    }
    return std::nullopt;
}

void SettingsWindow::searchEdited()
{
    const QList<SettingsPane> visible = visibleSettingsPanes(m_search->text());
    refreshRows();
    // Keep the selection when it is listed, or when nothing is; else move to the first listed.
    if (!visible.isEmpty() && !visible.contains(m_context.navigation.pane()))
        m_context.navigation.setPane(visible.first());
}

void SettingsWindow::refreshRows()
{
    const QList<SettingsPane> visible = visibleSettingsPanes(m_search->text());
    const SettingsPane selected = m_context.navigation.pane();
    for (auto row = m_rows.cbegin(); row != m_rows.cend(); ++row) {
        const bool listed = visible.contains(row.key());
        row.value()->setVisible(listed);
        const bool lit = listed && row.key() == selected;
        if (row.value()->isChecked() != lit) {
            row.value()->setChecked(lit);
            QAccessible::State changed;
            changed.selected = true;
            QAccessibleStateChangeEvent event(row.value(), changed);
            QAccessible::updateAccessibility(&event);
        }
    }
    m_noMatch->setText(noSettingsMatchText(m_search->text()));
    m_noMatch->setVisible(visible.isEmpty());
}

void SettingsWindow::showPane()
{
    const SettingsPane shown = m_context.navigation.pane();
    auto* ground = new DetailGround();
    // Never wider than the area: nothing can scroll it sideways (there is no bar for that), and
    // the panes cut long names to the width they are given.
    ground->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* outer = new QHBoxLayout(ground);
    outer->setContentsMargins(28, 40, 28, 28);
    outer->setSpacing(0);
    auto* column = new QVBoxLayout();
    column->setSpacing(14);
    m_paneView = settingsPage(shown).makeWidget(m_context);
    // As wide as the area allows up to 760, at the leading edge; the rest of the width stays empty.
    m_paneView->setMaximumWidth(detailMaxWidth);
    column->addWidget(m_paneView);
    column->addStretch(1);
    outer->addLayout(column, 1);
    outer->addStretch(0);
    // The old pane may be the one whose control asked for the change (the Models pane's switch),
    // still inside its click: it goes on a later turn.
    if (QWidget* old = m_detail->takeWidget())
        old->deleteLater();
    m_detail->setWidget(ground);
    m_detail->verticalScrollBar()->setValue(0);
    // Tab follows the screen, also after rows arrive or controls are replaced: whenever the pane's
    // layout changes, once it has settled.
    m_paneView->installEventFilter(this);
    scheduleTabOrder();
    emit paneShown(shown);
}

void SettingsWindow::scheduleTabOrder()
{
    if (m_tabOrderScheduled)
        return;
    m_tabOrderScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_tabOrderScheduled = false;
            if (m_paneView)
                orderTabsByPosition(m_paneView);
        },
        Qt::QueuedConnection);
}

bool SettingsWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_paneView && event->type() == QEvent::LayoutRequest)
        scheduleTabOrder();
    return QWidget::eventFilter(watched, event);
}

} // namespace scrivlet
