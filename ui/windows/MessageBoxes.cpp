/*
 * Gives every message box one path, Show, which picks where the box goes: standard error while the
 * session ends, else an installed hook, else a real modal box. The convenience methods load or
 * convert their text and then call Show, so a hook sees their boxes as well. The hook and the
 * session flag are shared by the whole process, and CScopedRecorder occupies the single hook slot
 * for as long as it lives.
 */
#include "ui/windows/MessageBoxes.h"

#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "ui/app/LocalText.h"

#include <QMessageBox>
#include <atomic>
#include <cstdio>

namespace {

// A static inside the function is built on first use, so the hook can be set whatever the order in
// which other static objects are initialised.
CMessageBoxes::Hook& CurrentHook()
{
    static CMessageBoxes::Hook hook;
    return hook;
}

// Atomic, so that a thread other than the one setting it may read it without a lock.
std::atomic<bool> sessionEnding{false};

void WriteLine(const QString& title, const QString& text)
{
    std::fprintf(stderr, "%s: %s\n", title.toLocal8Bit().constData(),
                 text.toLocal8Bit().constData());
}

int WriteToStandardError(const CMessageBoxes::SMessageBox& box)
{
    WriteLine(box.title, box.text);
    if (!box.cause.isEmpty())
        WriteLine(box.title, box.cause);
    return box.buttons == CMessageBoxes::EButtons::YesNo ? CMessageBoxes::AnswerNo
                                                         : CMessageBoxes::AnswerOk;
}

QString Title()
{
    std::string title;
    CStringTable::Load(strings::IDS_APP_TITLE, title);
    return LocalText(title);
}

int ShowReal(const CMessageBoxes::SMessageBox& box)
{
    const bool yesNo = box.buttons == CMessageBoxes::EButtons::YesNo;
    QMessageBox message(QMessageBox::Critical, box.title, box.text,
                        yesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok, box.owner);
    // Without this Qt would guess from the content whether the text is rich text, and a text with
    // angle brackets could lose parts of itself.
    message.setTextFormat(Qt::PlainText);
    if (!box.cause.isEmpty())
        message.setInformativeText(box.cause);
    if (yesNo) {
        // Enter answers Yes, while Escape or closing the box answers No.
        message.setDefaultButton(QMessageBox::Yes);
        message.setEscapeButton(QMessageBox::No);
    }
    const int answer = message.exec();
    if (!yesNo) {
        return CMessageBoxes::AnswerOk;
    }
    // Only Yes counts as yes; closing the box is No.
    return answer == QMessageBox::Yes ? CMessageBoxes::AnswerYes : CMessageBoxes::AnswerNo;
}

} // namespace

int CMessageBoxes::Show(QWidget* owner, const QString& text, EButtons buttons, const QString& cause)
{
    const SMessageBox box{owner, Title(), text, buttons, cause};
    // Tested before the hook, so a recorder does not see boxes that come up while the session
    // ends.
    if (sessionEnding)
        return WriteToStandardError(box);
    if (const Hook& hook = CurrentHook()) {
        // An empty optional means that the hook declines, and the box is then shown for real.
        if (const std::optional<int> answer = hook(box)) {
            return *answer;
        }
    }
    return ShowReal(box);
}

void CMessageBoxes::ShowError(QWidget* owner, const QString& text)
{
    Show(owner, text, EButtons::Ok);
}

bool CMessageBoxes::ShowErrorId(QWidget* owner, unsigned stringId)
{
    std::string text;
    if (!CStringTable::Load(stringId, text)) {
        return false;
    }
    ShowError(owner, LocalText(text));
    return true;
}

bool CMessageBoxes::ShowErrorId(QWidget* owner, unsigned stringId, const std::string& cause)
{
    std::string text;
    if (!CStringTable::Load(stringId, text)) {
        return false;
    }
    const QString causeText = LocalText(cause);
    // While the session ends the box itself goes to standard error, cause and all.
    if (!sessionEnding && !causeText.isEmpty())
        WriteLine(Title(), causeText);
    Show(owner, LocalText(text), EButtons::Ok, causeText);
    return true;
}

bool CMessageBoxes::AskYesNo(QWidget* owner, const QString& text)
{
    return Show(owner, text, EButtons::YesNo) == AnswerYes;
}

bool CMessageBoxes::AskLoadingRetry()
{
    std::string text;
    // A missing text gives the same result as the answer No, so a caller that loops on this
    // question stops.
    if (!CStringTable::Load(strings::IDS_QUESTION_LOAD_RETRY, text))
        return false;
    return AskYesNo(nullptr, LocalText(text));
}

void CMessageBoxes::SetSessionEnding(bool ending)
{
    sessionEnding = ending;
}

bool CMessageBoxes::IsSessionEnding()
{
    return sessionEnding;
}

void CMessageBoxes::SetHook(Hook hook)
{
    CurrentHook() = std::move(hook);
}

CMessageBoxes::CScopedRecorder::CScopedRecorder()
{
    // The hook captures this object's address, which is why the recorder cannot be copied and must
    // clear the hook when it dies.
    SetHook([this](const SMessageBox& box) -> std::optional<int> {
        shown.push_back(box);
        if (onShown) {
            onShown(box);
        }
        if (box.buttons == EButtons::Ok) {
            return AnswerOk;
        }
        // With answers {6, 7}, the first Yes/No box gets 6, the second 7 and the third
        // defaultAnswer.
        if (answers.empty()) {
            return defaultAnswer;
        }
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    });
}

CMessageBoxes::CScopedRecorder::~CScopedRecorder()
{
    // Leaves no hook rather than the one found at construction, so recorders are not meant to be
    // nested.
    SetHook(nullptr);
}

std::vector<QString> CMessageBoxes::CScopedRecorder::Texts() const
{
    std::vector<QString> texts;
    for (const SMessageBox& box : shown) {
        texts.push_back(box.text);
    }
    return texts;
}
