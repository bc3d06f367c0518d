/*
 * Checks the clipboard writer and the texts that are copied through it. The writer is driven
 * through open, write and close, mostly against a fake clipboard that can be held, refuse a write
 * or fail to close, and once against Qt's own. The text builders are compared with complete
 * expected strings, and are made to fail by taking strings out of the string table. The table of
 * copyable fields ties the two builders together: it numbers the sample values for the report, and
 * its entries name the label and direction word of a single field's text.
 */
#include "ui/clipboard/Clipboard.h"

#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "tests/support/ui/FakeClipboard.h"
#include "ui/clipboard/ClipboardReport.h"
#include "ui/clipboard/QtClipboard.h"

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <gtest/gtest.h>
#include <set>

namespace {

TEST(ClipboardTest, WritePlacesTheTextByteForByteWhileTheWindowOwnsTheClipboard)
{
    QDialog window;
    CFakeClipboard system;
    // The lone byte e9 before a t is not valid UTF-8, so a conversion on the way would change the
    // text. The line ends, the tab and the double space have to survive as well.
    const std::string text = "Corvalink\r\n=========\r\n\r\nStatus:  \xe9t\tat\r\n";
    {
        CClipboard clipboard(&window, system);
        ASSERT_TRUE(clipboard.Open());
        EXPECT_EQ(system.owner, &window);
        EXPECT_TRUE(clipboard.WriteText(text));
        // The writer is closed here and then destroyed at the end of the block. The single attempt
        // counted below shows that the destructor does not close a second time.
        clipboard.Close();
    }
    EXPECT_EQ(system.text, text);
    EXPECT_FALSE(system.isOpen);
    EXPECT_EQ(system.closeAttempts, 1);
}

TEST(ClipboardTest, ClipboardHeldByAnotherProgramFailsTheOpenAndKeepsItsContent)
{
    CFakeClipboard system;
    system.text = "theirs";
    // Set before the open, so the writer never gets the clipboard. The later write has to fail by
    // itself, without touching the other program's text.
    system.heldByOther = true;
    CClipboard clipboard(nullptr, system);
    EXPECT_FALSE(clipboard.Open());
    EXPECT_FALSE(clipboard.WriteText("ours"));
    clipboard.Close();
    EXPECT_EQ(system.text, "theirs");
    EXPECT_EQ(system.opens, 0);
    EXPECT_EQ(system.closeAttempts, 0); // never opened: nothing to close
}

TEST(ClipboardTest, RefusedTextIsReported)
{
    CFakeClipboard system;
    CClipboard clipboard(nullptr, system);
    ASSERT_TRUE(clipboard.Open());
    // Refusal starts only after the open has succeeded, so the write alone fails. The clipboard is
    // still open then and needs its close.
    system.refuseWrite = true;
    EXPECT_FALSE(clipboard.WriteText("text"));
    clipboard.Close();
    EXPECT_FALSE(system.isOpen);
}

TEST(ClipboardTest, CloseIsRepeatedUntilItSucceedsAndHappensWhenTheWriterGoes)
{
    CFakeClipboard system;
    // Three failures and one success make the four attempts counted after the first close. The
    // failures are then used up, so the second open is closed by the destructor in one more
    // attempt, the fifth.
    system.closeFailures = 3;
    {
        CClipboard clipboard(nullptr, system);
        ASSERT_TRUE(clipboard.Open());
        clipboard.Close();
        EXPECT_EQ(system.closeAttempts, 4);
        EXPECT_FALSE(system.isOpen);
        ASSERT_TRUE(clipboard.Open());
    }
    EXPECT_FALSE(system.isOpen);
    EXPECT_EQ(system.closeAttempts, 5);
}

TEST(ClipboardTest, QtClipboardHoldsTheText)
{
    QDialog window;
    CClipboard clipboard(&window);
    ASSERT_TRUE(clipboard.Open());
    // Given no clipboard of its own, the writer reaches Qt's. The bytes are UTF-8 here, c3 a9
    // being one letter, and must come back decoded as such.
    EXPECT_TRUE(clipboard.WriteText("Corvalink\r\n\xc3\xa9t\xc3\xa9\r\n"));
    clipboard.Close();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QString::fromUtf8("Corvalink\r\n\xc3\xa9t\xc3\xa9\r\n"));
}

// Gives each field of the click table its own value, v1, v2 and so on in table order, written
// through the entry's member pointer. A report line that takes the wrong field then shows the
// wrong number.
SDisplayTexts DistinctTexts()
{
    SDisplayTexts texts;
    int n = 0;
    for (const SFieldCopy& field : FieldCopyTable()) {
        texts.*field.text = "v" + std::to_string(++n);
    }
    return texts;
}

TEST(ClipboardReportTest, FieldWithAUnitEndsWithItsDirectionWord)
{
    std::string text;
    ASSERT_TRUE(BuildFieldText(strings::IDS_CLIP_DOWNSTREAM, strings::IDS_CLIP_MAXIMUM_SPEED,
                               "12.34 KB/s", text));
    EXPECT_EQ(text, "Corvalink\r\n=========\r\n\r\nMaximum Speed:  12.34 KB/s Downstream\r\n");
}

TEST(ClipboardReportTest, FieldWithoutAUnitEndsRightAfterTheValue)
{
    std::string text;
    // A unit of 0 means no direction word, and then no space may be left between the value and the
    // line end.
    ASSERT_TRUE(BuildFieldText(0, strings::IDS_CLIP_STATUS, "-------", text));
    EXPECT_EQ(text, "Corvalink\r\n=========\r\n\r\nStatus:  -------\r\n");
}

TEST(ClipboardReportTest, ReportReadsLineByLine)
{
    std::string report;
    // Rate and speed lines take two neighbouring entries, downstream first: v7 and v8 share the
    // connection rate line. Reordering the table therefore changes the numbers expected here, even
    // when the report's layout stays the same. The last line has two tabs where the others have
    // one.
    ASSERT_TRUE(BuildReport(DistinctTexts(), report));
    // The values are numbered in the order of the click table.
    const std::string expected = "Corvalink\r\n"
                                 "=========\r\n"
                                 "\r\n"
                                 "System Information:\r\n"
                                 "\r\n"
                                 " - Uptime:\tv1\r\n"
                                 "\r\n"
                                 "Connection Information:\r\n"
                                 "\r\n"
                                 " - Status:\tv2\r\n"
                                 " - Address:\tv3\r\n"
                                 " - Duration:\tv4\r\n"
                                 "\r\n"
                                 "Utilisation Information:\r\n"
                                 "\r\n"
                                 " - Network:\tv5\r\n"
                                 " - Processor:\tv6\r\n"
                                 "\r\n"
                                 "Activity Information:\r\n"
                                 "\r\n"
                                 " - Connection Rate:\tv7 Downstream, v8 Upstream\r\n"
                                 " - Data Transferred:\tv9 Downstream, v10 Upstream\r\n"
                                 " - Average Speed:\tv11 Downstream, v12 Upstream\r\n"
                                 " - Current Speed:\tv13 Downstream, v14 Upstream\r\n"
                                 " - Minimum Speed:\tv15 Downstream, v16 Upstream\r\n"
                                 " - Maximum Speed:\tv17 Downstream, v18 Upstream\r\n"
                                 " - Duration:\t\tv19\r\n";
    EXPECT_EQ(report, expected);
}

TEST(ClipboardReportTest, MissingStringFailsTheBuild)
{
    for (unsigned id : {strings::IDS_CLIP_TITLE, strings::IDS_CLIP_UNDERLINE,
                        strings::IDS_CLIP_UPSTREAM, strings::IDS_CLIP_SYSTEM_INFO}) {
        // The string is missing only for this pass of the loop, so each id is tried alone.
        CStringTable::CScopedMissing missing(id);
        std::string text = "before";
        EXPECT_FALSE(BuildReport(DistinctTexts(), text)) << id;
        // The system heading occurs in the report but not in a single field's text, so its absence
        // says nothing about BuildFieldText.
        if (id != strings::IDS_CLIP_SYSTEM_INFO) {
            EXPECT_FALSE(
                BuildFieldText(strings::IDS_CLIP_UPSTREAM, strings::IDS_CLIP_STATUS, "x", text))
                << id;
        }
    }
}

TEST(ClipboardReportTest, ClickTableCoversEveryValueLabelOnce)
{
    const auto table = FieldCopyTable();
    EXPECT_EQ(table.size(), 19u);
    std::set<int> ids;
    SDisplayTexts sample;
    std::set<const std::string*> texts;
    for (const SFieldCopy& field : table) {
        ids.insert(field.valueLabelId);
        // Member pointers have no order and cannot go into a set, so the member's address within
        // one sample object stands for it. Two entries naming the same member would leave fewer
        // than 19 addresses.
        texts.insert(&(sample.*field.text));
        // The lookup must return the very entry of the table, not an equal one. A label id used
        // twice would fail here too, since one lookup cannot return both entries.
        EXPECT_EQ(FindFieldCopy(field.valueLabelId), &field);
    }
    EXPECT_EQ(ids.size(), 19u);
    EXPECT_EQ(texts.size(), 19u);
    EXPECT_EQ(FindFieldCopy(1069), nullptr); // a caption label copies nothing

    const SFieldCopy* upRate = FindFieldCopy(1063);
    ASSERT_NE(upRate, nullptr);
    EXPECT_EQ(upRate->labelString, strings::IDS_CLIP_CONNECTION_RATE);
    EXPECT_EQ(upRate->unitString, strings::IDS_CLIP_UPSTREAM);
    EXPECT_EQ(upRate->text, &SDisplayTexts::rateUpText);
    const SFieldCopy* statsDuration = FindFieldCopy(1072);
    ASSERT_NE(statsDuration, nullptr);
    EXPECT_EQ(statsDuration->labelString, strings::IDS_CLIP_DURATION);
    // The same 0 that BuildFieldText takes for a value without a direction word.
    EXPECT_EQ(statsDuration->unitString, 0u);
}

} // namespace
