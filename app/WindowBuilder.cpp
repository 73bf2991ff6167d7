// Builds a window's controls from its layout and wires their clicks.
#include "WindowBuilder.h"

#include "CaptionButton.h"
#include "FailureReport.h"
#include "HtmlBox.h"
#include "WindowSize.h"

#include <QIcon>
#include <QImage>
#include <QPalette>
#include <algorithm>

namespace orvak {
namespace {

QFont fontFor(const FontSpec& wanted)
{
    // The initialiser runs on the first call only, so the twins are registered once, before the
    // first font is made.
    static const bool twinsKnown = [] {
        for (const MetricTwin& twin : metricTwins())
            QFont::insertSubstitution(twin.face, twin.twin);
        return true;
    }();
    Q_UNUSED(twinsKnown);
    QFont font(wanted.family);
    font.setPointSizeF(wanted.pointSize);
    font.setWeight(wanted.bold ? QFont::Bold : QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

// Works on a copy of the palette passed in; the disabled group keeps the colours it had.
QPalette paletteFor(const Colours& colours, QPalette palette)
{
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Base, colours.background);
        palette.setColor(group, QPalette::Text, colours.text);
    }
    return palette;
}

// The same artwork drawn at twice the size, beside it: "name@2x.png".
QString twiceAsLarge(const QString& path)
{
    return path.left(path.lastIndexOf(u'.')) + QStringLiteral("@2x.png");
}

// A button's picture for a screen of this density: on a dense one the picture drawn at twice
// the size; otherwise the bitmap, its flat grey ground (the colour of its corner) made
// transparent, so that the button's own face shows through it.
QPixmap pictureFor(const QString& path, qreal ratio)
{
    if (ratio > 1) {
        QPixmap large(twiceAsLarge(path));
        if (!large.isNull()) {
            // A ratio of 2 makes a 32-pixel picture take 16 units, the size of the plain one. Any
            // density above 1 comes here, 1.25 too; without a large picture the bitmap below
            // serves.
            large.setDevicePixelRatio(2);
            return large;
        }
    }
    QImage image(path);
    if (image.isNull())
        return QPixmap();
    // Gives each pixel an alpha channel and 32 bits, which the QRgb access to the scan lines below
    // relies on.
    image = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb ground = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Only exact matches of the corner's colour are cleared, but wherever they occur, inside
        // the drawing too.
        std::replace(line, line + image.width(), ground, qRgba(0, 0, 0, 0));
    }
    return QPixmap::fromImage(image);
}

QWidget* makeControl(const ControlLayout& entry, QWidget* window)
{
    if (entry.kind == ControlKind::TextBox)
        return new HtmlBox(window);
    auto* button = new CaptionButton(entry.caption, window);
    // In a dialog Qt makes push buttons auto-default, which lets Enter click them.
    button->setAutoDefault(false);
    if (entry.kind == ControlKind::PictureButton)
        button->setPicture(
            pictureFor(QStringLiteral(":/artwork/folderopt.bmp"), window->devicePixelRatioF()));
    return button;
}

} // namespace

Controls::Controls(QWidget* window, const WindowLayout& layout)
{
    window->setObjectName(layout.name);
    window->setWindowTitle(layout.caption);
    QIcon icon(layout.icon);
    icon.addFile(twiceAsLarge(layout.icon)); // for dense screens and large task bars
    window->setWindowIcon(icon);
    keepLayoutSize(window, layout.clientSize);
    window->setFont(fontFor(controlFont()));

    QWidget* previous = nullptr;
    for (const ControlLayout& entry : layout.controls) {
        QWidget* control = makeControl(entry, window);
        control->setObjectName(entry.name);
        control->setGeometry(entry.geometry);
        // The entry's own font wins; without one the control gets the standard font.
        control->setFont(fontFor(entry.font.value_or(controlFont())));
        control->setToolTip(entry.tooltip);
        control->setAccessibleName(entry.accessibleName);
        if (entry.colours)
            control->setPalette(paletteFor(*entry.colours, control->palette()));
        control->setFocusPolicy(Qt::StrongFocus);
        // Chains each control to the one before it: for A, B, C the calls are (A, B) and (B, C).
        // The first has none before it.
        if (previous)
            QWidget::setTabOrder(previous, control);
        previous = control;
        // Names must differ within a layout: a second insert under the same name would hide the
        // first control from lookups.
        m_widgets.insert(entry.name, control);
    }
}

void Controls::onClick(const QString& name, Platform& platform, std::function<void()> action) const
{
    // The name must be that of a button, since its text is read at once. The caption is copied
    // now, so a later change of the button's text does not reach the error title. The platform is
    // held by reference and must outlive the connection, which ends with the button.
    CaptionButton* control = button(name);
    QObject::connect(control, &QPushButton::clicked, control,
                     [&platform, caption = control->text(), action = std::move(action)] {
                         runReported(platform, caption, action);
                     });
}

CaptionButton* Controls::button(const QString& name) const
{
    // Null for an unknown name and also for a control of another type, such as a text box.
    return qobject_cast<CaptionButton*>(m_widgets.value(name));
}

HtmlBox* Controls::textBox(const QString& name) const
{
    // Null in the same way when the name is unknown or belongs to a button.
    return qobject_cast<HtmlBox*>(m_widgets.value(name));
}

} // namespace orvak
