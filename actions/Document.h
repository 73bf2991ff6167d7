#pragma once

#include <QString>

namespace orvak {

// The one document: the text the user types in the main window.
class Document {
public:
    virtual ~Document() = default;

    // The text as typed, line breaks included.
    virtual QString GetText() const = 0;
    // Empties the text.
    virtual void Clear() = 0;
};

} // namespace orvak
