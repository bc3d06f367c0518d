#include "ui/app/HiddenDialog.h"

#include "core/RouterModels.h"
#include "resources/Artwork.h"
#include "resources/DialogBuilder.h"
#include "resources/DialogTemplate.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "settings/Settings.h"
#include "ui/tray/TrayIcon.h"
#include "ui/windows/AboutDialog.h"
#include "ui/windows/MainDialog.h"
#include "ui/windows/MessageBoxes.h"
#include "ui/windows/WindowStack.h"

#include <QFont>

using namespace dialogs;

namespace {

bool IsFailedRun(int result)
{
    return result == ResultAbort || result == ResultFailed;
}

} // namespace

CHiddenDialog::CHiddenDialog(QWidget* parent) : QDialog(parent) {}

CHiddenDialog::CHiddenDialog(std::string directory, ITrayHost& host, QWidget* parent)
    : QDialog(parent), settingsDirectory(std::move(directory)), trayHost(&host)
{
}

CHiddenDialog::~CHiddenDialog() = default;

int CHiddenDialog::exec()
{
    // The shared objects are gone after the first run, so a later call only returns ResultOk.
    if (!ran) {
        ran = true;
        Initialise();
    }
    return ResultOk;
}

void CHiddenDialog::Initialise()
{
    models = std::make_unique<CRouterModels>();
    settings = settingsDirectory ? std::make_unique<CSettings>(*settingsDirectory)
                                 : std::make_unique<CSettings>();
    tray = trayHost ? std::make_unique<CTrayIcon>(*trayHost) : std::make_unique<CTrayIcon>();

    CDialogBuilder::Build(HiddenDialogTemplate(), *this);
    QIcon icon;
    while (icon.isNull())
        icon = CArtwork::Icon(artwork::IDI_ACTIVE);
    setWindowIcon(icon);

    if (RunSplash()) {
        ReleaseSplashFonts();
        RunMainWindow();
    }
    mainWindowsDone = true;

    // Reverse order of creation.
    tray.reset();
    settings.reset();
    models.reset();
}

// The splash's serif face and its logo's bold italic one stay in Qt's font cache, with their
// font files mapped, for as long as the program runs, though nothing shows them again until the
// About window: the cache starts afresh, and the faces in use are found again as they are drawn.
void CHiddenDialog::ReleaseSplashFonts()
{
    QFont::cleanup();
}

// False when the user gave up after a splash that could not be shown.
bool CHiddenDialog::RunSplash()
{
    while (!endingSession) {
        int result = ResultFailed;
        {
            // The inner block destroys the splash before the retry question is asked.
            CAboutDialog about(true, nullptr);
            splash = &about;
            result = about.exec();
            splash = nullptr;
        }
        // A splash closed by EndSession() also counts as shown; RunMainWindow() then finds
        // endingSession set and opens nothing.
        if (!IsFailedRun(result))
            return true;
        if (!AskRetry())
            return false;
    }
    return false;
}

void CHiddenDialog::RunMainWindow()
{
    while (!endingSession) {
        auto window = std::make_unique<CMainDialog>(*models, *settings, *tray, nullptr);
        if (mainWindowSetup)
            mainWindowSetup(*window);
        if (activationPending) {
            activationPending = false;
            window->SetArgumentText(QString());
        }
        mainWindow = window.get();
        const int result = window->exec();
        mainWindow = nullptr;
        const bool retry = IsFailedRun(result) && AskRetry();
        window.reset();
        if (!retry)
            return;
    }
}

bool CHiddenDialog::Activate()
{
    if (endingSession || mainWindowsDone)
        return false;
    if (mainWindow)
        return mainWindow->Activate();
    activationPending = true;
    if (splash)
        BringToForeground(splash);
    return true;
}

// Question 146; never asked once the desktop session ends, as nobody is there to answer.
bool CHiddenDialog::AskRetry()
{
    return !endingSession && CMessageBoxes::AskLoadingRetry();
}

void CHiddenDialog::EndSession()
{
    // A repeated call must not close the running window a second time.
    if (endingSession)
        return;
    endingSession = true;
    if (mainWindow)
        mainWindow->EndSession();
    else if (splash)
        splash->done(ResultOk);
}
