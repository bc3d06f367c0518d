/*
 * Numbers the main window's controls and declares the accessor of its table. The numbers link a
 * table row to the code that looks it up, so each must be unique within the dialog. The names
 * share one namespace with those of the other dialogs, so they must differ from them too.
 */
#pragma once

#include "resources/DialogTemplate.h"

// The main window (dialog 102): group boxes, caption labels and the nineteen value labels.
namespace dialogs {

constexpr int IDD_MAIN = 102;

// Group boxes.
constexpr int IDC_CONNECTION_GROUP = 1036;
constexpr int IDC_ACTIVITY_GROUP = 1037;
constexpr int IDC_UTILISATION_GROUP = 1045;
constexpr int IDC_SYSTEM_GROUP = 1083;
constexpr int IDC_STATS_GROUP = 1085;

// Caption labels (including the two column headings).
constexpr int IDC_STATUS_CAPTION = 1038;
// The captions of 1039 and 1071 both read "Duration:", so the number, not the text, tells the two
// rows apart.
constexpr int IDC_DURATION_CAPTION = 1039;
constexpr int IDC_RATE_CAPTION = 1040;
constexpr int IDC_ADDRESS_CAPTION = 1041;
constexpr int IDC_DOWNSTREAM_HEADING = 1042;
constexpr int IDC_UPSTREAM_HEADING = 1043;
constexpr int IDC_DATA_CAPTION = 1044;
constexpr int IDC_NETWORK_CAPTION = 1046;
constexpr int IDC_PROCESSOR_CAPTION = 1047;
constexpr int IDC_AVERAGE_CAPTION = 1048;
constexpr int IDC_CURRENT_CAPTION = 1049;
constexpr int IDC_MINIMUM_CAPTION = 1050;
constexpr int IDC_MAXIMUM_CAPTION = 1051;
constexpr int IDC_UPTIME_CAPTION = 1069;
constexpr int IDC_STATS_DURATION_CAPTION = 1071;

// Value labels; a click on one copies its value.
constexpr int IDC_STATUS_VALUE = 1052;
constexpr int IDC_ADDRESS_VALUE = 1053;
constexpr int IDC_DURATION_VALUE = 1054;
constexpr int IDC_NETWORK_VALUE = 1055;
constexpr int IDC_PROCESSOR_VALUE = 1056;
constexpr int IDC_RATE_DOWN_VALUE = 1057;
constexpr int IDC_DATA_DOWN_VALUE = 1058;
constexpr int IDC_AVERAGE_DOWN_VALUE = 1059;
constexpr int IDC_CURRENT_DOWN_VALUE = 1060;
constexpr int IDC_MINIMUM_DOWN_VALUE = 1061;
constexpr int IDC_MAXIMUM_DOWN_VALUE = 1062;
// Each upstream number is its downstream partner plus 6, for example 1057 and 1063 for the rate,
// or 1062 and 1068 for the maximum.
constexpr int IDC_RATE_UP_VALUE = 1063;
constexpr int IDC_DATA_UP_VALUE = 1064;
constexpr int IDC_AVERAGE_UP_VALUE = 1065;
constexpr int IDC_CURRENT_UP_VALUE = 1066;
constexpr int IDC_MINIMUM_UP_VALUE = 1067;
constexpr int IDC_MAXIMUM_UP_VALUE = 1068;
constexpr int IDC_UPTIME_VALUE = 1070;
constexpr int IDC_STATS_DURATION_VALUE = 1072;

const SDialogTemplate& MainDialogTemplate(); // 102 "Corvalink"

} // namespace dialogs
