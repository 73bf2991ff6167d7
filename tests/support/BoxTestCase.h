#pragma once

// Tests of the text box as a user sees it: every test function starts with a box of the main
// window's size, font and colours, shown and focused, in m_box.
#include "HtmlBox.h"

#include <QObject>
#include <memory>

namespace orvak::testing {

class BoxTestCase : public QObject {
    Q_OBJECT
protected:
    std::unique_ptr<HtmlBox> m_box;

private Q_SLOTS:
    // Qt Test runs these around each test function of the class derived.
    void init();
    void cleanup();
};

} // namespace orvak::testing
