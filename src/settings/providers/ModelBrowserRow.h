#pragma once

#include "engines/ModelListing.h"

#include <QAbstractButton>

namespace scrivlet {

// One model in a provider's model browser: a check mark when it is the chosen model, its name
// (or id) with the id below a name, and its price ("Free" as a green pill). Clicking anywhere on it
// picks it.
class ModelBrowserRow : public QAbstractButton
{
    Q_OBJECT

public:
    ModelBrowserRow(RemoteModel model, bool selected, QWidget* parent = nullptr);

    const RemoteModel& model() const { return m_model; }
    bool isSelected() const { return m_selected; }
    // "Free" when both prices are 0, else the price text when both are known, else nothing.
    QString priceShown() const;
    bool showsFreePill() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RemoteModel m_model;
    bool m_selected;
};

} // namespace scrivlet
