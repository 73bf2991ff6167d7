#pragma once

#include "BoxDocument.h"
#include "Platform.h"
#include "WindowBuilder.h"

#include <QColor>
#include <QImage>
#include <QWidget>
#include <functional>

namespace orvak {

class HtmlBox;

// The main window: the text box that holds the document, and the buttons around it.
class Form1 : public QWidget {
    Q_OBJECT
public:
    // showFolderOptions runs when "Folder options" is clicked.
    Form1(Platform& platform, std::function<void()> showFolderOptions);

    HtmlBox* htmlbox() const { return m_htmlbox; }
    const Controls& controls() const { return m_controls; }

    // Puts the window in the middle of its screen and shows it, the focus in the text box.
    void showCentred();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Closing by the window manager asks the same question as "X".
    void closeEvent(QCloseEvent* event) override;

private:
    Platform& m_platform;
    Controls m_controls;
    HtmlBox* m_htmlbox;
    BoxDocument m_document; // the text box, as the actions read and clear it
    QImage m_background;
    QColor m_beyondBackground; // around the picture, where the window is larger
};

} // namespace orvak
