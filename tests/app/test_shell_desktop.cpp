// The program itself on a real desktop: its icon in the tray host, the menu a click opens, a fix
// chosen there, links handed over by a second start, one copy however it is started.
#include "core/UserDefaults.h"
#include "engines/LocalModelStore.h"
#include "model/Preferences.h"
#include "platform/Clock.h"
#include "platform/TextTargetApp.h"
#include "platform/fake/FakeAccessibility.h"
#include "shell/AppState.h"
#include "support/TestModels.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace scrivlet;

namespace {

constexpr int generousTimeout = 30000;

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Visible windows of a process, by xdotool.
QStringList visibleWindows(qint64 pid)
{
    return run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--pid", QString::number(pid)})
        .split(u'\n', Qt::SkipEmptyParts);
}

QString windowName(const QString& window)
{
    return run(QStringLiteral("xdotool"), {"getwindowname", window}).trimmed();
}

bool hasWindowNamed(qint64 pid, const QString& name)
{
    for (const QString& window : visibleWindows(pid))
        if (windowName(window) == name)
            return true;
    return false;
}

// The tray host's tree: our icon is a window of ours reparented into it. Its absolute centre.
std::optional<QPoint> trayIconCentre(qint64 pid)
{
    const QString tree = run(QStringLiteral("xwininfo"), {"-root", "-tree"});
    const qsizetype panel = tree.indexOf(QStringLiteral("\"panel\""));
    if (panel < 0)
        return std::nullopt;
    for (const QString& window :
        run(QStringLiteral("xdotool"), {"search", "--pid", QString::number(pid)}).split(u'\n', Qt::SkipEmptyParts)) {
        const QString info = run(QStringLiteral("xwininfo"), {"-id", window, "-tree"});
        if (!info.contains(QStringLiteral("Parent window id")) || info.contains(QStringLiteral("(the root window)")))
            continue;
        // Only a window below the panel counts.
        const QRegularExpression parent(QStringLiteral("Parent window id: (0x[0-9a-f]+)"));
        const QString parentID = parent.match(info).captured(1);
        if (parentID.isEmpty() || !tree.mid(panel - 40).contains(parentID))
            continue;
        const QString geometry = run(QStringLiteral("xwininfo"), {"-id", window});
        const auto number = [&geometry](const QString& label) {
            return QRegularExpression(label + QStringLiteral(":\\s+(-?\\d+)")).match(geometry).captured(1).toInt();
        };
        const int width = number(QStringLiteral("Width"));
        if (width <= 0)
            continue;
        return QPoint(number(QStringLiteral("Absolute upper-left X")) + width / 2,
            number(QStringLiteral("Absolute upper-left Y")) + number(QStringLiteral("Height")) / 2);
    }
    return std::nullopt;
}

// A settings and data folder of its own for each start, like a new user's.
struct Home
{
    Home()
    {
        qputenv("XDG_CONFIG_HOME", folder.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", folder.filePath(QStringLiteral("data")).toUtf8());
        QDir().mkpath(folder.filePath(QStringLiteral("config/Scrivlet")));
    }

    // The program's settings, before it starts.
    void prepare(const std::function<void(AppState&)>& change)
    {
        UserDefaults defaults(folder.filePath(QStringLiteral("config/Scrivlet/defaults.json")));
        FakeAccessibility accessibility;
        AppState state(defaults, AppStateLocations {}, systemClock(), accessibility);
        state.prefs().setHasCompletedOnboarding(true);
        state.prefs().setCheckForUpdates(false);
        change(state);
    }

    QTemporaryDir folder;
};

// One start of the program.
struct Scrivlet
{
    explicit Scrivlet(const QStringList& arguments = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QStringLiteral(SCRIVLET_EXECUTABLE), arguments);
        process.waitForStarted();
    }
    ~Scrivlet()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(process.processId()), SIGTERM);
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(2000);
        }
    }

    qint64 pid() const { return process.processId(); }

    QProcess process;
};

// Whether the process has the file mapped (llama.cpp maps a model it loads).
bool mapsFile(qint64 pid, const QString& path)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(path.toUtf8());
}

bool finishedWith(QProcess& process, int code)
{
    return process.waitForFinished(generousTimeout) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == code;
}

} // namespace

class ShellDesktopTest : public QObject
{
    Q_OBJECT

private slots:
    void theIconSitsInTheTrayAndAClickOpensTheMenu()
    {
        Home home;
        home.prepare([](AppState&) {});
        Scrivlet scrivlet;
        std::optional<QPoint> icon;
        QTRY_VERIFY_WITH_TIMEOUT((icon = trayIconCentre(scrivlet.pid())).has_value(), generousTimeout);
        const int before = visibleWindows(scrivlet.pid()).size();

        run(QStringLiteral("xdotool"),
            {"mousemove", QString::number(icon->x()), QString::number(icon->y()), "click", "1"});
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindows(scrivlet.pid()).size() > before, generousTimeout);
        run(QStringLiteral("xdotool"), {"key", "Escape"});
    }

    void fixSelectionFromTheMenuFixesTheTargetsSelection()
    {
        runOnProcessors(3);
        Home home;
        home.prepare([](AppState& state) {
            const LocalModelInfo model = state.models().addCustomModel(sharedTestModel()).value();
            state.prefs().setDefaultEngine(EngineChoice::local(model.id));
            state.prefs().setReplaceMode(ReplaceMode::Instant);
            QVERIFY(state.prefs().loadModelAtLaunch());
        });
        TextTargetApp target;
        QVERIFY(target.start(QStringLiteral(SCRIVLET_QT_TEXT_TARGET)));
        const QString original = QStringLiteral("Fix teh text");
        QVERIFY(target.setWithFocus(QStringLiteral("line"), original, 0, int(original.size())));

        Scrivlet scrivlet;
        std::optional<QPoint> icon;
        QTRY_VERIFY_WITH_TIMEOUT((icon = trayIconCentre(scrivlet.pid())).has_value(), generousTimeout);
        // "Load model at launch" is on: the model is loaded before any fix asks for it.
        QTRY_VERIFY_WITH_TIMEOUT(mapsFile(scrivlet.pid(), sharedTestModel()), generousTimeout);
        QVERIFY(target.bringToFront());
        const int before = visibleWindows(scrivlet.pid()).size();
        run(QStringLiteral("xdotool"),
            {"mousemove", QString::number(icon->x()), QString::number(icon->y()), "click", "1"});
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindows(scrivlet.pid()).size() > before, generousTimeout);
        // The header takes no focus: the first row the keys reach is "Fix Selection".
        run(QStringLiteral("xdotool"), {"key", "Down", "Return"});

        QDeadlineTimer deadline(generousTimeout);
        std::optional<QString> text;
        while (!deadline.hasExpired() && (text = target.text(QStringLiteral("line"))) == original)
            QTest::qWait(50);
        QVERIFY(text);
        QVERIFY2(*text != original, "the selection was not replaced");
    }

    void aSecondStartHandsItsLinkOverAndEnds()
    {
        Home home;
        home.prepare([](AppState&) {});
        Scrivlet first;
        QTRY_VERIFY_WITH_TIMEOUT(trayIconCentre(first.pid()).has_value(), generousTimeout);

        Scrivlet second({QStringLiteral("scrivlet://history")});
        QVERIFY(finishedWith(second.process, 0));
        QTRY_VERIFY_WITH_TIMEOUT(hasWindowNamed(first.pid(), QStringLiteral("Recent Fixes")), generousTimeout);

        // A start without a link brings the settings forward when no window is visible.
        run(QStringLiteral("xdotool"), {"search", "--name", "Recent Fixes", "windowclose"});
        QTRY_VERIFY_WITH_TIMEOUT(!hasWindowNamed(first.pid(), QStringLiteral("Recent Fixes")), generousTimeout);
        Scrivlet third;
        QVERIFY(finishedWith(third.process, 0));
        QTRY_VERIFY_WITH_TIMEOUT(hasWindowNamed(first.pid(), QStringLiteral("Scrivlet Settings")), generousTimeout);
    }

    void twoStartsAtOnceLeaveOne()
    {
        Home home;
        home.prepare([](AppState&) {});
        Scrivlet one;
        Scrivlet two;
        QDeadlineTimer deadline(generousTimeout);
        while (!deadline.hasExpired() && one.process.state() != QProcess::NotRunning
            && two.process.state() != QProcess::NotRunning)
            QTest::qWait(50);
        QVERIFY(one.process.state() == QProcess::NotRunning || two.process.state() == QProcess::NotRunning);
        Scrivlet& ended = one.process.state() == QProcess::NotRunning ? one : two;
        Scrivlet& running = &ended == &one ? two : one;
        QCOMPARE(ended.process.exitCode(), 0);
        QCOMPARE(running.process.state(), QProcess::Running);
        QTRY_VERIFY_WITH_TIMEOUT(trayIconCentre(running.pid()).has_value(), generousTimeout);
    }

    void aSocketLeftByAKilledCopyDoesNotBlockTheNext()
    {
        Home home;
        home.prepare([](AppState&) {});
        {
            Scrivlet killed;
            QTRY_VERIFY_WITH_TIMEOUT(trayIconCentre(killed.pid()).has_value(), generousTimeout);
            killed.process.kill();
            killed.process.waitForFinished(5000);
        }
        Scrivlet next({QStringLiteral("scrivlet://about")});
        QTRY_VERIFY_WITH_TIMEOUT(trayIconCentre(next.pid()).has_value(), generousTimeout);
        QCOMPARE(next.process.state(), QProcess::Running);
    }
};

QTEST_MAIN(ShellDesktopTest)
#include "test_shell_desktop.moc"
