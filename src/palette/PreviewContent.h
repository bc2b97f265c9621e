#pragma once

#include "model/StreamedCleanup.h"
#include "model/TextDiff.h"

#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

namespace scrivlet {

class FixSession;
class MeasuredScroll;

// The middle of the preview, chosen by the session's phase: the streamed reply (or a spinner while
// nothing has come) and the finished result with its changes, both in a scroll area that grows
// with them up to 320 points; the "Looks good already!" note; or the failure message.
class PreviewContent : public QWidget
{
    Q_OBJECT

public:
    enum class Kind { Working, Result, Unchanged, Failed };

    PreviewContent(std::shared_ptr<FixSession> session, int width, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    // The scroll area of the working and result views; none for the other two.
    MeasuredScroll* scroll() const { return m_scroll; }
    // The stored height of the scrolling content (40 until something was measured).
    double bodyHeight() const;
    // The view inside: the working view, the result (a DiffText or a plain label), the unchanged or
    // the failed view.
    QWidget* view() const { return m_view; }

    // Follows the session: rebuilds the view when what is shown changes kind, else updates it.
    void refresh();
    // Follows a change of the streamed text alone: the working view takes it on the next frame,
    // with every piece that came meanwhile, so a reply that arrives in many small pieces is laid
    // out at most once a frame.
    void followStreamed();

    // The time between two updates of the working view while the reply streams.
    static constexpr std::chrono::milliseconds frameInterval {16};

private:
    // What the finished views show; a change rebuilds the view. The working view follows the
    // streamed text without being rebuilt.
    struct Shape
    {
        Kind kind = Kind::Working;
        bool plainResult = false;
        bool showDeletions = false;
        QString text; // the plain result or the failure message
        std::optional<TextDiff> diff;
        bool operator==(const Shape&) const = default;
    };
    Shape shapeNow() const;
    void rebuild(const Shape& shape);
    void updateWorkingView();
    // The working view and the scroll area take the streamed text as it is now.
    void showStreamed();

    std::shared_ptr<FixSession> m_session;
    int m_width;
    Kind m_kind = Kind::Working;
    std::optional<Shape> m_shape;
    double m_lastBodyHeight;
    QWidget* m_holder = nullptr;
    MeasuredScroll* m_scroll = nullptr;
    QWidget* m_view = nullptr;
    QWidget* m_waiting = nullptr;
    class StreamingText* m_streaming = nullptr;
    // The streamed text cleaned as it grows: the part of the session's text read so far, and the
    // session's count of replacements then.
    StreamedCleanup m_cleanup;
    qsizetype m_cleanedLength = 0;
    int m_cleanedReplacements = 0;
    QTimer m_frame;
};

} // namespace scrivlet
