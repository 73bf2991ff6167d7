// The folder options window: its buttons, each wired to its action on the storage folder.
#include "Form2.h"

#include "FolderActions.h"

namespace orvak {

// Builds the window from form2Layout(), whose button names must match those in the wiring table.
// The Platform is kept by reference, so it must outlive the window.
Form2::Form2(Platform& platform)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint),
      m_platform(platform), m_controls(this, form2Layout())
{
    // Closing the window deletes it, so it must be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    // Dereferencing position requires the layout to have one; makeForm2() sets it.
    setGeometry(QRect(*form2Layout().position, form2Layout().clientSize));

    const std::pair<const char16_t*, void (*)(Platform&)> wiring[] = {
        {u"foldermaker", &CreateStorageFolder},         {u"openfolder", &OpenStorageFolder},
        {u"folderempty", &EmptyStorageFolder},          {u"Command1", &RemoveStorageFolder},
        {u"folderemove", &RemoveStorageFolderAndFiles},
    };
    for (const auto& entry : wiring) {
        // Copied into the lambda by value, since the wiring array is gone when a click arrives.
        void (*const action)(Platform&) = entry.second;
        m_controls.onClick(QString::fromUtf16(entry.first), m_platform,
                           [this, action] { action(m_platform); });
    }
    m_controls.widget(QStringLiteral("foldermaker"))->setFocus();
}

} // namespace orvak
