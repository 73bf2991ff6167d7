/*
 * Gives each test function a fresh text box and destroys it afterwards.
 */
#include "BoxTestCase.h"
#include "TextBoxDriver.h"

namespace orvak::testing {

void BoxTestCase::init()
{
    m_box = shownBox();
    QVERIFY(m_box);
}

void BoxTestCase::cleanup()
{
    m_box.reset();
}

} // namespace orvak::testing
