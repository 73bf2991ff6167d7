#pragma once

#include "Document.h"

#include <QPlainTextEdit>

namespace orvak {

// The main window's text box: yellow on black, wrapping long lines on screen only.
// Tab moves the focus on; Ctrl+Tab types a tab character.
class HtmlBox : public QPlainTextEdit, public Document {
    Q_OBJECT
public:
    explicit HtmlBox(QWidget* parent = nullptr);

    // The text as typed: no-break spaces kept, each line break a '\n'.
    QString GetText() const override;
    // Empties the box as one step that Undo can take back.
    void Clear() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace orvak
