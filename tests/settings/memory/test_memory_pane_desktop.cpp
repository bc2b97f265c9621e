// The Memory pane on the test desktop's X server, driven as a user would through XTEST: a double
// click starts editing a row, Return saves it and Escape drops it, and the row's menu copies and
// forgets.

#include "memory/MemoryStore.h"
#include "settings/memory/MemoryPane.h"
#include "settings/memory/MemoryRow.h"
#include "ui/SymbolButton.h"

#include "settings/SettingsScene.h"

#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QTest>

using namespace scrivlet;
using namespace scrivlet::testing;

namespace {

void xdotool(const QStringList& arguments)
{
    QProcess::execute(QStringLiteral("xdotool"), arguments);
}

// Moves the pointer to the middle of `widget` and clicks `button` `times` times.
void click(QWidget* widget, int button = 1, int times = 1)
{
    const QPoint centre = widget->mapToGlobal(widget->rect().center());
    // From elsewhere first: the pointer arrives over the widget as it would from the user's hand.
    xdotool({QStringLiteral("mousemove"), QString::number(centre.x() + 40), QString::number(centre.y() + 40)});
    xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
        QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(times), QStringLiteral("--delay"),
        QStringLiteral("80"), QString::number(button)});
}

// Right-clicks the row's text until its menu shows: a press that follows a closing menu at once
// may still go to the menu's grab, not to the row.
QMenu* openMenu(MemoryRow* row)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        click(row->findChild<QWidget*>("memoryText"), 3);
        const auto shown = [row] {
            const QMenu* menu = row->findChild<QMenu*>();
            return menu && menu->isVisible();
        };
        if (QTest::qWaitFor(shown, 2000))
            return row->findChild<QMenu*>();
    }
    return nullptr;
}

void key(const QString& keys)
{
    xdotool({QStringLiteral("key"), keys});
}

void typeText(const QString& text)
{
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

} // namespace

class TestMemoryPaneDesktop : public QObject
{
    Q_OBJECT

    std::unique_ptr<SettingsScene> m_scene;
    std::unique_ptr<Themed> m_window;
    MemoryPane* m_pane = nullptr;

    MemoryStore& memory() { return m_scene->state.memory(); }

    MemoryItem stored(const QString& text)
    {
        for (const MemoryItem& item : memory().items()) {
            if (item.text == text)
                return item;
        }
        return {};
    }

private slots:
    void init()
    {
        m_scene = std::make_unique<SettingsScene>();
        memory().add(QStringLiteral("I lead design at Corvala."), MemoryKind::About, std::nullopt, false);
        memory().add(QStringLiteral("My cat is called Miso."), MemoryKind::About, std::nullopt, false);
        m_pane = new MemoryPane(MemoryServices::of(m_scene->context));
        m_window = SettingsScene::window(m_pane, QSize(980, 1000));
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    void cleanup()
    {
        m_window.reset();
        m_scene.reset();
    }

    void aDoubleClickEditsAndReturnSaves()
    {
        const QUuid id = stored("I lead design at Corvala.").id;
        click(m_pane->row(id)->findChild<QWidget*>("memoryText"), 1, 2);
        QTRY_VERIFY(m_pane->row(id) && m_pane->row(id)->editField());
        QTRY_VERIFY(m_pane->row(id)->editField()->hasFocus());
        key("End");
        typeText(" Since 2021.");
        QTRY_COMPARE(m_pane->row(id)->editField()->text(), "I lead design at Corvala. Since 2021.");
        key("Return");
        QTRY_COMPARE(m_pane->editingID(), std::nullopt);
        QCOMPARE(stored("I lead design at Corvala. Since 2021.").id, id);

        // Escape drops an edit.
        m_pane->row(id)->editButton()->click();
        QTRY_VERIFY(m_pane->row(id)->editField()->hasFocus());
        typeText(" Dropped.");
        QTRY_VERIFY(m_pane->row(id)->editField()->text().endsWith(" Dropped."));
        key("Escape");
        QTRY_COMPARE(m_pane->editingID(), std::nullopt);
        QCOMPARE(stored("I lead design at Corvala. Since 2021.").id, id);
    }

    void theRowMenuCopiesAndForgets()
    {
        const QUuid id = stored("My cat is called Miso.").id;
        QMenu* menu = openMenu(m_pane->row(id));
        QVERIFY(menu);
        QStringList items;
        for (const QAction* action : menu->actions())
            items.append(action->isSeparator() ? QStringLiteral("—") : action->text());
        QCOMPARE(items, QStringList({"Edit", "Pin to Every Request", "Copy", "—", "Forget"}));
        // Down to "Copy", the third item.
        key("Down");
        key("Down");
        key("Down");
        key("Return");
        QTRY_COMPARE(m_scene->fake.clipboard.text(), "My cat is called Miso.");
        // The menu goes once it is closed.
        QTRY_VERIFY(!m_pane->row(id)->findChild<QMenu*>());

        QVERIFY(openMenu(m_pane->row(id)));
        key("Up");
        key("Return");
        QTRY_COMPARE(memory().items().size(), 1);
        QCOMPARE(m_scene->confirmations.asked.size(), 0);
    }
};

QTEST_MAIN(TestMemoryPaneDesktop)
#include "test_memory_pane_desktop.moc"
