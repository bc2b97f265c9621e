#include "ui/Themed.h"

#include "ui/Theme.h"
#include "ui/ThemePalette.h"
#include "ui/ThemedQPalette.h"

#include <QVBoxLayout>

namespace scrivlet {

Themed::Themed(QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_content(content)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content);
    applyTheme();
    connect(&Theme::shared(), &Theme::changed, this, &Themed::applyTheme);
}

void Themed::applyTheme()
{
    setPalette(themedQPalette(ThemePalettes::current()));
    // Views resolve their colours while painting, so each has to paint again.
    update();
    for (QWidget* child : findChildren<QWidget*>())
        child->update();
}

} // namespace scrivlet
