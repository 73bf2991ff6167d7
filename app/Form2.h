#pragma once

#include "Platform.h"
#include "WindowBuilder.h"

#include <QWidget>

namespace orvak {

// The folder options window: five buttons that act on the storage folder. It has no
// owner window and is destroyed when closed.
class Form2 : public QWidget {
    Q_OBJECT
public:
    explicit Form2(Platform& platform);

    const Controls& controls() const { return m_controls; }

private:
    Platform& m_platform;
    Controls m_controls;
};

} // namespace orvak
