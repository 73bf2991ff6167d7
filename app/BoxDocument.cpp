// The text box seen by the actions through the Document interface.
#include "BoxDocument.h"

#include "HtmlBox.h"

namespace orvak {

std::vector<QStringView> BoxDocument::GetTextPieces() const
{
    return m_box.document().pieces();
}

void BoxDocument::Clear()
{
    m_box.clear();
}

} // namespace orvak
