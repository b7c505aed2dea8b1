#pragma once

#include <span>
#include <string>
#include <vector>

namespace config {

// The program's settings: each is the build's default unless the
// environment variable of the same name is set. Any thread. Hosts are
// "name[:port]".
std::string ApiHost();       // EMBERWATCH_API_HOST: event API
std::string DownloadHost();  // EMBERWATCH_DOWNLOAD_HOST: altar file, updates
std::string HomeHost();       // EMBERWATCH_HOME_HOST: version page, shared home page
std::string EventPageHost();  // EMBERWATCH_EVENT_PAGE_HOST: event map pages (HTTP)
std::string AltarPageHost();  // EMBERWATCH_ALTAR_PAGE_HOST: altar map page (HTTPS)
// EMBERWATCH_GAME_CLASSES: further names taken for the game's window
// (either string of its WM_CLASS, compared without case), separated by ';';
// empty names are dropped.
std::vector<std::string> GameClasses();
std::string AltarKey();      // EMBERWATCH_ALTAR_KEY: 32 ASCII characters
std::string AltarIv();       // EMBERWATCH_ALTAR_IV: 16 ASCII characters
// EMBERWATCH_TRACKING_ADDR: the tracking server's host name or IPv4 address
// (no port); empty means no telemetry leaves the machine.
std::string TrackingAddress();
int TrackingHttpsPort();     // EMBERWATCH_TRACKING_HTTPS_PORT: 1..65535, else 29900
int TrackingDatagramPort();  // EMBERWATCH_TRACKING_UDP_PORT: 1..65535, else 39600
// EMBERWATCH_CA_FILE: PEM file of the authorities trusted for HTTPS; empty
// means the system's trust store. Not set at all while the embedded
// services are in use: their CA (EmbeddedServices.h).
std::string CaFile();
// EMBERWATCH_UPDATE_TRUST: PEM file of the publisher certificates an update
// must be signed by; empty means no update can pass the check. Not set at
// all while the embedded services are in use: their publisher.
std::string UpdateTrust();
// EMBERWATCH_BROWSER: the browser engine the web view runs; empty finds
// chromium-headless-shell, then chromium.
std::string Browser();
// EMBERWATCH_BROWSER_IDLE_S: seconds (0..86400) the browser engine lives on
// after the last page was hidden, else 180.
int BrowserIdleSeconds();
// EMBERWATCH_DATA_SOURCE: the site the event-page dialog names as the
// source of its data ("数据来源：<site>").
std::string DataSource();

// Every setting as the user is told of it (emberwatch --help), in the
// README's order: its environment variable, the build's default ("" when it
// has none) and what it is for; a secret's default is never to be shown.
// Any thread; the entries live as long as the program.
enum class Secrecy { kPlain, kSecret };
struct SettingInfo {
  const char* variable;
  const char* buildDefault;
  const char* meaning;
  Secrecy secrecy;
};
std::span<const SettingInfo> AllSettings();

// One line for every setting in force that cannot work as given (naming the
// setting, never printing a key's value); empty when all are sound.
std::vector<std::string> Problems();

}  // namespace config
