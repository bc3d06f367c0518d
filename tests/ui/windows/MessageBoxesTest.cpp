/*
 * Exercises the three ways a message box can go: to a recorder that notes and answers it, to
 * standard error while the session is ending, or onto the screen as a real QMessageBox. The hook
 * and the session-ending flag are set through static calls and outlast a single box, so the tests
 * that set them clear them again. Real boxes block their caller, so their tests queue a zero timer
 * first, which clicks a button from inside the box's own event loop.
 */
#include "ui/windows/MessageBoxes.h"

#include "resources/StringIds.h"
#include "resources/StringTable.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(MessageBoxesTest, RecorderSeesEveryBoxAndAnswersIt)
{
    QDialog owner;
    CMessageBoxes::CScopedRecorder boxes;
    // There is one answer for three boxes. The error box with its OK button does not use it up:
    // the first question gets Yes, and the second, with none left, falls back to No.
    boxes.answers = {CMessageBoxes::AnswerYes};
    CMessageBoxes::ShowError(&owner, QStringLiteral("Connection reset by peer."));
    EXPECT_TRUE(
        CMessageBoxes::AskYesNo(nullptr, QStringLiteral("Loading Corvalink failed.  Retry?")));
    EXPECT_FALSE(CMessageBoxes::AskYesNo(nullptr, QStringLiteral("again"))); // default: No
    ASSERT_EQ(boxes.shown.size(), 3u);
    EXPECT_EQ(boxes.shown[0].owner, &owner);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Corvalink"));
    EXPECT_EQ(boxes.shown[0].buttons, CMessageBoxes::EButtons::Ok);
    EXPECT_EQ(boxes.shown[1].buttons, CMessageBoxes::EButtons::YesNo);
    EXPECT_EQ(boxes.shown[1].text, QStringLiteral("Loading Corvalink failed.  Retry?"));
}

TEST(MessageBoxesTest, WhileTheSessionEndsBoxesGoToStandardErrorWithTheirDefaultAnswers)
{
    CMessageBoxes::CScopedRecorder boxes;
    // The flag is static, so it is cleared before the checks; left on, it would send the boxes of
    // later tests to standard error as well.
    CMessageBoxes::SetSessionEnding(true);
    // The capture spans both calls, so the text compared below holds two lines, each with the
    // program's name in front.
    testing::internal::CaptureStderr();
    CMessageBoxes::ShowError(nullptr, QStringLiteral("History.log: access denied"));
    const bool yes = CMessageBoxes::AskYesNo(nullptr, QStringLiteral("Retry?"));
    const std::string written = testing::internal::GetCapturedStderr();
    CMessageBoxes::SetSessionEnding(false);

    EXPECT_FALSE(yes);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(written, "Corvalink: History.log: access denied\nCorvalink: Retry?\n");
}

TEST(MessageBoxesTest, TextByNumberOrNothingWhenItCannotBeLoaded)
{
    CMessageBoxes::CScopedRecorder boxes;
    EXPECT_TRUE(CMessageBoxes::ShowErrorId(nullptr, strings::IDS_ERR_LOGIN));
    ASSERT_EQ(boxes.Texts(), std::vector<QString>{QStringLiteral("Invalid username/password.")});
    // From here the string counts as missing, so the same call that succeeded above now returns
    // false and shows no box: the count stays at 1.
    CStringTable::CScopedMissing missing(strings::IDS_ERR_LOGIN);
    EXPECT_FALSE(CMessageBoxes::ShowErrorId(nullptr, strings::IDS_ERR_LOGIN));
    EXPECT_EQ(boxes.shown.size(), 1u);
}

// The real box: error icon, the title, the buttons, owned by the window.
TEST(MessageBoxesTest, RealBoxIsAnErrorBoxOwnedByItsWindow)
{
    QDialog owner;
    owner.show();
    // Holds copies of the box's properties, taken while it is open, because the checks run after
    // the call has returned and the box has closed.
    struct SSeen
    {
        bool found = false;
        QMessageBox::Icon icon{};
        QString title, text;
        QWidget* parent = nullptr;
        QMessageBox::StandardButtons buttons{};
    } seen;
    // Must be called before the box is opened, since the opening call does not return until the
    // box is answered. The button is captured by value because the timer fires after this lambda
    // has returned.
    const auto answerWith = [&](QMessageBox::StandardButton button) {
        QTimer::singleShot(0, [&, button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Without a message box nothing is noted, and the check of seen.found reports it.
            if (!box) {
                return;
            }
            seen = {true,        box->icon(),         box->windowTitle(),
                    box->text(), box->parentWidget(), box->standardButtons()};
            // The click closes the box, so it has to come after the properties are read.
            box->button(button)->click();
        });
    };
    answerWith(QMessageBox::Yes);
    EXPECT_TRUE(CMessageBoxes::AskYesNo(&owner, QStringLiteral("Retry?")));
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.title, QStringLiteral("Corvalink"));
    EXPECT_EQ(seen.text, QStringLiteral("Retry?"));
    EXPECT_EQ(seen.parent, &owner);
    EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No);

    answerWith(QMessageBox::No);
    EXPECT_FALSE(CMessageBoxes::AskYesNo(&owner, QStringLiteral("Retry?")));

    // Cleared so that the last check cannot pass on values left from the earlier boxes.
    seen = {};
    answerWith(QMessageBox::Ok);
    EXPECT_EQ(CMessageBoxes::Show(&owner, QStringLiteral("<b>not markup</b>"),
                                  CMessageBoxes::EButtons::Ok),
              CMessageBoxes::AnswerOk);
    EXPECT_EQ(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

TEST(MessageBoxesTest, HookMayLetABoxShowForReal)
{
    int seen = 0;
    // An empty result means that the hook only watched and the box is to appear; a number would be
    // its answer.
    CMessageBoxes::SetHook([&](const CMessageBoxes::SMessageBox&) -> std::optional<int> {
        ++seen;
        return std::nullopt;
    });
    QTimer::singleShot(0, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            box->button(QMessageBox::Ok)->click();
        }
    });
    CMessageBoxes::ShowError(nullptr, QStringLiteral("shown"));
    // The hook refers to the local counter, so it must be gone before this test returns.
    CMessageBoxes::SetHook(nullptr);
    EXPECT_EQ(seen, 1);
}

} // namespace
