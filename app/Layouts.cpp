// The two windows' layouts as data: every control's name, place, caption, font and colours.
#include "Layouts.h"

#include "Names.h"

#include <stdexcept>

namespace orvak {
namespace {

// These constants are read when form1Layout() is first called, so that call must not come from
// another file's static initialisers.
const FontSpec kTextBoxFont{QStringLiteral("Arial"), 9.75, true};
// Yellow on black, in the active window and in another.
const Colours kTextBoxColours{QColor(255, 255, 0), QColor(0, 0, 0)};
const FontSpec kSideButtonFont{QStringLiteral("MS Sans Serif"), 12.0, true};

// The caption also serves as the accessible name. Without a font argument the entry carries none.
ControlLayout button(const char16_t* name, const char16_t* caption, QRect geometry, QString tooltip,
                     std::optional<FontSpec> font = std::nullopt)
{
    const QString text = QString::fromUtf16(caption);
    return {QString::fromUtf16(name), ControlKind::Button, text, geometry,
            std::move(tooltip),       std::move(font),     text, std::nullopt};
}

WindowLayout makeForm1()
{
    // No position is given here, so code that reads it must test for one first.
    WindowLayout form{QStringLiteral("Form1"),
                      QStringLiteral("HTML editor by Kestlow 1.2"),
                      QSize(830, 621),
                      std::nullopt,
                      QStringLiteral(":/artwork/main.ico"),
                      {}};
    ControlLayout close = button(u"Command1", u"X", QRect(784, 8, 33, 33), QStringLiteral("Close"));
    // The caption X would tell a screen reader user little.
    close.accessibleName = QStringLiteral("Close");
    ControlLayout folderOptions = button(u"folderopt", u"Folder options", QRect(384, 544, 89, 49),
                                         QStringLiteral("Create & manipulate the storage folder"));
    // Changed after the call because button() makes the plain kind.
    folderOptions.kind = ControlKind::PictureButton;

    // Names act as keys for control(), so they must be unique within a window: the search returns
    // the first match.
    form.controls = {
        {QStringLiteral("htmlbox"), ControlKind::TextBox, QString(), QRect(160, 112, 529, 409),
         QString(), kTextBoxFont, QStringLiteral("HTML source"), kTextBoxColours},
        button(u"savetext", u"Save source code as text file", QRect(112, 544, 233, 49),
               QStringLiteral("Save the source code in the storage folder")),
        button(u"save", u"Save as HTML file", QRect(512, 544, 225, 49),
               QStringLiteral("Save HTML file in the storage folder")),
        close,
        folderOptions,
        button(u"preview", u"Preview", QRect(32, 224, 81, 57),
               QStringLiteral("View your HTML page's preview"), kSideButtonFont),
        button(u"clearbox", u"Clear text box", QRect(32, 144, 81, 57),
               QStringLiteral("Clears the content of the text box"), kSideButtonFont),
        button(u"Command2", u"Official Web Site", QRect(384, 600, 89, 17),
               QStringLiteral("opens:  ") + WebSiteAddress),
    };
    return form;
}

WindowLayout makeForm2()
{
    WindowLayout form{
        QStringLiteral("Form2"), QStringLiteral("Folder options"),       QSize(312, 298),
        QPoint(443, 279),        QStringLiteral(":/artwork/folder.ico"), {}};
    // The five buttons share one column and size and differ in their top edge.
    auto folderButton = [](const char16_t* name, const char16_t* caption, int top) {
        return button(name, caption, QRect(80, top, 137, 33), QString());
    };
    // The tops run 24, 80, 136, 192, 248, a step of 56 that leaves 23 pixels between buttons. The
    // list isn't in that order. Form2 looks the buttons up by these names, so a renamed one must
    // be changed there too.
    form.controls = {
        folderButton(u"foldermaker", u"create storage folder", 24),
        folderButton(u"folderemove", u"remove storage folder if containing a file", 136),
        folderButton(u"folderempty", u"Empty folder", 248),
        folderButton(u"openfolder", u"open folder", 80),
        folderButton(u"Command1", u"remove storage folder if empty", 192),
    };
    return form;
}

} // namespace

// Compares names exactly, including case. The reference points into this layout's own list, so it
// is valid only while that list is alive and unchanged.
const ControlLayout& WindowLayout::control(const QString& controlName) const
{
    for (const ControlLayout& entry : controls) {
        if (entry.name == controlName)
            return entry;
    }
    // A misspelt name fails here by exception, so callers get no null to test for.
    throw std::out_of_range("no control named " + controlName.toStdString());
}

const FontSpec& controlFont()
{
    static const FontSpec font{QStringLiteral("Arial"), 8.0, false};
    return font;
}

const std::vector<MetricTwin>& metricTwins()
{
    // The two families have the same character widths, so one can stand in for the other without
    // changing how text fits.
    static const std::vector<MetricTwin> twins{
        {QStringLiteral("Arial"), QStringLiteral("Liberation Sans")}};
    return twins;
}

const WindowLayout& form1Layout()
{
    // Built on the first call and kept until the program ends, so references to it can be held.
    static const WindowLayout layout = makeForm1();
    return layout;
}

const WindowLayout& form2Layout()
{
    static const WindowLayout layout = makeForm2();
    return layout;
}

} // namespace orvak
