// The main window as drawn: caption, size, title bar, background, and every control's
// place, caption, tooltip, font and tab order, against the values it must have.
#include "CaptionButton.h"
#include "CaptionFit.h"
#include "DesktopPlatform.h"
#include "Form1.h"
#include "HtmlBox.h"
#include "ScreenFit.h"
#include "TempDataHome.h"

#include <QFontInfo>
#include <QPainter>
#include <QStyleOptionButton>
#include <QTest>

using namespace orvak;
using namespace orvak::test;

// Compares a real, shown Form1 with fixed values for its frame, controls and colours, and with
// pixels grabbed from it. initTestCase() builds one form that the other tests share, so those that
// change it put it back: textBox() empties the box again, and pictureCaptionDrawnWhole() restores
// the button's font and caption. The expected values are for the unscaled layout of 830 x 621. The
// last test needs no window: it checks the arithmetic of fittingScale(), which gives the factor
// for screens too small for that size.
class MainWindowLayoutTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void window();
    void controls_data();
    void controls();
    void tabOrder();
    void textBox();
    void backgroundDrawnUnscaledFromTopLeft();
    void artworkAtTheScreensDensity();
    void pictureCaptionDrawnWhole_data();
    void pictureCaptionDrawnWhole();
    void drawnSmallerWhereTheWindowWouldNotFit_data();
    void drawnSmallerWhereTheWindowWouldNotFit();

private:
    // Members are destroyed from the last to the first: the form goes before the platform it was
    // built with, and the platform before the temporary folders it maps to.
    TempDataHome m_home;
    std::unique_ptr<DesktopPlatform> m_platform;
    std::unique_ptr<Form1> m_form;
};

// Qt Test runs this once before the other tests, and a failure here skips them, so they can use
// m_form without checking it.
void MainWindowLayoutTest::initTestCase()
{
    m_platform = std::make_unique<DesktopPlatform>(m_home.mapping());
    // The callback does nothing, as these tests look at the window without the rest of the program
    // around it.
    m_form = std::make_unique<Form1>(*m_platform, [] {});
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void MainWindowLayoutTest::window()
{
    QCOMPARE(m_form->windowTitle(), QString("HTML editor by Kestlow 1.2"));
    QCOMPARE(m_form->size(), QSize(830, 621));
    QCOMPARE(m_form->minimumSize(), QSize(830, 621));
    QCOMPARE(m_form->maximumSize(), QSize(830, 621));
    const Qt::WindowFlags flags = m_form->windowFlags();
    // This flag turns off the title bar's default buttons, so that just the hints given explicitly
    // count.
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    // The title bar offers no way to close the window, which leaves that to the "X" button inside
    // it.
    for (const Qt::WindowType hint : {Qt::WindowCloseButtonHint, Qt::WindowSystemMenuHint,
                                      Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint})
        QVERIFY(!flags.testFlag(hint));
    const QImage icon = m_form->windowIcon().pixmap(32, 32).toImage();
    QCOMPARE(icon.size(), QSize(32, 32));
}

void MainWindowLayoutTest::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("tooltip");
    QTest::addColumn<QString>("family");
    QTest::addColumn<double>("points");
    QTest::addColumn<bool>("bold");

    const QString standard = "Arial";
    // The box has no caption or tooltip. Its empty caption is not compared, since controls() looks
    // at captions of buttons alone.
    QTest::newRow("htmlbox") << "htmlbox" << QRect(160, 112, 529, 409) << QString() << QString()
                             << "Arial" << 9.75 << true;
    QTest::newRow("savetext") << "savetext" << QRect(112, 544, 233, 49)
                              << "Save source code as text file"
                              << "Save the source code in the storage folder" << standard << 8.0
                              << false;
    QTest::newRow("save") << "save" << QRect(512, 544, 225, 49) << "Save as HTML file"
                          << "Save HTML file in the storage folder" << standard << 8.0 << false;
    // The object name says nothing of the button's purpose, so the row is labelled by its caption.
    QTest::newRow("X") << "Command1" << QRect(784, 8, 33, 33) << "X"
                       << "Close" << standard << 8.0 << false;
    QTest::newRow("folderopt") << "folderopt" << QRect(384, 544, 89, 49) << "Folder options"
                               << "Create & manipulate the storage folder" << standard << 8.0
                               << false;
    QTest::newRow("preview") << "preview" << QRect(32, 224, 81, 57) << "Preview"
                             << "View your HTML page's preview"
                             << "MS Sans Serif" << 12.0 << true;
    QTest::newRow("clearbox") << "clearbox" << QRect(32, 144, 81, 57) << "Clear text box"
                              << "Clears the content of the text box"
                              << "MS Sans Serif" << 12.0 << true;
    // The lowest control: it ends at 600 + 17 = 617, four pixels above the window's lower edge.
    QTest::newRow("web site") << "Command2" << QRect(384, 600, 89, 17) << "Official Web Site"
                              << "opens:  https://www.kestlow.example/" << standard << 8.0 << false;
}

void MainWindowLayoutTest::controls()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    QFETCH(QString, tooltip);
    QFETCH(QString, family);
    QFETCH(double, points);
    QFETCH(bool, bold);

    QWidget* control = m_form->findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), geometry);
    QCOMPARE(control->toolTip(), tooltip);
    // The font as asked for; which face is really drawn is a separate question, answered by
    // QFontInfo further down.
    QCOMPARE(control->font().family(), family);
    QCOMPARE(control->font().pointSizeF(), points);
    QCOMPARE(control->font().bold(), bold);
    QVERIFY(!control->font().italic() && !control->font().underline() &&
            !control->font().strikeOut());
    // The cast gives null for anything but a CaptionButton, and the text box is the one other kind
    // of control in the table.
    if (auto* button = qobject_cast<CaptionButton*>(control)) {
        QCOMPARE(button->text(), caption);
        // A screen reader would say just "X", so this button carries a spoken name of its own.
        QCOMPARE(button->accessibleName(), name == "Command1" ? QString("Close") : caption);
        // Qt takes "&" in a button's text as the mark of a shortcut letter and does not draw it as
        // such.
        QVERIFY(!button->text().contains('&'));
        // Both sides are true for a button without a picture, so this also demands that
        // "folderopt" has one.
        QCOMPARE(button->picture().isNull(), name != "folderopt");
        QVERIFY2(captionFits(button), qPrintable(caption));
    } else {
        QVERIFY(qobject_cast<HtmlBox*>(control));
    }
    // Arial must come out as itself or as a face with Arial's widths, whatever else the
    // system has (the Windows tests bring Liberation Sans and DejaVu Sans, no Arial).
    if (family == "Arial") {
        const QString shown = QFontInfo(control->font()).family();
        QVERIFY2(shown == "Arial" || shown == "Liberation Sans", qPrintable(shown));
    }
}

void MainWindowLayoutTest::tabOrder()
{
    const QStringList expected{"htmlbox",   "savetext", "save",     "Command1",
                               "folderopt", "preview",  "clearbox", "Command2"};
    QStringList order;
    QWidget* at = m_form->findChild<QWidget*>("htmlbox");
    for (int i = 0; i < expected.size(); ++i) {
        order << at->objectName();
        // The focus chain also runs through widgets that Tab does not stop at, and through unnamed
        // inner parts of the controls. They are stepped over until a named widget accepts Tab. The
        // chain is a ring, so the loop ends at the latest when it is back at the start.
        do {
            at = at->nextInFocusChain();
        } while (at->objectName().isEmpty() || !(at->focusPolicy() & Qt::TabFocus));
    }
    QCOMPARE(order, expected);
    // After eight steps the walk must be at the start again; a ninth stop for Tab would show up
    // here, as the list above ends at eight.
    QCOMPARE(at->objectName(), QString("htmlbox"));
}

void MainWindowLayoutTest::textBox()
{
    auto* box = m_form->findChild<HtmlBox*>("htmlbox");
    QCOMPARE(box->palette().color(QPalette::Base), QColor(0, 0, 0));
    QCOMPARE(box->palette().color(QPalette::Text), QColor(255, 255, 0));
    QCOMPARE(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(box->toPlainText().isEmpty());

    // What is drawn: yellow text on black.
    box->setPlainText("IIIIIIII");
    const QImage shot = box->viewport()->grab().toImage();
    // The far corner lies well beyond eight letters on the first line, so it shows the bare
    // background.
    QCOMPARE(shot.pixelColor(shot.width() - 5, shot.height() - 5), QColor(0, 0, 0));
    // Smoothed letter edges mix yellow with black, so one pixel of the pure colour near the top
    // left is enough.
    bool yellow = false;
    for (int y = 0; y < 30 && !yellow; ++y)
        for (int x = 0; x < 80 && !yellow; ++x)
            yellow = shot.pixelColor(x, y) == QColor(255, 255, 0);
    QVERIFY(yellow);
    // The form is shared, so the box is left as it was found.
    box->setPlainText(QString());
}

void MainWindowLayoutTest::backgroundDrawnUnscaledFromTopLeft()
{
    const QImage picture(":/artwork/background.jpg");
    // The picture is larger than the window, which therefore shows its top-left 830 x 621 pixels.
    // Were it scaled to fit or centred, the points below would show other parts of it.
    QCOMPARE(picture.size(), QSize(1152, 864));
    // Both images are brought to the same format, so that pixel values differ by colour alone.
    const QImage shot = m_form->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Points no control covers: top-left, right edge, bottom-left.
    for (const QPoint point : {QPoint(3, 3), QPoint(60, 400), QPoint(760, 300), QPoint(826, 617)})
        QCOMPARE(shot.pixel(point), picture.convertToFormat(QImage::Format_RGB32).pixel(point));
}

// The "Folder options" picture lets the button's face show around it, and comes drawn at
// twice the size on a screen of twice the density (run again with QT_SCALE_FACTOR=2); the
// window icon has both sizes.
void MainWindowLayoutTest::artworkAtTheScreensDensity()
{
    auto* button = m_form->findChild<CaptionButton*>("folderopt");
    QVERIFY(button);
    const QPixmap picture = button->picture();
    const bool dense = m_form->devicePixelRatioF() > 1;
    // A ratio of 1.5 gets the picture of twice the size too: there are two drawings, not one for
    // each scale.
    QCOMPARE(picture.devicePixelRatio(), dense ? 2.0 : 1.0);
    // The size in layout units stays the same: 64 pixels at a ratio of 2 are 32 units.
    QCOMPARE(picture.deviceIndependentSize(), QSizeF(32, 32));
    const QImage image = picture.toImage();
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);                                    // the ground
    QCOMPARE(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 255); // the folder
    QCOMPARE(m_form->windowIcon().availableSizes(), (QList<QSize>{QSize(32, 32), QSize(64, 64)}));
}

// The caption under the "Folder options" picture is drawn whole, also where a larger font (or
// a scale's rounding) leaves it too little room below the picture: the ink it adds to the
// button is as tall as its ink drawn alone, unclipped, at the same width.
void MainWindowLayoutTest::pictureCaptionDrawnWhole_data()
{
    // Points added to the button's own 8, giving 8, 10 and 12.
    QTest::addColumn<double>("larger");
    QTest::newRow("the layout's font") << 0.0;
    QTest::newRow("2 points larger") << 2.0;
    QTest::newRow("4 points larger, on two rows") << 4.0;
}

// The first and last rows of an image where it differs from another, or where it is not white.
static std::pair<int, int> inkRows(const QImage& image, const QImage* other)
{
    // -1 stands for no ink found. With ink in rows 3 to 9 the result is {3, 9}: the first row is
    // kept once set, while the last moves on with each row that has some. The other image must be
    // at least as large, since its pixels are read at the same places.
    int first = -1;
    int last = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (other ? image.pixel(x, y) != other->pixel(x, y)
                      : image.pixel(x, y) != qRgb(255, 255, 255)) {
                first = first < 0 ? y : first;
                last = y;
                // One pixel settles the row.
                break;
            }
        }
    }
    return {first, last};
}

void MainWindowLayoutTest::pictureCaptionDrawnWhole()
{
    QFETCH(double, larger);
    auto* button = m_form->findChild<CaptionButton*>("folderopt");
    QVERIFY(button);
    const QFont font = button->font();
    const QString caption = button->text();
    // A copy is enlarged, so that the original font is at hand to put back.
    QFont shown = font;
    shown.setPointSizeF(font.pointSizeF() + larger);
    button->setFont(shown);
    const QImage with = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The same button without its caption: face, border and picture are equal in both grabs, so
    // what differs is the caption's ink.
    button->setText(QString());
    const QImage without = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Put back before the first check, because a failing check leaves the function at once and
    // would hand a changed button to the tests that follow.
    button->setText(caption);
    button->setFont(font);

    QStyleOptionButton option;
    option.initFrom(button);
    // The row breaks depend on the width, so the comparison text must wrap at the width the style
    // gives the button's contents.
    const int width =
        button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
    const qreal ratio = with.devicePixelRatio();
    // Drawn at the button's pixel density, or the two heights could not be compared on a dense
    // screen.
    QImage alone(QSize(width, 200) * ratio, QImage::Format_RGB32);
    alone.setDevicePixelRatio(ratio);
    alone.fill(Qt::white);
    {
        // The block ends the painting before the image's rows are read.
        QPainter painter(&alone);
        painter.setFont(shown);
        painter.setPen(Qt::black);
        // The text is centred in a band 100 high with 50 free above and below, so even text taller
        // than the band is not cut off by the image's edge.
        painter.drawText(QRect(0, 50, width, 100), Qt::AlignCenter | Qt::TextWordWrap, caption);
    }
    const auto [top, bottom] = inkRows(with, &without);
    const auto [aloneTop, aloneBottom] = inkRows(alone, nullptr);
    // Without ink both results would be {-1, -1}, and the equal heights of 0 would pass for a
    // match.
    QVERIFY(top >= 0 && aloneTop >= 0);
    // Heights and not rows are compared, as the caption sits at different places in the two
    // images.
    QCOMPARE(bottom - top, aloneBottom - aloneTop);
}

// The fixed-size main window on Windows screens at their usual scales: a task bar of 40
// pixels, a title bar of 23 and borders of 8 in 96-DPI units; the work area in those units.
void MainWindowLayoutTest::drawnSmallerWhereTheWindowWouldNotFit_data()
{
    QTest::addColumn<QSizeF>("work");
    QTest::addColumn<double>("scale");
    // With its frame the window takes 830 + 2 * 8 = 846 by 621 + 23 + 2 * 8 = 660. The expected
    // scale is the smaller of work width / 846 and work height / 660, and at most 1.
    QTest::newRow("1920 x 1080 at 100 %") << QSizeF(1920, 1040) << 1.0;
    // 693.33 / 660 is 1.05, but the window is not enlarged, so the scale stays 1.
    QTest::newRow("1920 x 1080 at 150 %") << QSizeF(1280, 693.33) << 1.0;
    // The height decides: (1080 - 40) / 1.75 = 594.29, and 594.29 / 660 = 0.9004. The width alone
    // would leave room to spare.
    QTest::newRow("1920 x 1080 at 175 %") << QSizeF(1097.14, 594.29) << 0.9004;
    QTest::newRow("1920 x 1080 at 200 %") << QSizeF(960, 520) << 0.7879;
    QTest::newRow("1366 x 768 at 125 %") << QSizeF(1092.8, 582.4) << 0.8824;
    // The one row where the width decides: 700 / 846 = 0.8274.
    QTest::newRow("a narrow screen") << QSizeF(700, 1000) << 0.8274;
}

void MainWindowLayoutTest::drawnSmallerWhereTheWindowWouldNotFit()
{
    QFETCH(QSizeF, work);
    QFETCH(double, scale);
    const double fit = fittingScale(WorkArea{work, 23, 8}, QSize(830, 621));
    // The table's values are rounded to four decimals, so an exact comparison would fail.
    QVERIFY2(std::abs(fit - scale) < 0.001, qPrintable(QString::number(fit)));
}

QTEST_MAIN(MainWindowLayoutTest)
#include "tst_main_window_layout.moc"
