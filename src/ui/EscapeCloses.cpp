#include "ui/EscapeCloses.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace scrivlet {

namespace {

// Watches the view for the window it is shown in, and that window for the Escape that none of
// its controls took: a key a control ignores goes on to its parents, up to the window.
class EscapeWatch : public QObject
{
public:
    EscapeWatch(QWidget* view, std::function<void()> close)
        : QObject(view)
        , m_view(view)
        , m_close(std::move(close))
    {
        view->installEventFilter(this);
        watchWindow();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_view && (event->type() == QEvent::Show || event->type() == QEvent::ParentChange))
            watchWindow();
        if (watched == m_window && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                if (!key->isAutoRepeat())
                    m_close();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void watchWindow()
    {
        QWidget* window = m_view->window();
        if (window == m_window)
            return;
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = window;
        m_window->installEventFilter(this);
    }

    QWidget* m_view;
    QPointer<QWidget> m_window;
    std::function<void()> m_close;
};

} // namespace

void closeOnEscape(QWidget* view, std::function<void()> close)
{
    new EscapeWatch(view, std::move(close));
}

} // namespace scrivlet
