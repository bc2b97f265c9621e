// The Recent Fixes window at the smallest size it may be made (620 × 420) and at the size it opens
// with (760 × 560), on a real X server: a fix chosen with a click in the list shows in a detail
// page that fits its view, whatever its names and texts: nothing reaches past the view's right
// edge, nothing would have to scroll sideways, the pill says "Replaced" or "Not replaced" whole,
// and every text is inside its widget, wrapped or cut with "…".
#include "app/WindowManager.h"
#include "settings/memory/HistoryList.h"
#include "settings/memory/HistoryScene.h"
#include "support/DesktopDriving.h"
#include "support/Screenshots.h"
#include "ui/DiffText.h"
#include "ui/Pill.h"
#include "ui/SelectableText.h"
#include "ui/SymbolLabel.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>

using namespace scrivlet;
using namespace scrivlet::testing;

Q_DECLARE_METATYPE(scrivlet::testing::Fix)

namespace {

const QString eightyCharacters
    = QStringLiteral("Rewrite this as a short and friendly note to the team about the quarterly budget");
const QString address
    = QStringLiteral("https://wiki.example.org/engineering/handbook/writing-style-guide-for-customer-letters");

QSize smallestSize()
{
    return WindowManager::windowSpec(QStringLiteral("history"))->minimumSize;
}

QSize openingSize()
{
    return WindowManager::windowSpec(QStringLiteral("history"))->size;
}

// Fixes of every shape that widens the detail, each not put back ("Not replaced" is the wider pill).
QList<std::pair<const char*, Fix>> wideFixes()
{
    Fix plain = threeFixes[2];
    plain.replaced = false;
    Fix named = plain;
    named.action = eightyCharacters;
    Fix facts = plain;
    facts.app = QStringLiteral("LibreOffice Writer Document Editor");
    facts.engine = QStringLiteral("Qwen3 4B Instruct (2507, quantised to four bits)");
    Fix linked = plain;
    linked.original = QStringLiteral("Teh guide is at ") + address + QStringLiteral(" , read it befor writing.");
    linked.result = QStringLiteral("The guide is at ") + address + QStringLiteral(", read it before writing.");
    Fix longDiff = plain;
    longDiff.action = QStringLiteral("Rewrite as a friendly team status update");
    longDiff.original = QStringLiteral("Their going to the libary tomorow, weather or not it rains, and they will "
                                       "bring there umbrellas and sandwichs for the hole group of us. ")
                            .repeated(4);
    longDiff.result = QStringLiteral("They're going to the library tomorrow, whether or not it rains, and they "
                                     "will bring their umbrellas and sandwiches for the whole group of us. ")
                          .repeated(4);
    longDiff.changes = 40;
    return {{"a short fix", plain}, {"an 80-character action", named}, {"long app and engine names", facts},
        {"an address in the text", linked}, {"a long diff", longDiff}};
}

// The window over fixes whose oldest is `fix`, at `size`.
struct SizedHistory
{
    SizedHistory(const Fix& fix, QSize size)
    {
        history.add(QList<Fix> {fix} + threeFixes);
        view = &history.open();
        history.window->setMinimumSize(smallestSize());
        history.window->resize(size);
        history.window->activateWindow();
        this->size = size;
    }

    bool settle()
    {
        if (!QTest::qWaitForWindowExposed(history.window.get()))
            return false;
        return QTest::qWaitFor([this] { return history.window->size() == size; });
    }

    // Chooses the oldest fix with a click on its row, as the user does.
    bool clickTheOldest()
    {
        HistoryList* list = view->list();
        const QModelIndex row = list->model()->index(list->model()->rowCount() - 1, 0);
        const QRect area = list->visualRect(row);
        if (!list->viewport()->rect().contains(area))
            return false;
        const QPoint middle = list->viewport()->mapToGlobal(area.center());
        test::xdotool({QStringLiteral("mousemove"), QString::number(middle.x()), QString::number(middle.y()),
            QStringLiteral("click"), QStringLiteral("1")});
        return QTest::qWaitFor([this] {
            return view->shownRecord() && view->shownRecord()->id == history.scene.state.history().records().last().id;
        });
    }

    QScrollArea* detail() const { return view->findChild<QScrollArea*>(); }

    // What of the detail page is cut: a page wider than its view, a widget reaching past the
    // view's right edge, a text that does not fit its widget, the pill's text cut.
    QStringList cut() const
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QStringList found;
        QWidget* viewport = detail()->viewport();
        QWidget* page = detail()->widget();
        if (page->width() > viewport->width())
            found.append(QStringLiteral("page %1 wide in %2").arg(page->width()).arg(viewport->width()));
        if (detail()->horizontalScrollBar()->isVisible())
            found.append(QStringLiteral("a sideways scroll bar"));
        for (QWidget* widget : page->findChildren<QWidget*>()) {
            if (!widget->isVisibleTo(page) || widget->width() <= 0)
                continue;
            const QString name = QString::fromLatin1(widget->metaObject()->className()) + QStringLiteral(" “")
                + widget->accessibleName().left(30) + QStringLiteral("”");
            const QRect area(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
            if (area.left() < 0 || area.right() >= viewport->width())
                found.append(QStringLiteral("%1 at %2…%3 of %4")
                                 .arg(name)
                                 .arg(area.left())
                                 .arg(area.right())
                                 .arg(viewport->width()));
            if (auto* label = qobject_cast<QLabel*>(widget)) {
                // A wrapped label breaks between words; none may be wider than the label.
                const QStringList pieces = label->wordWrap()
                    ? label->text().split(QRegularExpression(QStringLiteral("\\s+")))
                    : label->text().split(u'\n');
                for (const QString& piece : pieces) {
                    if (label->fontMetrics().horizontalAdvance(piece) > label->contentsRect().width())
                        found.append(QStringLiteral("%1: “%2” past its width").arg(name, piece.left(30)));
                }
                if (label->wordWrap() && label->heightForWidth(label->width()) > label->height())
                    found.append(QStringLiteral("%1: lines below its height").arg(name));
            }
            if (auto* pill = qobject_cast<Pill*>(widget); pill && pill->shownText() != pill->text())
                found.append(QStringLiteral("the pill shows “%1”").arg(pill->shownText()));
            if (auto* fact = qobject_cast<SymbolLabel*>(widget); fact && fact->shownText() != fact->text()
                && !(fact->shownText().endsWith(u'…') && fact->text().startsWith(fact->shownText().chopped(1))))
                found.append(QStringLiteral("%1 shows “%2”").arg(name, fact->shownText()));
            if (auto* text = qobject_cast<SelectableText*>(widget)) {
                if (text->document()->idealWidth() > text->viewport()->width())
                    found.append(QStringLiteral("%1 is %2 wide in %3")
                                     .arg(name)
                                     .arg(text->document()->idealWidth())
                                     .arg(text->viewport()->width()));
                if (text->height() < text->heightForWidth(text->width()))
                    found.append(QStringLiteral("%1 is %2 high for %3 of text")
                                     .arg(name)
                                     .arg(text->height())
                                     .arg(text->heightForWidth(text->width())));
            }
        }
        return found;
    }

    HistoryScene history;
    HistoryView* view = nullptr;
    QSize size;
};

} // namespace

class HistorySizesDesktopTest : public QObject
{
    Q_OBJECT

private slots:
    void theDetailFitsItsView_data()
    {
        QTest::addColumn<Fix>("fix");
        QTest::addColumn<QSize>("size");
        for (const QSize size : {smallestSize(), openingSize()}) {
            for (const auto& [name, fix] : wideFixes()) {
                QTest::addRow("%s, %dx%d", name, size.width(), size.height()) << fix << size;
            }
        }
    }

    void theDetailFitsItsView()
    {
        QFETCH(Fix, fix);
        QFETCH(QSize, size);
        SizedHistory sized(fix, size);
        QVERIFY(sized.settle());
        QVERIFY(sized.clickTheOldest());
        QTRY_VERIFY(sized.view->diffText()->diff().hasChanges());
        // Once the texts have their heights at the page's width.
        QStringList cut;
        QTRY_VERIFY2((cut = sized.cut()).isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
        // The name is shown whole, on as many lines as it takes, or its start and "…".
        const QStringList labels = sized.history.labels();
        QVERIFY2(std::any_of(labels.begin(), labels.end(),
                     [&](const QString& label) {
                         const QString joined = QString(label).replace(u'\n', u' ');
                         return joined == fix.action
                             || (joined.endsWith(u'…') && fix.action.startsWith(joined.chopped(1)));
                     }),
            qPrintable(labels.join(u'|')));
    }

    // Pictures of the window at its smallest size: the list with a fix, and a long fix's detail
    // scrolled to its end.
    void screenshots()
    {
        SCRIVLET_PICTURES_ONLY();
        const QList<std::pair<const char*, Fix>> fixes = wideFixes();
        SizedHistory sized(fixes.last().second, smallestSize());
        QVERIFY(sized.settle());
        QTRY_VERIFY(sized.view->diffText()->diff().hasChanges());
        writeLightAndDarkScreenshots(*sized.history.window, QStringLiteral("history-smallest"));
        QVERIFY(sized.clickTheOldest());
        QTRY_VERIFY(sized.view->diffText()->diff().hasChanges());
        writeLightAndDarkScreenshots(*sized.history.window, QStringLiteral("history-smallest-long-diff"));
        sized.detail()->verticalScrollBar()->setValue(sized.detail()->verticalScrollBar()->maximum());
        writeLightAndDarkScreenshots(*sized.history.window, QStringLiteral("history-smallest-long-diff-end"));
        for (const auto& [name, fix] : fixes.mid(1, 3)) {
            SizedHistory other(fix, smallestSize());
            QVERIFY(other.settle());
            QVERIFY(other.clickTheOldest());
            QTRY_VERIFY(other.view->diffText()->diff().hasChanges());
            writeLightAndDarkScreenshots(*other.history.window,
                QStringLiteral("history-smallest-%1").arg(QString::fromLatin1(name).replace(u' ', u'-')));
        }
    }
};

QTEST_MAIN(HistorySizesDesktopTest)
#include "test_history_sizes_desktop.moc"
