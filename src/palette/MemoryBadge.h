#pragma once

#include <QWidget>

namespace scrivlet {

class FixSession;

// The footer's small capsule that says how many memories went into the request: a brain symbol and
// the count. Its tooltip lists the memories; assistive technologies read it as one element with
// the count and the texts. Clicking it does nothing.
class MemoryBadge : public QWidget
{
    Q_OBJECT

public:
    explicit MemoryBadge(QWidget* parent = nullptr);

    // Takes the session's memories (the count, the tooltip and the accessible name).
    void showMemoriesOf(const FixSession& session);
    QString countText() const { return m_count; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_count;
};

} // namespace scrivlet
