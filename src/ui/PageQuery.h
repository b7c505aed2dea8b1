#pragma once

#include <string>
#include <string_view>

#include "EventArgs.h"

namespace ui {

// The bridge between the event pages and the program: answers a page's
// query (EventCefQuery) from the data manager. Five commands, compared
// exactly: "GetDiabloIVData" (the event document; failure with the last
// poll's status after a failed poll), "SendDiabloIVReport:<json>" (reports
// the page's event), "getDiabloIVLilisiData" (the altar positions),
// "getDiabloIVLilisiCoordinate" and "setDiabloIVLilisiCoordinate:<json>"
// (the player's altar marks). Anything else succeeds with nothing.
//
// Nothing here waits: the altar positions are answered once their download
// is over (failure 504 when it got no answer). Marks longer than the
// settings keep fail with 413, marks the settings file did not take with
// 507; a report is made only for an id of the report-name alphabet.
//
// Only our own pages are answered: a frame of another origin (a page that
// navigated away, a foreign iframe) gets failure 403 and nothing is read,
// stored or reported for it.
//
// Returns false (not handled) for any event but a page query. UI thread.
bool OnPageQuery(toolkit::EventArgs& event);

// Whether a frame of `origin` ("scheme://host[:port]") may use the bridge:
// the event-page host over http or the altar-page host over https, as the
// settings name them (a default port may be left out either side).
bool IsBridgeOrigin(std::string_view origin);

}  // namespace ui
