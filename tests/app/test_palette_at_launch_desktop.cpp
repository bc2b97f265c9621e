// The program started over an app that already has the keyboard focus and a selection: the first
// palette, opened with the shortcut before anything else happens in that app, reads the selection
// over the accessibility bus. `scrivlet` itself runs here, so it hears of no focus change from the
// app before the palette opens.
#include "core/UserDefaults.h"
#include "model/Preferences.h"
#include "platform/Desktop.h"
#include "platform/TextTargetApp.h"
#include "support/ProcessWindows.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>

using namespace scrivlet;
using scrivlet::testing::ProcessWindows;

namespace {

constexpr int generousTimeout = 30000;

void xdotool(const QStringList& arguments)
{
    QProcess::execute(QStringLiteral("xdotool"), arguments);
}

// The accessible name of the palette's header, which says what the palette read (or that it read
// nothing); none while no palette of `processId` is on the bus.
std::optional<QString> paletteHeader(qint64 processId)
{
    RunningApplication program;
    program.processId = processId;
    const AccessibleElementPointer application = Desktop::system().accessibility.applicationElement(program);
    if (!application)
        return std::nullopt;
    QList<AccessibleElementPointer> queue = application->children();
    for (qsizetype index = 0; index < queue.size() && index < 400; ++index) {
        const QString name = queue[index]->title().value_or(QString());
        if (name.startsWith(QStringLiteral("Selected in")) || name.startsWith(QStringLiteral("Whole field in"))
            || name.startsWith(QStringLiteral("Nothing selected")))
            return name;
        queue.append(queue[index]->children());
    }
    return std::nullopt;
}

// The window that owns the clipboard now, as the X server has it.
xcb_window_t clipboardOwner()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    xcb_intern_atom_reply_t* atom
        = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, 9, "CLIPBOARD"), nullptr);
    xcb_get_selection_owner_reply_t* owner = atom
        ? xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr)
        : nullptr;
    const xcb_window_t window = owner ? owner->owner : xcb_window_t(XCB_WINDOW_NONE);
    std::free(owner);
    std::free(atom);
    xcb_disconnect(connection);
    return window;
}

} // namespace

class TestPaletteAtLaunchDesktop : public QObject
{
    Q_OBJECT

private:
    TextTargetApp m_qt;
    ProcessWindows m_windows;
    QProcess m_program;

private slots:
    void initTestCase()
    {
        QVERIFY(switchAccessibilityOn(generousTimeout));
        QVERIFY(m_qt.start(QStringLiteral(SCRIVLET_QT_TEXT_TARGET)));

        // The settings the program finds: the guide done (no window of its own takes the focus),
        // no update check.
        const QString configFolder
            = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Scrivlet");
        QVERIFY(QDir().mkpath(configFolder));
        UserDefaults defaults(configFolder + QStringLiteral("/defaults.json"));
        Preferences prefs(defaults);
        prefs.setHasCompletedOnboarding(true);
        prefs.setCheckForUpdates(false);
        defaults.flush();
    }

    void cleanupTestCase()
    {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.terminate();
            QVERIFY(m_program.waitForFinished(10000));
        }
    }

    void theFirstPaletteReadsASelectionMadeBeforeLaunch()
    {
        const QString sentence = QStringLiteral("Fix teh text");
        QVERIFY(m_qt.setWithFocus(QStringLiteral("line"), sentence, 4, 7));

        m_program.setProcessChannelMode(QProcess::ForwardedChannels);
        m_program.start(QStringLiteral(SCRIVLET_PROGRAM));
        QVERIFY(m_program.waitForStarted(generousTimeout));
        const qint64 pid = m_program.processId();
        // Its icon in the tray: the program is up, its shortcuts taken.
        QTRY_COMPARE_WITH_TIMEOUT(m_windows.trayIcons(pid).size(), 1, generousTimeout);
        QVERIFY(m_qt.waitUntilInFront(generousTimeout));

        // The user's clipboard, which a read over the bus leaves alone (a synthetic copy, the way
        // out when the focus is not known, would take it over).
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->setText(QStringLiteral("kept on the clipboard"));
        QVERIFY(clipboard->ownsClipboard());
        const xcb_window_t ours = clipboardOwner();
        QVERIFY(ours != XCB_WINDOW_NONE);

        // The shortcut held for a second, as a user may: meanwhile its grab takes the focus from
        // the app's window (Qt lets it go after 0.4 s) and gives it back on the release.
        xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+alt+space")});
        QTest::qWait(1000);
        xdotool({QStringLiteral("keyup"), QStringLiteral("space"), QStringLiteral("keyup"), QStringLiteral("alt"),
            QStringLiteral("keyup"), QStringLiteral("ctrl")});
        std::optional<QString> header;
        QTRY_VERIFY_WITH_TIMEOUT((header = paletteHeader(pid)).has_value(), generousTimeout);
        QCOMPARE(*header, QStringLiteral("Selected in scrivlet-qt-target: “teh”"));
        QVERIFY2(clipboardOwner() == ours, "the selection was copied through the clipboard");

        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        QVERIFY(m_qt.waitUntilInFront(generousTimeout));
        QCOMPARE(m_qt.text(QStringLiteral("line")), std::optional(sentence));
        QCOMPARE(clipboard->text(), QStringLiteral("kept on the clipboard"));
    }
};

QTEST_MAIN(TestPaletteAtLaunchDesktop)
#include "test_palette_at_launch_desktop.moc"
