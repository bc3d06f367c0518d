/*
 * Gives each text of the program a compile-time number, so that code and dialog tables can name a
 * text without holding its words. The numbers fall into a dense block from 105 to 205, themed
 * blocks from 1000 to 1706, and 57344 for the title. Inside the dense block the groups are
 * interleaved, so a group here is not a range of numbers. The compiler accepts two names with one
 * number, so a new entry has to be checked against the whole list. Zero must stay unused, because
 * a control row reads textId 0 as no text.
 */
#pragma once

// Numbers of the program's string-table texts. The numbers are part of the program's
// identity: settings keys, history labels and messages are addressed by them.
namespace strings {

// Model names (the order of the model list lives in the model registry).
constexpr unsigned IDS_MODEL_AAM6000EV = 105;
constexpr unsigned IDS_MODEL_SAR703 = 106;
// The jump from 106 to 187 passes over numbers held by other groups, such as 107 for the settings
// file. A loop from the first model number to the last would pick up foreign texts.
constexpr unsigned IDS_MODEL_SAR705 = 187;
constexpr unsigned IDS_MODEL_SAR715 = 188;
constexpr unsigned IDS_MODEL_AAM6000BI = 189;
constexpr unsigned IDS_MODEL_AAM6000VI = 190;
// The two numbers skipped before this one, 191 and 192, are clipboard texts.
constexpr unsigned IDS_MODEL_SAR110 = 193;
constexpr unsigned IDS_MODEL_SAR715_PW = 199;
constexpr unsigned IDS_MODEL_EN5861 = 200;
constexpr unsigned IDS_MODEL_SAR715_PV = 201;
constexpr unsigned IDS_MODEL_SAR715_PV_W = 202;
constexpr unsigned IDS_MODEL_SAR130 = 204;
// The highest number of the dense block. The UPnP IGD model is not in this group; it stands at
// 1700 with the other gateway texts.
constexpr unsigned IDS_MODEL_DM602 = 205;

// Settings file: base name, sections and keys.
constexpr unsigned IDS_SETTINGS_FILE = 107;
constexpr unsigned IDS_SECTION_HEADER = 108;
constexpr unsigned IDS_KEY_FILE_FORMAT_VERSION = 109;
constexpr unsigned IDS_SECTION_ROUTER = 110;
constexpr unsigned IDS_KEY_MODEL = 111;
constexpr unsigned IDS_KEY_ADDRESS = 112;
constexpr unsigned IDS_KEY_PASSWORD = 113;
constexpr unsigned IDS_KEY_USERNAME = 114;
constexpr unsigned IDS_SECTION_CONFIGURATION = 115;
constexpr unsigned IDS_KEY_TIMER_INTERVAL = 116;
constexpr unsigned IDS_SECTION_OPTIONS = 117;
constexpr unsigned IDS_KEY_MAINTAIN_HISTORY = 118;
constexpr unsigned IDS_KEY_ROUTER_RESTART = 119;
constexpr unsigned IDS_KEY_MEGABYTE_LIMIT = 120;
// From here the keys leave the run 107 to 120; 121, the next number, is already a message of the
// Settings window.
constexpr unsigned IDS_KEY_AUTO_LOAD = 154;
constexpr unsigned IDS_KEY_SHOW_TRAY_ICON = 157;
constexpr unsigned IDS_KEY_ALWAYS_ON_TOP = 185;
constexpr unsigned IDS_KEY_ROUTER_RESTART_HOUR = 195;
constexpr unsigned IDS_KEY_ROUTER_RESTART_MEGABYTE = 196;
// The hour names are 195 and 197 but the megabyte names are 196 and 120, so one pair cannot be
// reached from the other by a fixed offset.
constexpr unsigned IDS_KEY_HOUR_LIMIT = 197;
constexpr unsigned IDS_KEY_SHOW_KILOBITS = 198;

// Settings window messages.
constexpr unsigned IDS_INCOMPLETE_SETTINGS = 121;
constexpr unsigned IDS_RANGE_SECONDS = 122;
constexpr unsigned IDS_RANGE_MEGABYTES = 123;
// Stands apart from the other two range messages, 122 and 123, because 124 begins the history
// group.
constexpr unsigned IDS_RANGE_HOURS = 194;

// History file and its labels.
constexpr unsigned IDS_HISTORY_FILE = 124;
constexpr unsigned IDS_HISTORY_ESTABLISHED = 125;
constexpr unsigned IDS_HISTORY_SESSION_DURATION = 126;
constexpr unsigned IDS_HISTORY_DATA_TRANSFERRED = 127;
constexpr unsigned IDS_HISTORY_AVERAGE_SPEED = 128;
// 129 is skipped here because it is a connection event, listed in the next group.
constexpr unsigned IDS_HISTORY_DOWNSTREAM = 130;
constexpr unsigned IDS_HISTORY_UPSTREAM = 131;
// Out of sequence with the other history labels: 202 and 204 on either side are model names.
constexpr unsigned IDS_HISTORY_STATS_DURATION = 203;

// Connection events recorded in the history.
constexpr unsigned IDS_CONNECTION_CLOSED = 129;
constexpr unsigned IDS_APPLICATION_CLOSED = 155;
constexpr unsigned IDS_CONNECTION_LOST = 156;
constexpr unsigned IDS_APPLICATION_DISCONNECTED = 181;

// Unit and state words of the reading texts.
constexpr unsigned IDS_UNIT_KBYTES_PER_SEC = 132;
constexpr unsigned IDS_UNIT_KBPS = 133;
constexpr unsigned IDS_UNIT_MB = 134;
constexpr unsigned IDS_UNIT_DAYS = 135;
constexpr unsigned IDS_UNIT_HOURS = 136;
constexpr unsigned IDS_UNIT_MINUTES = 137;
// These four time words run from days (135) down to seconds (138), the opposite direction to the
// graph's own set at 1149 to 1152.
constexpr unsigned IDS_UNIT_SECONDS = 138;
constexpr unsigned IDS_STATUS_CONNECTED = 139;
constexpr unsigned IDS_STATUS_DISCONNECTED = 140;

// Errors shown by the main window.
constexpr unsigned IDS_ERR_RESET_ACTIVITY = 141;
constexpr unsigned IDS_ERR_RESTART_ROUTER = 142;
constexpr unsigned IDS_ERR_HISTORY = 143;
constexpr unsigned IDS_ERR_RECONNECT = 144;
constexpr unsigned IDS_ERR_UPDATE_INFO = 145;
constexpr unsigned IDS_QUESTION_LOAD_RETRY = 146;
constexpr unsigned IDS_ERR_LOGIN = 147;
constexpr unsigned IDS_ERR_CONNECT = 148;
constexpr unsigned IDS_ERR_INIT_CONNECTION = 149;
constexpr unsigned IDS_ERR_RETRIEVE_INFO = 150;
constexpr unsigned IDS_ERR_START_MONITORING = 151;
constexpr unsigned IDS_ERR_INIT_INFO = 152;
constexpr unsigned IDS_ERR_CONNECTION_RESET = 153;
// After 153 the error numbers are scattered between other groups: 178 and 179 belong to the tray
// tip, 181 to the connection events and 185 to a settings key.
constexpr unsigned IDS_ERR_COPY_ALL = 177;
constexpr unsigned IDS_ERR_ABOUT = 180;
constexpr unsigned IDS_ERR_APPLY_SETTINGS = 182;
constexpr unsigned IDS_ERR_DISCONNECT = 183;
constexpr unsigned IDS_ERR_SETTINGS_WINDOW = 184;
constexpr unsigned IDS_ERR_COPY_FIELD = 186;

// Clipboard report.
constexpr unsigned IDS_CLIP_TITLE = 158;
constexpr unsigned IDS_CLIP_UNDERLINE = 159;
constexpr unsigned IDS_CLIP_CONNECTION_INFO = 160;
constexpr unsigned IDS_CLIP_STATUS = 161;
constexpr unsigned IDS_CLIP_ADDRESS = 162;
constexpr unsigned IDS_CLIP_DURATION = 163;
constexpr unsigned IDS_CLIP_UTILISATION_INFO = 164;
constexpr unsigned IDS_CLIP_NETWORK = 165;
constexpr unsigned IDS_CLIP_PROCESSOR = 166;
constexpr unsigned IDS_CLIP_ACTIVITY_INFO = 167;
// Follows 167 directly; 168 is the one number between 105 and 205 that has no name in this list.
constexpr unsigned IDS_CLIP_CONNECTION_RATE = 169;
constexpr unsigned IDS_CLIP_DATA_TRANSFERRED = 170;
constexpr unsigned IDS_CLIP_AVERAGE_SPEED = 171;
constexpr unsigned IDS_CLIP_CURRENT_SPEED = 172;
constexpr unsigned IDS_CLIP_MINIMUM_SPEED = 173;
constexpr unsigned IDS_CLIP_MAXIMUM_SPEED = 174;
constexpr unsigned IDS_CLIP_DOWNSTREAM = 175;
constexpr unsigned IDS_CLIP_UPSTREAM = 176;
constexpr unsigned IDS_CLIP_UPTIME = 191;
constexpr unsigned IDS_CLIP_SYSTEM_INFO = 192;

// Tray tip.
constexpr unsigned IDS_TIP_RECEIVED = 178;
constexpr unsigned IDS_TIP_SENT = 179;

// Extras of the settings file (section "Extras") and of the Settings window.
constexpr unsigned IDS_SECTION_EXTRAS = 1000;
// The extras start a new block at 1000. Keys written to the settings file run to 1011 and the
// window's texts begin at 1050, which leaves room for more keys between them.
constexpr unsigned IDS_KEY_SAMPLES_LOG = 1001;
constexpr unsigned IDS_KEY_SAMPLES_DAYS_KEPT = 1002;
constexpr unsigned IDS_KEY_MONTHLY_ALLOWANCE_GB = 1003;
constexpr unsigned IDS_KEY_NOTIFICATIONS = 1004;
constexpr unsigned IDS_KEY_AUTO_RECONNECT = 1005;
constexpr unsigned IDS_KEY_GRAPH_LEFT = 1006;
constexpr unsigned IDS_KEY_GRAPH_TOP = 1007;
constexpr unsigned IDS_KEY_GRAPH_WIDTH = 1008;
constexpr unsigned IDS_KEY_GRAPH_HEIGHT = 1009;
constexpr unsigned IDS_KEY_GRAPH_SPAN = 1010;
constexpr unsigned IDS_KEY_BILLING_DAY = 1011;
// Text of the check box IDC_AUTO_LOAD, whose row has a null text and this number instead. The
// matching settings key is 154, in the older block.
constexpr unsigned IDS_OPTION_AUTO_LOAD = 1050;
// Easily confused with the control id IDC_EXTRAS_GROUP (1090). Both are plain integers, so a row
// with the two swapped still compiles.
constexpr unsigned IDS_EXTRAS_GROUP = 1051;
constexpr unsigned IDS_OPTION_SAMPLES_LOG = 1052;
constexpr unsigned IDS_LABEL_DAYS_KEPT = 1053;
constexpr unsigned IDS_LABEL_MONTHLY_ALLOWANCE = 1054;
constexpr unsigned IDS_OPTION_NOTIFICATIONS = 1055;
constexpr unsigned IDS_OPTION_AUTO_RECONNECT = 1056;
// The range messages are not named in the Settings table, unlike the labels and options around
// them.
constexpr unsigned IDS_RANGE_DAYS_KEPT = 1057;
constexpr unsigned IDS_RANGE_ALLOWANCE = 1058;
constexpr unsigned IDS_LABEL_BILLING_DAY = 1059;
constexpr unsigned IDS_RANGE_BILLING_DAY = 1060;
// The graph window, the usage totals and the samples log.
constexpr unsigned IDS_GRAPH_TITLE = 1102;
constexpr unsigned IDS_GRAPH_SPEED_TAB = 1103;
constexpr unsigned IDS_GRAPH_USAGE_TAB = 1104;
constexpr unsigned IDS_GRAPH_SPAN = 1105;
constexpr unsigned IDS_GRAPH_SPAN_10_MINUTES = 1106;
constexpr unsigned IDS_GRAPH_SPAN_1_HOUR = 1107;
constexpr unsigned IDS_GRAPH_SPAN_24_HOURS = 1108;
constexpr unsigned IDS_GRAPH_SPAN_7_DAYS = 1109;
// 1110 to 1113 are also the control ids of the gateway group. A number identifies a text only
// where a string number is expected, so the overlap does no harm as long as the kinds are kept
// apart.
constexpr unsigned IDS_GRAPH_DOWNSTREAM = 1110;
constexpr unsigned IDS_GRAPH_UPSTREAM = 1111;
constexpr unsigned IDS_GRAPH_DOWN_RATE = 1112;
constexpr unsigned IDS_GRAPH_UP_RATE = 1113;
constexpr unsigned IDS_GRAPH_RECEIVED = 1114;
constexpr unsigned IDS_GRAPH_SENT = 1115;
constexpr unsigned IDS_GRAPH_UNIT_GB = 1116;
constexpr unsigned IDS_GRAPH_MONTH = 1117;
constexpr unsigned IDS_GRAPH_TOTAL = 1118;
constexpr unsigned IDS_GRAPH_ALLOWANCE_USED = 1119;
constexpr unsigned IDS_GRAPH_DAYS_RECORDED = 1120;
constexpr unsigned IDS_GRAPH_DAILY_ALLOWANCE = 1121;
constexpr unsigned IDS_GRAPH_THIS_MONTH = 1122;
constexpr unsigned IDS_GRAPH_OF_ALLOWANCE = 1123;
constexpr unsigned IDS_GRAPH_LAST_31_DAYS = 1124;
constexpr unsigned IDS_GRAPH_LAST_12_MONTHS = 1125;
constexpr unsigned IDS_ERR_SAMPLES_LOG = 1126;
// Errors of the graph and the samples log are numbered here, outside the main window's error
// group, which ends at 186.
constexpr unsigned IDS_ERR_GRAPH_LOAD = 1127;
// The speed page's controls, outages, read-out and legend.
constexpr unsigned IDS_GRAPH_NOW = 1140;
constexpr unsigned IDS_GRAPH_SHOW_RATES = 1141;
constexpr unsigned IDS_GRAPH_OUTAGE_LINK = 1142;
constexpr unsigned IDS_GRAPH_OUTAGE_RESTART = 1143;
constexpr unsigned IDS_GRAPH_OUTAGE_MONITOR = 1144;
constexpr unsigned IDS_GRAPH_MIN = 1145;
constexpr unsigned IDS_GRAPH_MEAN = 1146;
constexpr unsigned IDS_GRAPH_MAX = 1147;
constexpr unsigned IDS_GRAPH_FOR = 1148;
constexpr unsigned IDS_GRAPH_SECONDS = 1149;
constexpr unsigned IDS_GRAPH_MINUTES = 1150;
constexpr unsigned IDS_GRAPH_HOURS = 1151;
// Ascending order, seconds to days. Days is 1152 here and 135 among the unit words, seconds 1149
// and 138, so no single offset converts one set into the other.
constexpr unsigned IDS_GRAPH_DAYS = 1152;
// The smaller unit, IDS_GRAPH_UNIT_GB, is 1116, so the two are not neighbours.
constexpr unsigned IDS_GRAPH_UNIT_TB = 1153;
constexpr unsigned IDS_GRAPH_PROJECTED = 1154;
constexpr unsigned IDS_GRAPH_DAY_TIP = 1155;
// Desktop notifications, the reconnection countdown and the tray tip's state line.
constexpr unsigned IDS_NOTE_LINK_DOWN = 1200;
// Up to 1207 each title is followed by its body, as 1200 by 1201.
constexpr unsigned IDS_NOTE_LINK_DOWN_BODY = 1201;
constexpr unsigned IDS_NOTE_LINK_BACK = 1202;
constexpr unsigned IDS_NOTE_LINK_BACK_BODY = 1203;
constexpr unsigned IDS_NOTE_LINE_DOWN = 1204;
constexpr unsigned IDS_NOTE_LINE_DOWN_BODY = 1205;
constexpr unsigned IDS_NOTE_LINE_UP = 1206;
constexpr unsigned IDS_NOTE_LINE_UP_BODY = 1207;
// The title-and-body pairing breaks here: 1208 has no body name, and 1208 + 1 is another title.
// Name the body explicitly instead of adding one.
constexpr unsigned IDS_NOTE_SESSION_FAILED = 1208;
constexpr unsigned IDS_NOTE_RESTART_LIMIT = 1209;
constexpr unsigned IDS_NOTE_RESTART_HOURS_BODY = 1210;
// Second of two bodies, 1210 and 1211, that follow the single title 1209.
constexpr unsigned IDS_NOTE_RESTART_MEGABYTES_BODY = 1211;
constexpr unsigned IDS_NOTE_UNSTABLE = 1212;
constexpr unsigned IDS_NOTE_UNSTABLE_BODY = 1213;
constexpr unsigned IDS_NOTE_RESUMED = 1214;
constexpr unsigned IDS_NOTE_RESUMED_BODY = 1215;
constexpr unsigned IDS_STATE_CONNECTED = 1220;
constexpr unsigned IDS_STATE_RECONNECTING = 1221;
constexpr unsigned IDS_STATE_DISCONNECTED = 1222;
constexpr unsigned IDS_STATE_UNSTABLE = 1223;
// The combination has a number of its own, so it need not be pieced together from 1222 and 1223.
// Reconnecting has no such combined form.
constexpr unsigned IDS_STATE_DISCONNECTED_UNSTABLE = 1224;
// The desktop: command line, menu and log-on entries.
constexpr unsigned IDS_COMMAND_LINE_USAGE = 1300;
constexpr unsigned IDS_DESKTOP_COMMENT = 1301;
constexpr unsigned IDS_DESKTOP_GENERIC_NAME = 1302;
constexpr unsigned IDS_NO_DISPLAY = 1303;
constexpr unsigned IDS_UNKNOWN_OPTION = 1304;
// Wayland: the close button into the tray, a window the compositor would not raise.
constexpr unsigned IDS_NOTE_IN_TRAY = 1305;
// Pairs in this group start on an odd number, 1305 with 1306, so even or odd does not tell a title
// from a body.
constexpr unsigned IDS_NOTE_IN_TRAY_BODY = 1306;
constexpr unsigned IDS_NOTE_NOT_RAISED = 1307;
constexpr unsigned IDS_NOTE_NOT_RAISED_BODY = 1308;
// The Prometheus exporter's log events and its page.
constexpr unsigned IDS_EXPORTER_LISTENING = 1400;
constexpr unsigned IDS_EXPORTER_CONNECTED = 1401;
constexpr unsigned IDS_EXPORTER_FAILED = 1402;
constexpr unsigned IDS_EXPORTER_RECONNECTING = 1403;
constexpr unsigned IDS_EXPORTER_STOPPING = 1404;
constexpr unsigned IDS_EXPORTER_PAGE_TITLE = 1405;
constexpr unsigned IDS_EXPORTER_PAGE_LINK = 1406;
constexpr unsigned IDS_EXPORTER_NOT_RETRIED = 1407;
// Gateways that speak UPnP IGD: the model, the Settings window's search, the refused restart.
constexpr unsigned IDS_MODEL_UPNP_IGD = 1700;
// Caption of the gateway group box in the Settings table; 1702 is the caption of its button.
constexpr unsigned IDS_UPNP_GATEWAYS = 1701;
constexpr unsigned IDS_UPNP_SEARCH = 1702;
constexpr unsigned IDS_UPNP_SEARCHING = 1703;
constexpr unsigned IDS_UPNP_NONE_FOUND = 1704;
// The text the note below the gateway list is created with. 1703 and 1704 do not appear in the
// table.
constexpr unsigned IDS_UPNP_NOT_USED = 1705;
constexpr unsigned IDS_UPNP_RESTART_REFUSED = 1706;

// The application's title.
constexpr unsigned IDS_APP_TITLE = 57344;

} // namespace strings
