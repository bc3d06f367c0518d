#pragma once

#include "resources/DialogBuilder.h"
#include "settings/SettingsValues.h"
#include "upnp/GatewayDiscovery.h"

#include <QDialog>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class CSettings;
class IDriverFactory;

// The Settings window (129): every user setting, tested on OK and handed to CSettings::Update;
// Cancel leaves the settings untouched. Its run ends with ResultOk, ResultCancel, or
// ResultFailed when the model list cannot be filled.
class CSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    // The digits each number field takes; the bounds are the settings' own.
    static constexpr int kSecondsDigits = 2, kHoursDigits = 3, kMegabytesDigits = 5;
    static constexpr int kDaysKeptDigits = 4, kAllowanceDigits = 6, kBillingDayDigits = 2;

    // The search for UPnP gateways, run off the window's thread; tests hand in their own.
    using GatewaySearch = std::function<std::vector<SFoundGateway>()>;

    CSettingsDialog(IDriverFactory& models, CSettings& settings, QWidget* parent = nullptr,
                    GatewaySearch search = {});
    ~CSettingsDialog() override;

    int exec() override;

    // The decimal number in `text`; false for an empty text (the number is then 0).
    static bool ParseEditNumber(const QString& text, int& number);

    // Stored bytes as the window shows them: UTF-8 where they are, each other byte as Latin-1.
    static QString TextOfBytes(const std::string& bytes);
    // The bytes of `edited`, a text that was shown from `opened`: the characters the user did
    // not touch keep their bytes, the new ones are written as the text around them is (Latin-1
    // among Latin-1 bytes, where they fit, else UTF-8).
    static std::string EditedBytes(const std::string& opened, const QString& edited);

    bool InitFailed() const { return initFailed; }
    // Whether a gateway search is running (its results fill the gateway list when it ends).
    bool Searching() const { return searching; }
    const CDialogControls& Controls() const { return controls; }

protected:
    void accept() override; // OK: test the fields, then Update
    void reject() override; // Cancel, Escape, the close box

private:
    bool FillModelList();
    void ShowSettings();
    void OnRestartToggled(int checkBoxId, int editId, int defaultValue, int low, int high);
    bool TestNumber(int editId, int low, int high, unsigned rangeMessage, int& number);
    // Tests the number edits tested before the texts, or those after them, in order, and takes
    // their numbers into `values`; false at the first that fails, after its message.
    bool TestNumbers(bool afterTexts, SSettingsValues& values);
    // The edit's text as bytes: those it was opened with while the text is as shown, so that
    // bytes the window cannot show exactly are kept.
    std::string EditBytes(int editId, const std::string& opened) const;
    void ShowMessage(unsigned stringId);
    void ShowRangeMessage(unsigned stringId, int low, int high);
    bool Checked(int id) const;
    // The UPnP IGD model is chosen: the gateway list and search apply, the user name and
    // password do not.
    bool GatewayModelChosen() const;
    void OnModelChosen();
    void StartGatewaySearch();
    void ShowGateways(const std::vector<SFoundGateway>& found);
    void OnGatewayPicked(int index);

    IDriverFactory& models;
    CSettings& settings;
    bool initFailed = false;
    CDialogControls controls;
    SSettingsValues opened; // the values shown when the window opened
    GatewaySearch gatewaySearch;
    std::vector<SFoundGateway> gateways; // as the gateway list shows them
    std::thread searchThread;
    bool searching = false;
    bool searched = false; // the search runs by itself once, then on the button
};
