#pragma once

#include <QPixmap>
#include <QPushButton>

namespace orvak {

// A push button whose caption wraps inside it, word by word, like the Windows buttons the
// layouts were drawn for; with a picture, the picture sits above the caption. As a Windows
// button, it is pressed by Return and Enter while it has the focus, as by Space.
class CaptionButton : public QPushButton {
    Q_OBJECT
public:
    explicit CaptionButton(const QString& caption, QWidget* parent = nullptr);

    void setPicture(const QPixmap& picture);
    const QPixmap& picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPixmap m_picture;
};

} // namespace orvak
