// The values' texts put together from their characters' glyphs draw exactly as QStaticText draws
// them, at 1x and 2x and in a bold font; texts whose characters do not simply follow one another
// are left to QStaticText.
#include "ui/windows/ValueGlyphs.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStaticText>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// The forms of the main window's values, and texts with kerned pairs.
const char* const kPlainTexts[] = {
    "203.0.113.45",
    "8128 Kbps",
    "1.50 MB",
    "45.2 KB/s",
    "12 %",
    "3 days 04:05",
    "0:00:07",
    "Connected",
    "AVATAR",
    "Wo, To, Ty",
    "PPPoE/LLC",
    "1,234,567 bytes",
    "-",
    "Not Connected",
    "(N/A) 7%",
    "VA 1.0",
    "x",
};

QImage Drawn(const QWidget& device, const QFont& font, qreal scale,
             const std::function<void(QPainter&)>& draw)
{
    QImage image(QSize(220, 24) * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(QFont(font, &device));
    painter.setPen(Qt::black);
    draw(painter);
    return image;
}

struct SScaleCase
{
    const char* name;
    qreal scale;
    bool bold;
};

class ValueGlyphsLookTest : public testing::TestWithParam<SScaleCase>
{
};

TEST_P(ValueGlyphsLookTest, ATextFromItsGlyphsIsDrawnAsQStaticTextDrawsIt)
{
    const SScaleCase& look = GetParam();
    QWidget device;
    QFont font = device.font();
    font.setBold(look.bold);
    CValueGlyphs glyphs(font, device);
    const QPointF at(3.5, 2);
    for (const char* latin : kPlainTexts) {
        const QString text = QString::fromLatin1(latin);
        const std::optional<CValueGlyphs::SLaidOut> laidOut = glyphs.Lay(text);
        ASSERT_TRUE(laidOut.has_value()) << latin;
        QStaticText reference(text);
        reference.setTextFormat(Qt::PlainText);
        reference.prepare(QTransform(), font);
        EXPECT_EQ(laidOut->size, reference.size()) << latin;
        const QImage theirs = Drawn(device, font, look.scale, [&](QPainter& painter) {
            painter.drawStaticText(at, reference);
        });
        const QImage ours = Drawn(device, font, look.scale, [&](QPainter& painter) {
            painter.drawGlyphRun(at, laidOut->glyphs);
        });
        EXPECT_TRUE(ours == theirs) << latin;
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, ValueGlyphsLookTest,
                         testing::Values(SScaleCase{"regular_1x", 1.0, false},
                                         SScaleCase{"regular_2x", 2.0, false},
                                         SScaleCase{"bold_1x", 1.0, true}),
                         [](const auto& look) { return std::string(look.param.name); });

TEST(ValueGlyphsTest, TextsThatAreNotPlainAreLeftToTheirOwnLayout)
{
    QWidget device;
    CValueGlyphs glyphs(device.font(), device);
    const QString notPlain[] = {
        QString(),                                             // nothing to draw
        QStringLiteral("12 "),                                 // a blank at the end counts no width
        QStringLiteral("a\tb"),                                // a tab stop
        QString::fromUtf8("e\xcc\x81"),                        // a combining mark
        QString::fromUtf8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d"), // right to left
        QString::fromUtf8("\xf0\x9f\x93\xb6"),                 // beyond the first plane
    };
    for (const QString& text : notPlain)
        EXPECT_FALSE(glyphs.Lay(text).has_value()) << text.toStdString();
    // The characters laid out before are still put together afterwards.
    EXPECT_TRUE(glyphs.Lay(QStringLiteral("12 KB/s")).has_value());
}

// The figures' pairs are known beforehand; a unit's are learnt from the first text that holds
// them; after that no reading's text is shaped.
TEST(ValueGlyphsTest, OnlyATextWithAPairNotSeenBeforeIsShaped)
{
    QWidget device;
    CValueGlyphs glyphs(device.font(), device);
    const int beforehand = glyphs.Shaped();
    ASSERT_TRUE(glyphs.Lay(QStringLiteral("12:34:56")).has_value());
    ASSERT_TRUE(glyphs.Lay(QStringLiteral("98.7 %")).has_value());
    ASSERT_TRUE(glyphs.Lay(QStringLiteral("1,024.50")).has_value());
    EXPECT_EQ(glyphs.Shaped(), beforehand);

    ASSERT_TRUE(glyphs.Lay(QStringLiteral("45.2 KB/s")).has_value());
    const int learnt = glyphs.Shaped();
    EXPECT_GT(learnt, beforehand);
    ASSERT_TRUE(glyphs.Lay(QStringLiteral("7.91 KB/s")).has_value());
    ASSERT_TRUE(glyphs.Lay(QStringLiteral("1,003.0 KB/s")).has_value());
    EXPECT_EQ(glyphs.Shaped(), learnt);
}

// A router's answers of ever new characters do not make the pairs kept grow without end: past
// the bound a new pair's text keeps a layout of its own, and the pairs known still serve.
TEST(ValueGlyphsTest, ThePairsKeptAreBounded)
{
    QWidget device;
    CValueGlyphs glyphs(device.font(), device);
    int laidOut = 0;
    // Cyrillic letters, which the usual fonts hold: 10,000 pairs.
    constexpr char16_t kFirst = 0x0410;
    for (char16_t first = kFirst; first < kFirst + 100; ++first) {
        for (char16_t second = kFirst; second < kFirst + 100; ++second) {
            const QChar pair[] = {QChar(first), QChar(second)};
            if (glyphs.Lay(QString(pair, 2)))
                ++laidOut;
        }
    }
    EXPECT_GT(laidOut, 1000);
    EXPECT_LE(laidOut, 4096);
    EXPECT_TRUE(glyphs.Lay(QStringLiteral("12:34:56")).has_value());
}

TEST(ValueGlyphsTest, TheGlyphsAreTheirFontsAndResolutions)
{
    QWidget device;
    QFont bold = device.font();
    bold.setBold(true);
    const CValueGlyphs glyphs(device.font(), device);
    EXPECT_TRUE(glyphs.IsFor(device.font(), device));
    EXPECT_FALSE(glyphs.IsFor(bold, device));
    QWidget other;
    EXPECT_FALSE(glyphs.IsFor(device.font(), other));
}

} // namespace
