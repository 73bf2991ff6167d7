#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>
#include <vector>

namespace orvak {

enum class ControlKind { TextBox, Button, PictureButton };

// A named font. Controls without one use the program's standard control font.
struct FontSpec {
    QString family;
    double pointSize;
    bool bold;
};

// A control's own colours. Controls without them take the system's.
struct Colours {
    QColor text;
    QColor background;
};

// One control of a window: its name, where it sits (pixels in the client area) and what
// it says. Entries are listed in tab order.
struct ControlLayout {
    QString name;
    ControlKind kind;
    QString caption;
    QRect geometry;
    QString tooltip;
    std::optional<FontSpec> font;
    QString accessibleName;
    std::optional<Colours> colours;
};

struct WindowLayout {
    QString name;
    QString caption;
    QSize clientSize;
    // Where the client area's top-left corner first appears; empty means centred.
    std::optional<QPoint> position;
    QString icon;
    std::vector<ControlLayout> controls;

    // The control of that name; throws std::out_of_range for an unknown one.
    const ControlLayout& control(const QString& controlName) const;
};

// The main window and the folder options window.
const WindowLayout& form1Layout();
const WindowLayout& form2Layout();

// The standard font for controls. The layouts were drawn for the 8-point font of Windows
// dialogs; Arial (Liberation Sans on Linux) at that size fits the captions the same way.
const FontSpec& controlFont();

// A face with the same widths for each face the layouts name, taken where that face is
// missing (a system without Arial).
struct MetricTwin {
    QString face;
    QString twin;
};
const std::vector<MetricTwin>& metricTwins();

} // namespace orvak
