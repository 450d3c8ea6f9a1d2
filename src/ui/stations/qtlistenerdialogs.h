#pragma once
// The listener commands' dialogs as modal Qt windows.

#include "ports/listenerports.h"

#include <QColor>

class QWidget;

namespace velkari {

class Prompts;
class StationCatalogue;

class QtListenerDialogs final : public ListenerDialogs
{
public:
    // catalogue and prompts serve the forms' checks; both outlive this object.
    QtListenerDialogs(const QColor& colour, const StationCatalogue& catalogue, Prompts& prompts)
        : m_colour(colour), m_catalogue(catalogue), m_prompts(prompts)
    {
    }
    void setParent(QWidget* parent) { m_parent = parent; }

    bool RunEditMyStation(MyStationList& list) override;
    bool RunBroadcastForm(BroadcastForm& form) override;
    std::optional<ReviewForm> RunReviewDialog(const std::string& prompt) override;

private:
    QColor m_colour;
    const StationCatalogue& m_catalogue;
    Prompts& m_prompts;
    QWidget* m_parent = nullptr;
};

} // namespace velkari
