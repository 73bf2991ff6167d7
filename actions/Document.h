#pragma once

#include <QString>
#include <QStringView>
#include <vector>

namespace orvak {

// The one document: the text the user types in the main window.
class Document {
public:
    virtual ~Document() = default;

    // The text as it is held, line breaks included, in pieces to be read in order, without a
    // copy; valid until the text changes.
    virtual std::vector<QStringView> GetTextPieces() const = 0;
    // The same text in one string.
    QString GetText() const
    {
        QString text;
        for (const QStringView piece : GetTextPieces())
            text += piece;
        return text;
    }
    // Empties the text.
    virtual void Clear() = 0;
};

} // namespace orvak
