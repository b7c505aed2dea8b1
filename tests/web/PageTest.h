#pragma once

#include <string>

#include "BrowserFixture.h"
#include "StandInProgram.h"

namespace web_test {

// The real pages of web/, served at the paths the page hosts use, in the
// real engine at the dialog's content sizes, with a stand-in program
// answering their commands. The program runs under an English locale
// unless a test names another (Locale).
class PageTest : public browser_test::BrowserFixture {
 public:
  static constexpr const char* kEventMapPath = "/tools/dist/index.html";
  static constexpr const char* kAltarPagePath = "/2023/diabloDemo/dist/index.html";

 protected:
  // The locale the program runs under for the test; the runtime starts
  // again when the language it shows changes.
  virtual std::string Locale() const { return "en_US.UTF-8"; }

  void SetUp() override;
  void TearDown() override;

  // Loads `pathAndQuery` in a view of `width` x `height` CSS pixels.
  bool Open(const std::string& pathAndQuery, int width, int height);
  // From now on pages load in frames without window.cefQuery, as in any
  // other browser. The fixture still reads them through a query function of
  // another name, which Open gives the name cefQuery once the page has
  // started.
  void UseEngineWithoutBridge();
  // The text of the first element `selector` finds ("" when none).
  std::string TextOf(const std::string& selector);
  bool EventuallyHasText(const std::string& selector, const std::string& expected);
  // A real mouse click at the middle of the first element `selector` finds.
  bool ClickOn(const std::string& selector);
  // Whether the document fits the view: no scroll bars either way.
  bool FitsTheView();

  // `text` as a JavaScript string literal.
  static std::string Quoted(const std::string& text);

  StandInProgram program_;

 private:
  bool isWithoutBridge_ = false;
};

}  // namespace web_test
