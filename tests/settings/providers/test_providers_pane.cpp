// The Providers pane: its groups, the selection it opens on, adding and removing an API, and the
// detail's sections for each kind of provider, over a server on 127.0.0.1.

#include "engines/ProviderStore.h"
#include "model/ActionStore.h"
#include "model/Preferences.h"
#include "model/WritingAction.h"
#include "platform/fake/FakeDesktopOpener.h"
#include "settings/providers/ConnectionTest.h"
#include "settings/providers/ProviderDetail.h"
#include "settings/providers/ProviderDetailState.h"
#include "settings/providers/ProviderKeyCard.h"
#include "settings/providers/ProviderListRow.h"
#include "settings/providers/ProviderModelCard.h"
#include "settings/providers/ProviderUseSection.h"
#include "settings/providers/ProvidersPane.h"
#include "shell/SettingsNavigation.h"
#include "support/LoopbackHttpServer.h"
#include "support/Screenshots.h"
#include "ui/ClampedLabel.h"
#include "ui/ElidedTitle.h"
#include "ui/Pill.h"
#include "ui/Theme.h"
#include "ui/ThemePalette.h"

#include "settings/SettingsScene.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace std::chrono_literals;
using namespace scrivlet;
using namespace scrivlet::testing;
using scrivlet::test::LoopbackHttpServer;
using scrivlet::test::LoopbackRequest;
using scrivlet::test::LoopbackResponse;

// The WCAG contrast ratio of two opaque colours.
double contrast(const QColor& a, const QColor& b)
{
    // Relative luminance: each sRGB channel is made linear, then weighted, with green counting
    // most. The weights add up to 1, so black gives 0 and white gives 1.
    const auto luminance = [](const QColor& color) {
        // Takes a channel between 0 and 1, as redF() returns it. Dark values lie on a straight
        // line and the rest on a power curve, so 0 stays 0 and 1 stays 1.
        const auto channel
            = [](double value) { return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
    };
    // Sorting the two luminances makes the argument order irrelevant and keeps the ratio at 1 or
    // more.
    const double lighter = std::max(luminance(a), luminance(b));
    const double darker = std::min(luminance(a), luminance(b));
    // The 0.05 keeps the divisor above zero for black. White on black gives 1.05 / 0.05 = 21, and
    // two equal colours give 1.
    return (lighter + 0.05) / (darker + 0.05);
}

// Qt Test calls init() before each test slot and cleanup() after it, so every test starts on a new
// scene with the pane freshly opened on it. A test may then change the state and call openPane()
// again to see how the pane starts from it. Only m_server, m_opener and m_nowhere last from one
// test to the next, and init() resets the first two.
class TestProvidersPane : public QObject
{
    Q_OBJECT

    LoopbackHttpServer m_server;
    // The scene's context points at this member, so it has to stay at one address. It is declared
    // before the scene and therefore outlives it.
    FakeDesktopOpener m_opener;
    std::unique_ptr<SettingsScene> m_scene;
    // Declared after m_scene so that it is destroyed first: the pane inside works on the scene's
    // state.
    std::unique_ptr<Themed> m_window;
    // Set anew by each openPane() and not deleted here. Go through this member after a reopening,
    // not through a copy taken before it.
    ProvidersPane* m_pane = nullptr;

    // The base address of the providers that answer. The handler also sees "/api/tags", which lies
    // outside "/v1".
    QString serverURL() const { return m_server.baseUrl() + "/v1"; }
    // An address that nothing answers, picked once for the test object, so that a test can compare
    // a shown address with the one the catalog was given.
    const QString m_nowhere = QStringLiteral("http://127.0.0.1:%1/v1").arg(LoopbackHttpServer::unusedPort());
    // Looked up through the current scene on each call; a reference kept across makeScene() would
    // dangle.
    ProviderStore& providers() { return m_scene->state.providers(); }
    // The pane replaces its detail when the selection changes, and may do so on a later event loop
    // turn. Ask for it afresh each time, and after a change of selection wait until providerID()
    // matches before using its widgets.
    ProviderDetail* detail() { return m_pane->detail(); }

    // Builds the state without a pane. The window goes first, because its pane still works on the
    // scene about to be replaced.
    void makeScene()
    {
        m_window.reset();
        m_scene.reset(new SettingsScene {.adjustLocations = [this](AppStateLocations& locations) {
            // A copy is edited and handed to the scene, so the list behind providerCatalog() keeps
            // its own addresses.
            QList<ProviderDefinition> catalog = providerCatalog();
            // Ollama and OpenRouter get the server that answers, LM Studio and OpenAI the port
            // where nothing does. This gives the tests a found and an unreachable provider of both
            // the cloud and the self-hosted kind. Providers not named here keep the catalog's
            // address.
            for (ProviderDefinition& definition : catalog) {
                if (definition.id == "ollama" || definition.id == "openrouter")
                    definition.defaultBaseURL = serverURL();
                // Nothing listens there: a cloud provider's requests stay on this computer.
                if (definition.id == "lmstudio" || definition.id == "openai")
                    definition.defaultBaseURL = m_nowhere;
            }
            locations.providerCatalog = catalog;
        }});
        // Has to be set before openPane(), which takes the pane's services from this context.
        // Links opened from the pane are then recorded in m_opener.openedUrls.
        m_scene->context.opener = &m_opener;
    }

    // Opens a new pane on the existing scene. Preferences, keys and the navigation's request are
    // kept, which is what the tests of the starting selection rely on.
    void openPane()
    {
        // The old window is gone before a second pane attaches to the same scene.
        m_window.reset();
        m_pane = new ProvidersPane(ProvidersServices::of(m_scene->context));
        m_window = SettingsScene::window(m_pane);
    }

private slots:
    // The handler is set before the pane opens, since showing the pane already sends requests.
    // Setting it for every test also undoes the slow handler one of them installs.
    void init()
    {
        // Ollama's own listing is missing here: it falls back to the common one.
        m_server.setHandler([](const LoopbackRequest& request) {
            if (request.target == "/api/tags")
                return LoopbackResponse::text(404, "404 page not found");
            // Any other path gets this listing. The first model has a name and costs nothing; the
            // second has no name and a price, so it can be found only by its id.
            return LoopbackResponse::json(200, R"({"data": [
                {"id": "free/one", "name": "Free One", "pricing": {"prompt": "0", "completion": "0"}},
                {"id": "paid/two", "pricing": {"prompt": "0.000001", "completion": "0.000002"}}]})");
        });
        // Assigned in place, which empties the recorded links while the member keeps its address.
        m_opener = FakeDesktopOpener();
        makeScene();
        openPane();
    }

    void cleanup()
    {
        // The same order as in makeScene(): the pane goes before the state it works on.
        m_window.reset();
        m_scene.reset();
    }

    void theListIsGroupedAndOpensOnOpenAI()
    {
        // The third group exists only while there is an added API, so it is missing until the
        // button is clicked.
        QCOMPARE(m_pane->captions(), (QStringList {"CLOUD", "SELF-HOSTED"}));
        QCOMPARE(m_pane->rows().size(), 18);
        QCOMPARE(m_pane->selectedID(), "openai");
        QVERIFY(m_pane->row("openai")->isSelected());
        QCOMPARE(detail()->providerID(), "openai");

        m_pane->addButton()->click();
        QCOMPARE(m_pane->captions(), (QStringList {"CLOUD", "SELF-HOSTED", "CUSTOM"}));
        // The id is generated, so tests read it from the selection and rely on nothing but its
        // "custom-" prefix.
        const QString added = m_pane->selectedID();
        QVERIFY(added.startsWith("custom-"));
        QVERIFY(m_pane->row(added)->isSelected());
        QCOMPARE(m_pane->row(added)->accessibleName(), "Custom API, Not set up");
        // The list changes within the click, so the checks above compare at once. The detail may
        // follow later, so this one waits.
        QTRY_COMPARE(detail()->providerID(), added);
    }

    // Screen readers announce each group's caption as a heading, by the group's name.
    void captionsAreHeadings()
    {
        // An added API brings in the third group, so all three captions are checked.
        m_pane->addButton()->click();
        QStringList headings;
        // Labels are picked by the role they report and not by their class. A caption that loses
        // the heading role goes missing from the result, and another label that gains it shows up
        // as an extra entry.
        for (QLabel* label : m_pane->findChildren<QLabel*>()) {
            QAccessibleInterface* caption = QAccessible::queryAccessibleInterface(label);
            if (caption && caption->role() == QAccessible::Heading)
                headings.append(caption->text(QAccessible::Name));
        }
        QCOMPARE(headings, (QStringList {"Cloud", "Self-hosted", "Custom"}));
    }

    // Checks the order of precedence: a provider asked for through the navigation wins over the
    // default engine's provider, and OpenAI is chosen when neither names one.
    void theInitialSelection()
    {
        m_scene->state.prefs().setDefaultEngine(EngineChoice::provider("groq", ""));
        m_scene->navigation.setProviderID(QStringLiteral("ollama"));
        openPane();
        QCOMPARE(m_pane->selectedID(), "ollama");
        // Opening uses up the request. Were it kept, the second opening would land on Ollama again
        // instead of on Groq, the default.
        QCOMPARE(m_scene->navigation.providerID(), std::nullopt);
        openPane();
        QCOMPARE(m_pane->selectedID(), "groq");
        QVERIFY(m_pane->row("groq")->isDefault());
        // A local engine names no provider, so the choice falls through to OpenAI.
        m_scene->state.prefs().setDefaultEngine(EngineChoice::local("x"));
        openPane();
        QCOMPARE(m_pane->selectedID(), "openai");
    }

    void rowsSayTheirStatusAndTheDefaultsCheckTakesItsPlace()
    {
        providers().setKey("sk-1", "groq");
        QCOMPARE(m_pane->row("groq")->accessibleName(), "Groq, Key saved");
        QCOMPARE(m_pane->row("groq")->shownStatus(), std::optional<QString>("Key saved"));
        m_scene->state.prefs().setDefaultEngine(EngineChoice::provider("groq", ""));
        // Being the default hides the status from view only: the accessible name on the next line
        // still says "Key saved".
        QCOMPARE(m_pane->row("groq")->shownStatus(), std::nullopt);
        QCOMPARE(m_pane->row("groq")->accessibleName(), "Groq, Key saved");
        // The probe started on show finds the server behind Ollama.
        QTRY_COMPARE(m_pane->row("ollama")->status(), std::optional<QString>("Found"));
        // LM Studio's address is the one nothing answers, so its row shows no status at all
        // instead of a failure.
        QCOMPARE(m_pane->row("lmstudio")->status(), std::nullopt);
    }

    void removingAnAPIAsksAndSelectsOpenAI()
    {
        m_pane->addButton()->click();
        const QString added = m_pane->selectedID();
        QTRY_COMPARE(detail()->providerID(), added);
        m_scene->confirmations.confirms = false;
        detail()->removeAPIButton()->click();
        QCOMPARE(m_scene->confirmations.asked.last(),
            (ConfirmationRequest {
                "Remove Custom API?", "Its address, model, and key are removed from this computer.", "Remove"}));
        QVERIFY(providers().definition(added));
        m_scene->confirmations.confirms = true;
        detail()->removeAPIButton()->click();
        QVERIFY(!providers().definition(added));
        QCOMPARE(m_pane->selectedID(), "openai");
        QTRY_COMPARE(detail()->providerID(), "openai");
        // The "CUSTOM" group disappears together with its last API.
        QVERIFY(m_pane->captions().size() == 2);
    }

    // The first case leaves Groq ready to take over as the default. The second saves no key, so
    // that the default may end up empty.
    void removingTheDefaultAPIMovesWhatUsedIt_data()
    {
        QTest::addColumn<bool>("anotherReady");
        QTest::newRow("another provider ready") << true;
        QTest::newRow("nothing else can run") << false;
    }

    void removingTheDefaultAPIMovesWhatUsedIt()
    {
        QFETCH(bool, anotherReady);
        if (anotherReady)
            providers().setKey("sk-1", "groq");
        m_pane->addButton()->click();
        const QString added = m_pane->selectedID();
        QTRY_COMPARE(detail()->providerID(), added);
        // A new API is not set up yet. It needs an address and a model before the button below can
        // make it the default, because click() does nothing on a disabled button.
        QTest::keyClicks(detail()->modelCard()->baseURLField(), serverURL());
        QTest::keyClicks(detail()->modelCard()->modelField(), "free/one");
        detail()->useSection()->useAsDefaultButton()->click();
        QCOMPARE(m_scene->state.prefs().defaultEngine(), EngineChoice::provider(added, ""));
        // The first chip is taken to stand for the first enabled action, so this test depends on
        // the chips keeping the order of enabledActions().
        const WritingAction bound = m_scene->state.actions().enabledActions().first();
        QTest::mouseClick(detail()->useSection()->actionChips().first(), Qt::LeftButton);
        QCOMPARE(m_scene->state.actions().action(bound.id)->engine, EngineChoice::provider(added, ""));

        detail()->removeAPIButton()->click();
        QVERIFY(!providers().definition(added));
        // The expected default is worked out after the removal and covers both cases: the first
        // engine still available, or none. The check that follows pins the first case to Groq, so
        // it cannot pass merely because both sides are empty.
        const QList<EngineChoice> available = m_scene->state.availableEngines();
        QCOMPARE(m_scene->state.prefs().defaultEngine(),
            available.isEmpty() ? std::nullopt : std::optional(available.first()));
        if (anotherReady)
            QCOMPARE(m_scene->state.prefs().defaultEngine(), EngineChoice::provider("groq", ""));
        // The action's own choice is cleared and does not move to the new default, even when
        // another provider is ready.
        QCOMPARE(m_scene->state.actions().action(bound.id)->engine, std::nullopt);
        QTRY_COMPARE(detail()->providerID(), "openai");

        // Shown again, the pane opens on a provider that exists.
        openPane();
        QVERIFY(detail());
        QVERIFY(providers().definition(m_pane->selectedID()));
    }

    void aStaleDefaultOpensThePaneOnOpenAI()
    {
        // The stored default has the form of an added API's id, but no definition goes with it.
        // The pane must not select a provider that has no row.
        m_scene->state.prefs().setDefaultEngine(EngineChoice::provider("custom-gone", ""));
        openPane();
        QCOMPARE(m_pane->selectedID(), "openai");
        QCOMPARE(detail()->providerID(), "openai");
    }

    void aChipOutlivesItsOwnClick()
    {
        // The chips can be clicked only once the provider is ready; the saved key makes it so.
        providers().setKey("sk-1", "openai");
        QTRY_VERIFY(detail()->useSection()->actionChips().first()->isEnabled());
        const WritingAction action = m_scene->state.actions().enabledActions().first();
        // A QPointer turns null when the widget is deleted, so the test can watch the chip's end
        // without touching freed memory.
        QPointer<QAbstractButton> chip = detail()->useSection()->actionChips().first();
        QTest::mouseClick(chip, Qt::LeftButton);
        // The click bound the action and the chips were rebuilt, but the pressed chip is still
        // there until its click has been delivered; it goes on a later turn.
        QCOMPARE(m_scene->state.actions().action(action.id)->engine, EngineChoice::provider("openai", ""));
        QVERIFY(chip);
        // The section already lists the new chips while the old one is still alive. Deleting the
        // old one on the spot would destroy a button in the middle of its own click.
        QVERIFY(!detail()->useSection()->actionChips().contains(chip.data()));
        QTRY_VERIFY(!chip);
        QVERIFY(static_cast<QAbstractButton*>(detail()->useSection()->actionChips().first())->isChecked());

        // Through the keyboard too: Tab reaches the new chip, Space presses it.
        QPointer<QAbstractButton> next = detail()->useSection()->actionChips().first();
        next->setFocus(Qt::TabFocusReason);
        QTest::keyClick(next, Qt::Key_Space);
        // The new chip starts checked, so pressing it unbinds: the click set the action's engine
        // to OpenAI, and Space clears it again.
        QCOMPARE(m_scene->state.actions().action(action.id)->engine, std::nullopt);
        QTRY_VERIFY(!next);
    }

    // Both cases end in the dark look. The first checks the colours fields are created with, the
    // second that fields already open follow a change.
    void fieldsTakeTheThemedTextColour_data()
    {
        QTest::addColumn<bool>("darkFirst");
        QTest::newRow("opened in the dark look") << true;
        QTest::newRow("turned dark while open") << false;
    }

    void fieldsTakeTheThemedTextColour()
    {
        QFETCH(bool, darkFirst);
        Theme& theme = Theme::shared();
        // The theme is shared by the whole process, so the mode is remembered here and put back at
        // the end.
        const AppearanceMode before = theme.appearanceMode();
        theme.setAppearanceMode(darkFirst ? AppearanceMode::Dark : AppearanceMode::Light);
        // An added API has a name field besides its key, address and model fields, so one detail
        // covers all four.
        m_pane->addButton()->click();
        QTRY_VERIFY(detail()->providerID().startsWith("custom-"));
        QTest::keyClicks(detail()->keyCard()->keyField(), "sk-typed");
        QApplication::processEvents();
        // This is the change under test when the pane was opened in the light look; otherwise the
        // mode stays as it is. Events are processed before and after it, so that pending updates
        // reach the fields before their palettes are read.
        theme.setAppearanceMode(AppearanceMode::Dark);
        QApplication::processEvents();

        const ThemePalette palette = ThemePalettes::current();
        const QColor card = palette.card.resolved();
        for (QLineEdit* field : {detail()->nameField(), detail()->keyCard()->keyField(),
                 detail()->modelCard()->baseURLField(), detail()->modelCard()->modelField()}) {
            // The Active group is named outright, so the result does not depend on whether the
            // test window has the focus.
            const QColor text = field->palette().color(QPalette::Active, QPalette::Text);
            QCOMPARE(text, palette.ink.resolved());
            // 4.5 is the lowest ratio WCAG level AA accepts for text of normal size. It is
            // measured against the card the fields lie on, and the field's accessible name tells
            // which one failed.
            QVERIFY2(contrast(text, card) >= 4.5, qPrintable(field->accessibleName()));
        }
        writeLightAndDarkScreenshots(*m_window, "providers-pane-added-api");
        theme.setAppearanceMode(before);
    }

    // A key file that cannot be rewritten keeps the API and its key, and says why where Remove
    // says it.
    void anAPIWhoseKeyCannotBeRemovedStays()
    {
        m_pane->addButton()->click();
        const QString added = m_pane->selectedID();
        QTRY_COMPARE(detail()->providerID(), added);
        // setKey() returns the error, if there is one, so an empty result means the key was saved.
        QCOMPARE(providers().setKey("office-key", added), std::nullopt);
        const QString keyFile = m_scene->folder.filePath(QStringLiteral("provider-keys"));
        // A folder with something in it takes the key file's place. No file can be written over it
        // and a plain delete of it fails, so the key store cannot be rewritten.
        QVERIFY(QFile::remove(keyFile));
        QVERIFY(QDir().mkpath(keyFile + "/occupied"));
        m_scene->confirmations.confirms = true;
        detail()->removeAPIButton()->click();
        // The API and its key go together or not at all: had the definition been dropped before
        // the key file failed, a key without an API would remain.
        QVERIFY(providers().definition(added));
        QVERIFY(providers().savedKeys().contains(added));
        QCOMPARE(m_pane->selectedID(), added);
        QCOMPARE(detail()->providerID(), added);
        QVERIFY(detail()->state().keyError().has_value());
        // The footnote shows the error in place of its usual text. The check above makes sure
        // there is an error before it is dereferenced.
        QTRY_COMPARE(detail()->keyCard()->keyFootnote()->fullText(), *detail()->state().keyError());
    }

    // The test row's result takes the row's free width: a failure on at most three lines.
    void aFailedTestFitsItsLines()
    {
        // The key enables the test button, while OpenAI's address leads nowhere, so the connection
        // test is bound to fail.
        QCOMPARE(providers().setKey("sk-test", "openai"), std::nullopt);
        QTRY_COMPARE(detail()->providerID(), "openai");
        QVERIFY(detail()->useSection()->testButton()->isEnabled());
        detail()->useSection()->testButton()->click();
        // How long a refused connection takes depends on the system, so this waits up to 20
        // seconds instead of the macro's usual five.
        QTRY_COMPARE_WITH_TIMEOUT(
            detail()->state().testState().kind, ProviderDetailState::TestState::Kind::Failure, 20000);
        ConnectionTestResult* result = detail()->useSection()->testResult();
        QTRY_VERIFY(result->isVisibleTo(detail()));
        QCOMPARE(result->text(), detail()->state().testState().text);
        // text() is the whole message, while shownLines() is what the label has laid out at its
        // present width. The width check below catches a label squeezed into a narrow column.
        const QStringList lines = result->shownLines();
        QVERIFY2(!lines.isEmpty() && lines.size() <= 3, qPrintable(lines.join(u'|')));
        QVERIFY2(result->width() > 200, qPrintable(QString::number(result->width())));
    }

    // Follows OpenAI from no key through saving, changing, cancelling and removing one, then on to
    // the address. Each step starts from the state the last one left, so they cannot be reordered.
    void aCloudProvidersDetail()
    {
        QCOMPARE(detail()->badge()->text(), "Not set up");
        QCOMPARE(detail()->keyCard()->keySectionLabel()->text(), "API KEY");
        QCOMPARE(detail()->keyCard()->keyField()->placeholderText().left(15), "Paste your key ");
        QCOMPARE(detail()->keyCard()->keyField()->accessibleName(), "OpenAI API key");
        QCOMPARE(detail()->keyCard()->keyField()->echoMode(), QLineEdit::Password);
        QVERIFY(!detail()->keyCard()->saveKeyButton()->isEnabled());
        // isVisibleTo() asks whether the widget would show if the detail did, so the answer does
        // not depend on the window itself being on screen.
        QVERIFY(!detail()->keyCard()->cancelKeyButton()->isVisibleTo(detail()));
        // The authority includes the port, so the footnote has to name the address in use and not
        // a fixed host name.
        QCOMPARE(detail()->keyCard()->keyFootnote()->fullText(),
            "Stored encrypted on this computer. Sent only to " + QUrl(m_nowhere).authority() + ".");
        QVERIFY(detail()->modelCard()->advancedToggle());
        QVERIFY(!detail()->modelCard()->addressCard()->isVisibleTo(detail()));
        QVERIFY(!detail()->useSection()->testButton()->isEnabled());
        QVERIFY(!detail()->useSection()->useAsDefaultButton()->isEnabled());
        for (QAbstractButton* chip : detail()->useSection()->actionChips())
            QVERIFY(!chip->isEnabled());

        // Spaces alone do not count as a key. The field is cleared afterwards so that they do not
        // end up in front of the real one.
        QTest::keyClicks(detail()->keyCard()->keyField(), "   ");
        QVERIFY(!detail()->keyCard()->saveKeyButton()->isEnabled());
        detail()->keyCard()->keyField()->clear();
        QTest::keyClicks(detail()->keyCard()->keyField(), "sk-proj-abcdefghijklmnopqrstuvwxyz0123456789WXYZ");
        QVERIFY(detail()->keyCard()->saveKeyButton()->isEnabled());
        QTest::keyClick(detail()->keyCard()->keyField(), Qt::Key_Return);
        QVERIFY(!detail()->keyCard()->keyField()->isVisibleTo(detail()));
        // The first and last four characters stay readable around eight bullets. The number of
        // bullets does not give the length away: 40 of the 48 characters are hidden here.
        QCOMPARE(detail()->keyCard()->maskedKeyLabel()->text(), "sk-p" + QString(8, QChar(0x2022)) + "WXYZ");
        QCOMPARE(detail()->badge()->text(), "Default model"); // the first ready provider
        QVERIFY(detail()->useSection()->defaultMark()->isVisibleTo(detail()));
        QVERIFY(detail()->useSection()->testButton()->isEnabled());

        // Changing brings the field back without dropping the saved key, so Cancel can return to
        // the masked one.
        detail()->keyCard()->changeKeyButton()->click();
        QVERIFY(detail()->keyCard()->cancelKeyButton()->isVisibleTo(detail()));
        detail()->keyCard()->cancelKeyButton()->click();
        QVERIFY(detail()->keyCard()->maskedKeyLabel()->isVisibleTo(detail()));
        detail()->keyCard()->removeKeyButton()->click();
        QVERIFY(detail()->keyCard()->keyField()->isVisibleTo(detail()));

        detail()->modelCard()->advancedToggle()->click();
        QVERIFY(detail()->modelCard()->addressCard()->isVisibleTo(detail()));
        QVERIFY(!detail()->modelCard()->resetButton()->isVisibleTo(detail()));
        // One typed letter already makes the address differ from the default, and that is what
        // brings up the reset button.
        QTest::keyClicks(detail()->modelCard()->baseURLField(), "h");
        QVERIFY(detail()->modelCard()->resetButton()->isVisibleTo(detail()));
        detail()->modelCard()->resetButton()->click();
        // Resetting empties the stored address instead of writing the default into it.
        QCOMPARE(providers().config("openai").baseURL, QString());
        QCOMPARE(detail()->modelCard()->modelCaption()->text().left(5), "Uses ");

        detail()->keyCard()->keyLink()->click();
        QCOMPARE(m_opener.openedUrls.size(), 1);
    }

    void aLocalServersDetail()
    {
        // Nothing listens at LM Studio's address, so its detail stays on "Not running" and shows
        // how to start it. Ollama, selected further down, is found and loses that hint.
        m_pane->select("lmstudio");
        QTRY_COMPARE(detail()->providerID(), "lmstudio");
        QVERIFY(!detail()->keyCard()->isVisibleTo(detail()));
        QCOMPARE(detail()->modelCard()->addressLabel()->text(), "ADDRESS");
        QVERIFY(detail()->modelCard()->startHint()->isVisibleTo(detail()));
        QCOMPARE(detail()->badge()->text(), "Not running");

        m_pane->select("ollama");
        QTRY_COMPARE(detail()->providerID(), "ollama");
        QTRY_COMPARE(detail()->badge()->text(), "Found");
        QVERIFY(!detail()->modelCard()->startHint()->isVisibleTo(detail()));
        // Its default model is not listed: the first listed one was stored.
        QTRY_COMPARE(providers().config("ollama").model, "free/one");
    }

    void anAddedAPIsDetail()
    {
        m_pane->addButton()->click();
        QTRY_VERIFY(detail()->providerID().startsWith("custom-"));
        QCOMPARE(detail()->keyCard()->keySectionLabel()->text(), "API KEY (OPTIONAL)");
        QCOMPARE(detail()->keyCard()->keyField()->placeholderText(), "Paste your key (Optional)");
        QCOMPARE(detail()->keyCard()->keyFootnote()->fullText(),
            "Stored encrypted on this computer. Sent only to your server.");
        // An added API has no badge at all: badge() returns null here, so code that handles every
        // kind of provider must check it.
        QCOMPARE(detail()->badge(), nullptr);
        QCOMPARE(detail()->nameField()->text(), "Custom API");
        QVERIFY(!detail()->modelCard()->resetButton()->isVisibleTo(detail()));
        detail()->nameField()->clear();
        QTest::keyClicks(detail()->nameField(), "Office");
        // The row follows the name while it is being typed, without a wait.
        QCOMPARE(m_pane->row(detail()->providerID())->text(), "Office");
        // The key field is named after the API's new name.
        QCOMPARE(detail()->keyCard()->keyField()->accessibleName(), "Office API key");
        // Backspace goes through the field's key handling and so emits textEdited as it would for
        // a user; clear() emits only textChanged. With the name empty, the row falls back to
        // "Custom API".
        detail()->nameField()->selectAll();
        QTest::keyClick(detail()->nameField(), Qt::Key_Backspace);
        QCOMPARE(detail()->nameField()->placeholderText(), "Name");
        QCOMPARE(m_pane->row(detail()->providerID())->text(), "Custom API");
    }

    void theBrowserOfOpenRouter()
    {
        m_pane->select("openrouter");
        QTRY_COMPARE(detail()->providerID(), "openrouter");
        // OpenRouter lists without a key, quietly, when shown.
        QTRY_COMPARE(detail()->state().remoteModels().size(), 2);
        detail()->modelCard()->browseButton()->click();
        QCOMPARE(detail()->modelCard()->browseButton()->text(), "Hide list");
        QCOMPARE(detail()->modelCard()->searchField()->placeholderText(), "Search 2 models");
        QVERIFY(!detail()->modelCard()->suggestedLabel()->isVisibleTo(detail()));
        const QList<QAbstractButton*> rows = detail()->modelCard()->browserRows();
        QCOMPARE(rows.size(), 2);
        // The name is followed by the price, which reads "Free" because both prices are "0".
        QCOMPARE(rows.first()->accessibleName(), "Free One, Free");
        // The blanks in front and the upper case are ignored. The match is on the id "paid/two",
        // as that model has no name.
        QTest::keyClicks(detail()->modelCard()->searchField(), " \tPAID");
        QCOMPARE(detail()->modelCard()->browserRows().size(), 1);
        // The rows are asked for again, because the list taken above still holds both models.
        // Clicking one stores its id and puts it in the model field.
        detail()->modelCard()->browserRows().first()->click();
        QCOMPARE(providers().config("openrouter").model, "paid/two");
        QCOMPARE(detail()->modelCard()->modelField()->text(), "paid/two");
        QTest::keyClicks(detail()->modelCard()->searchField(), "zzz");
        QVERIFY(detail()->modelCard()->browserRows().isEmpty());
        QCOMPARE(detail()->modelCard()->browserEmptyLabel()->text(), "No models match.");
    }

    void aListingThatEndsAfterTheDetailWasReplacedChangesNothingShown()
    {
        // Holds the body back for 300 ms, which leaves time to replace the detail while its
        // listing is still under way.
        m_server.setHandler([](const LoopbackRequest&) {
            LoopbackResponse response = LoopbackResponse::json(200, R"({"data": [{"id": "late"}]})");
            response.body.first().delay = 300ms;
            return response;
        });
        // The server has already counted requests from opening the pane, so only a rise above this
        // number shows that the new one arrived.
        const qsizetype asked = m_server.requests().size();
        m_pane->select("openrouter");
        // Without this wait the detail could be replaced before it had asked for anything, and the
        // test would prove nothing.
        QTRY_VERIFY(detail()->state().isLoadingModels());
        m_pane->select("openai");
        QTRY_COMPARE(detail()->providerID(), "openai");
        // The late listing has been answered in full (the server closes once it has written it)…
        QTRY_VERIFY(m_server.requests().size() > asked);
        // An open connection would mean that an answer is still being written.
        QTRY_COMPARE_WITH_TIMEOUT(m_server.openConnections(), 0, 10000);
        // …and a later round trip to the same server proves its answer has been read meanwhile.
        QNetworkAccessManager network;
        // Declared after the manager so that it is destroyed first. The manager is the reply's
        // parent and would otherwise delete it before this pointer does.
        std::unique_ptr<QNetworkReply> later(network.get(QNetworkRequest(QUrl(serverURL() + "/models"))));
        // The spy is in place before the event loop runs again, so the signal cannot be missed.
        QSignalSpy finished(later.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(10000));
        QCOMPARE(detail()->providerID(), "openai");
        // The model "late" belongs to the detail that is gone and must not turn up in OpenAI's
        // list.
        QVERIFY(detail()->state().remoteModels().isEmpty());
    }

    void screenshots()
    {
        SCRIVLET_PICTURES_ONLY();
        providers().setKey("sk-proj-abcdefghijklmnopqrstuvwxyz0123456789WXYZ", "openai");
        m_scene->state.prefs().setDefaultEngine(EngineChoice::provider("openai", ""));
        // Reopened so that the picture shows the pane as it starts with a saved key and a default.
        openPane();
        writeLightAndDarkScreenshots(*m_window, "providers-pane");
        m_pane->select("ollama");
        QTRY_COMPARE(detail()->badge()->text(), "Found");
        detail()->modelCard()->browseButton()->click();
        // Waits for the listing so that the picture shows the models and not the loading state.
        QTRY_VERIFY(!detail()->state().isLoadingModels());
        m_window->resize(980, 1100);
        writeLightAndDarkScreenshots(*m_window, "providers-pane-local");
    }
};

// Creates the QApplication and runs the test slots. The include after it brings in the meta-object
// code, which a Q_OBJECT class defined in a .cpp file needs.
QTEST_MAIN(TestProvidersPane)
#include "test_providers_pane.moc"
