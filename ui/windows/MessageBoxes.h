#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

// The program's message boxes: an error icon, the title "Corvalink" and OK or Yes and No,
// owned by the window that shows them. Tests install a hook that sees every box and answers it.
class CMessageBoxes
{
public:
    enum class EButtons
    {
        Ok,
        YesNo,
    };
    // The answers as numbers, as the dialog results of the boxes.
    enum EAnswer : int
    {
        AnswerOk = 1,
        AnswerYes = 6,
        AnswerNo = 7,
    };

    struct SMessageBox
    {
        QWidget* owner = nullptr;
        QString title;
        QString text;
        EButtons buttons = EButtons::Ok;
        QString cause; // what the failure ran into, below the text; empty for none
    };

    // Returns the answer to give instead of showing the box, or nothing to show it for real.
    using Hook = std::function<std::optional<int>(const SMessageBox&)>;

    // An error box with OK.
    static void ShowError(QWidget* owner, const QString& text);
    // An error box with the string-table text `stringId`; false (and nothing shown) when the
    // text cannot be loaded.
    static bool ShowErrorId(QWidget* owner, unsigned stringId);
    // The same with the cause of the failure (a path and what stands there) below the text,
    // and the cause written to standard error as well, where it stays after the box is gone.
    static bool ShowErrorId(QWidget* owner, unsigned stringId, const std::string& cause);
    // An error box with Yes and No; true only for Yes.
    static bool AskYesNo(QWidget* owner, const QString& text);
    // The question "Loading Corvalink failed.  Retry?" of the start-up steps; false (and
    // nothing shown) when its text cannot be loaded.
    static bool AskLoadingRetry();
    // Any box; returns its answer.
    static int Show(QWidget* owner, const QString& text, EButtons buttons,
                    const QString& cause = QString());

    static void SetHook(Hook hook);

    // While the desktop session ends nobody is there to answer: every box goes to standard error
    // instead and takes its default answer (OK, or No), so the exit is never held up.
    static void SetSessionEnding(bool ending);
    static bool IsSessionEnding();

    // For tests: records every box while it lives and answers each from `answers` in turn
    // (OK boxes take AnswerOk without using a queued answer; Yes/No boxes take `defaultAnswer`
    // when the queue is empty).
    class CScopedRecorder
    {
    public:
        CScopedRecorder();
        ~CScopedRecorder();
        CScopedRecorder(const CScopedRecorder&) = delete;
        CScopedRecorder& operator=(const CScopedRecorder&) = delete;

        std::vector<SMessageBox> shown;
        std::vector<int> answers;
        int defaultAnswer = AnswerNo;
        // Called for every box after it has been recorded (e.g. to look at the windows then).
        std::function<void(const SMessageBox&)> onShown;

        std::vector<QString> Texts() const;
    };
};
