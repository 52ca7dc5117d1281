/*
 * Checks that GroupFrameStyle draws a QGroupBox's frame below its title, never through it, both
 * with a title and without one. Each test renders the box to an image and treats as line any pixel
 * clearly darker than the window colour.
 */
#include "GroupFrameStyle.h"

#include <QApplication>
#include <QGroupBox>
#include <QTest>

class TestGroupFrameStyle : public QObject {
    Q_OBJECT
private slots:
    // The frame is drawn, in full, below the title and never through it.
    void frameSitsBelowTheTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("titled") << QStringLiteral("COM Control Mode");
        QTest::newRow("untitled") << QString();
    }
    void frameSitsBelowTheTitle()
    {
        QFETCH(QString, title);
        GroupFrameStyle style(QApplication::style()->name());
        QGroupBox box(title);
        box.setStyle(&style);
        box.resize(200, 80);
        const QImage image = box.grab().toImage();
        const QColor window = box.palette().window().color();
        auto isLine = [&](int x, int y) {
            // A pixel counts as line when its HSV value is more than 12 below the window
            // background's value.
            return image.pixelColor(x, y).value() < window.value() - 12;
        };

        // Right of the title's text: the first line found there is the frame's.
        const int clear = image.width() - 8;
        // Scanning down the column 8 px from the right edge, past where title text can reach,
        // finds the frame's top edge.
        int top = -1;
        for (int y = 0; y < image.height() && top < 0; ++y) {
            if (isLine(clear, y))
                top = y;
        }
        QVERIFY(top >= 0);
        // Without a title, any top row passes; with one, the frame must start no higher than one
        // font line.
        const int titleBottom = title.isEmpty() ? 0 : box.fontMetrics().height();
        QVERIFY2(top >= titleBottom, qPrintable(QString::number(top)));
        // The left and right edges at mid-height, and the bottom row, must be drawn as well, so
        // the whole frame is present.
        QVERIFY(isLine(1, (top + image.height()) / 2));
        QVERIFY(isLine(image.width() - 1, (top + image.height()) / 2));
        QVERIFY(isLine(image.width() / 2, image.height() - 1));
    }
};

QTEST_MAIN(TestGroupFrameStyle)
#include "tst_group_frame_style.moc"
