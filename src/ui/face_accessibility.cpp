/*
 * Gives Qt's accessibility an interface for each kind of face widget: controls, sliders, the
 * display readout and the liner pane. Once InstallFaceAccessibility() has registered the factory,
 * Qt calls it with an object and gets the matching adapter, or null for an object it does not
 * know. The adapters keep no copy of the widget's state: role, value and text are worked out from
 * the widget on each query. Presses and slider moves are queued with later() and reach the widget
 * when the event loop runs.
 */
#include "ui/face_accessibility.h"

#include "ui/display_readout.h"
#include "ui/liner_pane.h"
#include "ui/skin_link.h"
#include "ui/skin_menu_button.h"
#include "ui/skin_slider.h"

#include <QAccessibleWidget>
#include <QPointer>

namespace velkari {

namespace {

// Later, from the event loop: the caller's request is answered first.
template <typename Widget, typename Step> void later(Widget* w, Step step)
{
    // The guard is tested when the step runs, as the widget may be gone by then. The step is
    // copied into the queued call, so it must not hold references to the caller's locals.
    QMetaObject::invokeMethod(
        w,
        [guard = QPointer<Widget>(w), step] {
            if (guard)
                step(*guard);
        },
        Qt::QueuedConnection);
}

constexpr const char* kRoleProperty = "velkariAccessibleRole";

QAccessible::Role roleOf(const CHotControl& c)
{
    if (const QVariant role = c.property(kRoleProperty); role.isValid())
        return static_cast<QAccessible::Role>(role.toInt());
    // A link with neither an address nor a click to report leads nowhere, so it is read as plain
    // text.
    if (auto* link = qobject_cast<const CSkinLink*>(&c))
        return link->address().empty() && !link->reportsClick() ? QAccessible::StaticText
                                                                : QAccessible::Link;
    if (qobject_cast<const CSkinMenuButton*>(&c) != nullptr)
        return QAccessible::ButtonMenu;
    return QAccessible::Button;
}

class ControlAccessible final : public QAccessibleWidget
{
public:
    explicit ControlAccessible(CHotControl* c) : QAccessibleWidget(c, roleOf(*c)) {}

    CHotControl* control() const { return static_cast<CHotControl*>(widget()); }
    CSkinButton* button() const { return qobject_cast<CSkinButton*>(widget()); }

    // Worked out afresh because a link's role follows its address; the role given to the base at
    // construction can be out of date.
    QAccessible::Role role() const override { return roleOf(*control()); }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (!control()->pressable())
            s.disabled = true;
        if (CSkinButton* b = button(); b != nullptr && b->latching()) {
            s.checkable = true;
            s.checked = b->isLatched();
        }
        if (qobject_cast<CSkinMenuButton*>(control()) != nullptr)
            s.hasPopup = true;
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        // Plain text and controls that cannot be pressed add no action of their own. A menu button
        // offers the same press under the name of showing its menu.
        if (role() != QAccessible::StaticText && control()->pressable())
            names << (role() == QAccessible::ButtonMenu ? showMenuAction() : pressAction());
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        if (action == pressAction() || action == showMenuAction()) {
            later(control(), [](CHotControl& c) { c.Press(); });
            return;
        }
        QAccessibleWidget::doAction(action);
    }

    QStringList keyBindingsForAction(const QString& action) const override
    {
        if (action == pressAction() || action == showMenuAction())
            return {QStringLiteral("Space")};
        return QAccessibleWidget::keyBindingsForAction(action);
    }
};

// The sliders as 0 to 100 along the track, left to right: the volume's loudest end
// and the balance's right are 100.
class SliderAccessible final : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit SliderAccessible(CSkinSlider* s) : QAccessibleWidget(s, QAccessible::Slider) {}

    CSkinSlider* slider() const { return static_cast<CSkinSlider*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        // The result travels as void*, so the cast to the interface's own base is needed: with two
        // bases, the object and its interface part need not share an address.
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return QString::number(percent());
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return percent(); }
    void setCurrentValue(const QVariant& value) override
    {
        const int travel = slider()->travel();
        // Adding 50 before the division rounds to the nearest step: 33 on a travel of 60 gives
        // (1980 + 50) / 100 = 20, which percent() reads back as 33.
        const int to = (std::clamp(value.toInt(), 0, 100) * travel + 50) / 100;
        later(slider(), [to](CSkinSlider& s) { s.MoveKnobTo(to); });
    }
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    int percent() const
    {
        const int travel = slider()->travel();
        // Without travel there is no position to express, and the division below would be by zero.
        if (travel <= 0)
            return 0;
        // Half the travel is added to round to the nearest: position 20 of 60 gives (2000 + 30) /
        // 60 = 33.
        return (std::clamp(slider()->position(), 0, travel) * 100 + travel / 2) / travel;
    }
};

class ReadoutAccessible final : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit ReadoutAccessible(DisplayReadout* r) : QAccessibleWidget(r, QAccessible::StaticText) {}

    DisplayReadout* readout() const { return static_cast<DisplayReadout*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Description || t == QAccessible::Value)
            return readout()->text();
        return QAccessibleWidget::text(t);
    }

    // QAccessibleTextInterface: the reading as one plain text, nothing selectable.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override
    {
        // The end is exclusive: 0 to 4 of a reading that starts with "Song" gives those four
        // letters. mid() cuts off a range that runs past the end.
        return readout()->text().mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(readout()->text().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = *end = offset;
        return {};
    }
};

// Matches by the object's type and ignores the class name. The static casts in the adapters rely
// on these checks. Links and menu buttons take the first branch and are told apart in roleOf(). Qt
// owns the interface returned.
QAccessibleInterface* faceFactory(const QString&, QObject* object)
{
    if (auto* c = qobject_cast<CHotControl*>(object))
        return new ControlAccessible(c);
    if (auto* s = qobject_cast<CSkinSlider*>(object))
        return new SliderAccessible(s);
    if (auto* r = qobject_cast<DisplayReadout*>(object))
        return new ReadoutAccessible(r);
    if (auto* pane = qobject_cast<CLinerPane*>(object))
        return new QAccessibleWidget(pane, QAccessible::Graphic);
    return nullptr;
}

} // namespace

void SetAccessibleRole(QWidget& control, QAccessible::Role role)
{
    // Kept on the widget itself and read at each query, so it takes effect whether it is set
    // before or after the interface is made.
    control.setProperty(kRoleProperty, static_cast<int>(role));
}

void InstallFaceAccessibility()
{
    // The local static is initialised on the first call alone, so further calls register nothing.
    static const bool installed = [] {
        QAccessible::installFactory(faceFactory);
        return true;
    }();
    (void)installed;
}

} // namespace velkari
