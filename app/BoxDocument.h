#pragma once

#include "Document.h"

namespace orvak {

class HtmlBox;

// The main window's text box as the document the actions save and clear.
class BoxDocument : public Document {
public:
    explicit BoxDocument(HtmlBox& box) : m_box(box) {}

    std::vector<QStringView> GetTextPieces() const override;
    // Empties the box as one step that Undo can take back.
    void Clear() override;

private:
    HtmlBox& m_box;
};

} // namespace orvak
